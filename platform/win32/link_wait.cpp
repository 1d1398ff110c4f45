#include "platform/win32/link_wait.h"

#include <windows.h>

#include <atomic>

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
    const bool own_timeout = WaitTimeoutIsFine();
    if (own_timeout && ms <= kPollSleepMaxMs && n != 0) {
      // The older driver's idle poll: a plain sleep, after a look at the
      // wake-up flag, so that a wake-up asked for before it still ends the
      // wait at once. The flag is the process's own memory: under Wine a
      // look at the events is a call to the server on every poll, which
      // doubled the idle poll's cost against the bare polling design. The
      // driver's event is not looked at here: a driver that signals bytes
      // is waited for with the watchdog's long waits, never with these.
      if (woken_.exchange(false)) return Woken::kWake;
      ::Sleep(ms);
      return Woken::kTimeout;
    }
    DWORD timeout = ms;
    if (!own_timeout && Arm(ms)) {
      handles[n++] = timer_.get();
      timeout = ms + kTimerSlackMs;
    }
    if (n == 0) {
      ::Sleep(ms);
      return Woken::kTimeout;
    }
    const LONGLONG start = own_timeout ? Ticks() : 0;
    const DWORD r = WaitForMultipleObjects(n, handles, FALSE, timeout);
    if (r == WAIT_OBJECT_0 + driver_at) return Woken::kDriver;
    if (r == WAIT_OBJECT_0 + wake_at) {
      woken_.store(false);
      return Woken::kWake;
    }
    // The program that had raised the system's resolution has ended: the
    // timer keeps the time from now on.
    if (own_timeout && MsSince(start) > ms + kCoarseOverrunMs) fine_ = Fine::kNo;
    return Woken::kTimeout;
  }

  void Wake() override {
    woken_.store(true);
    if (wake_) SetEvent(wake_.get());
  }

  void* DriverEvent() override { return driver_.get(); }

 private:
  // Whether the system's own time-outs already keep about a millisecond for
  // this process (another program raised the resolution before Windows 10,
  // 2004, or the system keeps time finely): the timer then only adds its own
  // setting and a third object to every wait. Learnt on the link thread at
  // its first wait, from a few 1 ms sleeps.
  bool WaitTimeoutIsFine() {
    if (fine_ == Fine::kUnknown) {
      const LONGLONG start = Ticks();
      for (int i = 0; i < kProbeSleeps; ++i) ::Sleep(1);
      fine_ = MsSince(start) / kProbeSleeps < kFineMs ? Fine::kYes : Fine::kNo;
    }
    return fine_ == Fine::kYes;
  }

  static LONGLONG Ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }
  static double MsSince(LONGLONG start) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(Ticks() - start) / static_cast<double>(frequency.QuadPart);
  }

  // Starts the timer for `ms`; false when there is none to start.
  bool Arm(std::uint32_t ms) {
    if (!timer_) return false;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, 100 ns units
    return SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) != 0;
  }

  static constexpr int kProbeSleeps = 3;
  static constexpr double kFineMs = 2.5;
  // Waits this short, where the system sleeps finely, are plain sleeps.
  static constexpr std::uint32_t kPollSleepMaxMs = 5;
  // A wait that ends this late on its own time-out was rounded to a coarse tick.
  static constexpr double kCoarseOverrunMs = 6;
  enum class Fine { kUnknown, kYes, kNo };
  Fine fine_ = Fine::kUnknown;  // link thread only
  std::atomic<bool> woken_{false};  // set by Wake, with the event
  ScopedHandle driver_;
  ScopedHandle wake_;
  ScopedHandle timer_;
};

}  // namespace

std::shared_ptr<WaitPort> MakeLinkWait() { return std::make_shared<Win32LinkWait>(); }

}  // namespace zx::win
