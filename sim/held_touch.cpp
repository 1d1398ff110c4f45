#include "sim/held_touch.h"

#include "link/messages.h"

namespace zx::sim {

void HeldTouch::Press(std::uint8_t x, std::uint8_t y, Clock::time_point now) {
  x_ = x;
  y_ = y;
  next_ = now + kPeriod;
}

void HeldTouch::Lift() { next_.reset(); }

std::optional<std::array<std::uint8_t, 3>> HeldTouch::Due(Clock::time_point now) {
  if (!next_ || now < *next_) return std::nullopt;
  const auto missed = (now - *next_) / kPeriod;
  *next_ += (missed + 1) * kPeriod;
  return std::array<std::uint8_t, 3>{MsgTouch, x_, y_};
}

}  // namespace zx::sim
