// The decision between a single and a double press of a head-unit button.
//
// The head unit reports a press and nothing else, so a double press is the
// same button reported twice within the double-press time. A button whose
// double binding is not in force is decided at once: its single action, with
// no delay. A button with one waits: a second report of it within the time is
// its double action, at that second report; the time running out without one
// is its single action. After a double the next report starts a new decision.
//
// A report of another button while one waits decides the waiting one as a
// single at once, before the new report: actions then come in the order of
// the presses, and "A, B, A" is never taken for a double of A.
//
// Pure: the caller passes the time (milliseconds of one steady clock) and
// arms its own timer for deadline(). Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "settings/settings.h"

namespace zx {

enum class PressKind : std::uint8_t { kSingle, kDouble };

struct Decision {
  Binding button;
  PressKind kind;
  // It decides a press that waited (from an earlier report): a double, or a
  // single whose time ran out or that another button's press cut short.
  bool earlier;
  bool operator==(const Decision&) const = default;
};

class PressDecision {
 public:
  // A report of `button` at `now_ms`. `has_double`: its double binding is in
  // force; `double_ms`: the double-press time. Returns what is decided now,
  // in order (an overdue or interrupted waiting press first).
  std::vector<Decision> Press(Binding button, bool has_double, std::uint32_t double_ms, std::uint64_t now_ms);
  // Time has passed: the waiting press when its time is up at `now_ms`.
  std::optional<Decision> Expire(std::uint64_t now_ms);
  // When the waiting press is decided as a single; nullopt when none waits.
  std::optional<std::uint64_t> deadline() const;
  // Forgets a waiting press without acting on it (the adapter went away: a
  // press from before must not act after its return).
  void Reset() { waiting_.reset(); }

 private:
  struct Waiting {
    Binding button;
    std::uint64_t deadline;
  };
  std::optional<Waiting> waiting_;
};

}  // namespace zx
