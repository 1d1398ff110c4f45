#include "platform/win32/link_wait.h"

#include <windows.h>

#include "platform/win32/scoped.h"

namespace zx::win {

namespace {

// Not in every SDK's headers yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// How long past its time a wait may run when its timer fails to fire.
constexpr DWORD kTimerSlackMs = 50;

HANDLE MakeTimer() {
  HANDLE t = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
  if (t == nullptr) t = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  return t;
}

class Win32LinkWait : public WaitPort {
 public:
  Win32LinkWait()
      : driver_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
        timer_(MakeTimer()) {}

  void Sleep(std::uint32_t ms) override {
    if (Arm(ms))
      WaitForSingleObject(timer_.get(), ms + kTimerSlackMs);
    else
      ::Sleep(ms);
  }

  Woken Wait(std::uint32_t ms) override {
    HANDLE handles[3];
    DWORD n = 0;
    const DWORD driver_at = driver_ ? n : MAXDWORD;
    if (driver_) handles[n++] = driver_.get();
    const DWORD wake_at = wake_ ? n : MAXDWORD;
    if (wake_) handles[n++] = wake_.get();
    DWORD timeout = ms;
    if (Arm(ms)) {
      handles[n++] = timer_.get();
      timeout = ms + kTimerSlackMs;
    }
    if (n == 0) {
      ::Sleep(ms);
      return Woken::kTimeout;
    }
    const DWORD r = WaitForMultipleObjects(n, handles, FALSE, timeout);
    if (r == WAIT_OBJECT_0 + driver_at) return Woken::kDriver;
    if (r == WAIT_OBJECT_0 + wake_at) return Woken::kWake;
    return Woken::kTimeout;
  }

  void Wake() override {
    if (wake_) SetEvent(wake_.get());
  }

  void* DriverEvent() override { return driver_.get(); }

 private:
  // Starts the timer for `ms`; false when there is none to start.
  bool Arm(std::uint32_t ms) {
    if (!timer_) return false;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, 100 ns units
    return SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) != 0;
  }

  ScopedHandle driver_;
  ScopedHandle wake_;
  ScopedHandle timer_;
};

}  // namespace

std::shared_ptr<WaitPort> MakeLinkWait() { return std::make_shared<Win32LinkWait>(); }

}  // namespace zx::win
