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
#pragma once

#include <memory>

#include "platform/wait_port.h"

namespace zx::win {

std::shared_ptr<WaitPort> MakeLinkWait();

}  // namespace zx::win
