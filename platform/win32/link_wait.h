// The link thread's waits on Windows: an event the driver sets for received
// bytes, an event that a request or the termination request sets, and a
// high-resolution waitable timer for the short waits.
//
// Contract (beyond WaitPort): the system's timer resolution is never
// raised; where Windows has no high-resolution timer (before Windows 10, 1803)
// a plain waitable timer, and failing that the wait's own time-out, keeps the
// time, rounded up to the system's tick. Where the system's own time-outs
// already keep about a millisecond for this process (learnt from a few 1 ms
// sleeps at the first wait), the wait's own time-out keeps the time and no
// timer is set: each wait then costs one system object less, which under
// Wine is a sixth of a millisecond more promptness on a busy machine. A wait
// that overruns its time-out as a coarse tick does brings the timer back.
//
// There, too, a wait of at most 5 ms (the idle poll with a driver that does
// not signal received bytes) is a plain sleep after a look at the wake-up
// flag that Wake sets beside its event: a wake-up asked for before it ends
// it at once, one asked for during it only when the sleep is over, at most
// 5 ms late, which the poll would add anyway; the driver's event is not
// looked at, since a driver that sets it is waited for with long waits. Under
// Wine a sleep ends in the program itself, a wait only once the Wine server
// has seen its time-out: on a busy machine the difference was most of the
// older-driver path's lag behind the bare polling design.
#pragma once

#include <memory>

#include "platform/wait_port.h"

namespace zx::win {

std::shared_ptr<WaitPort> MakeLinkWait();

}  // namespace zx::win
