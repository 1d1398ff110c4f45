#include "keys/press_decision.h"

namespace zx {

std::vector<Decision> PressDecision::Press(Binding button, bool has_double, std::uint32_t double_ms,
                                           std::uint64_t now_ms) {
  std::vector<Decision> decided;
  // A timer tick that came late must not turn two presses further apart than
  // the time into a double: the clock decides, not the tick.
  if (std::optional<Decision> due = Expire(now_ms)) decided.push_back(*due);
  if (waiting_) {
    const Binding waiting = waiting_->button;
    waiting_.reset();
    if (waiting == button) {
      decided.push_back({button, PressKind::kDouble, true});
      return decided;
    }
    decided.push_back({waiting, PressKind::kSingle, true});
  }
  if (has_double) {
    waiting_ = Waiting{button, now_ms + double_ms};
  } else {
    decided.push_back({button, PressKind::kSingle, false});
  }
  return decided;
}

std::optional<Decision> PressDecision::Expire(std::uint64_t now_ms) {
  if (!waiting_ || now_ms < waiting_->deadline) return std::nullopt;
  const Decision single{waiting_->button, PressKind::kSingle, true};
  waiting_.reset();
  return single;
}

std::optional<std::uint64_t> PressDecision::deadline() const {
  if (!waiting_) return std::nullopt;
  return waiting_->deadline;
}

}  // namespace zx
