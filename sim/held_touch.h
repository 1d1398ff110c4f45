// A finger held on the head unit's panel: the head unit repeats its touch
// report at a steady rate from the moment the finger lands until it lifts, and
// the program's hold-for-right-click counts on those repeats. This is the
// schedule alone, on a clock the caller passes in; the simulator sends what
// it says is due.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace zx::sim {

class HeldTouch {
 public:
  using Clock = std::chrono::steady_clock;
  // About twelve reports a second, as the head unit sends them.
  static constexpr std::chrono::milliseconds kPeriod{83};

  // The finger lands at (x, y), or moves there while held. The caller sends
  // that report at once; the first repeat is due a period later.
  void Press(std::uint8_t x, std::uint8_t y, Clock::time_point now);
  // The finger lifts: nothing more is due.
  void Lift();
  bool held() const { return next_.has_value(); }

  // The touch report payload (A0 x y) due at `now`, if one is. A late caller
  // gets one report, not the ones it missed: the schedule moves on to the next
  // period after `now`, as a head unit never sends a burst.
  std::optional<std::array<std::uint8_t, 3>> Due(Clock::time_point now);
  // When the next report is due; nullopt while no finger is down.
  std::optional<Clock::time_point> next() const { return next_; }

 private:
  std::uint8_t x_ = 0, y_ = 0;
  std::optional<Clock::time_point> next_;
};

}  // namespace zx::sim
