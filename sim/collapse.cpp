#include "sim/collapse.h"

namespace zx::sim {

std::string LineCollapser::Counted() const { return last_ + " (x" + std::to_string(count_) + ")"; }

std::vector<LineCollapser::Out> LineCollapser::Add(const std::string& line) {
  if (count_ > 0 && line == last_) {
    ++count_;
    if (mode_ == Mode::kRewrite) return {{Counted(), true}};
    return {};
  }
  std::vector<Out> out = Break();
  last_ = line;
  count_ = 1;
  out.push_back({line, false});
  return out;
}

std::vector<LineCollapser::Out> LineCollapser::Break() {
  std::vector<Out> out;
  if (mode_ == Mode::kSummary && count_ > 1) out.push_back({Counted(), false});
  last_.clear();
  count_ = 0;
  return out;
}

}  // namespace zx::sim
