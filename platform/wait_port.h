// How the link thread waits: the system's sleeps and events behind one small
// interface, so that the link's logic stays portable and can run against a
// scripted or modelled clock.
//
// Contract:
// - Sleep(ms) is a plain sleep of the link thread; nothing ends it early.
// - Wait(ms) returns when the driver has set the event handed out by
//   DriverEvent(), when Wake() has been called since the last Wait returned
//   (a call made while nobody waits is kept for the next Wait), or after `ms`.
//   A Wait may also return early for no reason; the caller looks again. A
//   port may let a wait of at most 5 ms run to its end before it tells of
//   what was set meanwhile (the Windows port does where a plain sleep keeps
//   time finely: platform/win32/link_wait.h).
// - DriverEvent() is what the driver is given to signal received bytes (on
//   Windows an event handle); null when this port has none, and the link then
//   polls with short waits.
// - Wake() may be called from any thread.
#pragma once

#include <cstdint>

namespace zx {

class WaitPort {
 public:
  enum class Woken { kDriver, kWake, kTimeout };

  virtual ~WaitPort() = default;
  virtual void Sleep(std::uint32_t ms) = 0;
  virtual Woken Wait(std::uint32_t ms) = 0;
  virtual void Wake() = 0;
  virtual void* DriverEvent() = 0;
};

}  // namespace zx
