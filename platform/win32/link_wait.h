// The link thread's waits on Windows: an event the driver sets for received
// bytes, an event that a request or the termination request sets, and a
// high-resolution waitable timer for the short waits.
//
// Contract (beyond WaitPort): the system's timer resolution is never
// raised; where Windows has no high-resolution timer (before Windows 10, 1803)
// a plain waitable timer, and failing that the wait's own time-out, keeps the
// time, rounded up to the system's tick.
#pragma once

#include <memory>

#include "platform/wait_port.h"

namespace zx::win {

std::shared_ptr<WaitPort> MakeLinkWait();

}  // namespace zx::win
