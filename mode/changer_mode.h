// ChangerMode: which changer the adapter emulates, as the program and the
// adapter agree on it. A user's click of a mode, and the adapter's version
// report naming the mode it runs in, both come here; the settings window only
// shows what this decides and passes on the clicks.
//
// - A mode that becomes the current one, by a click or by a report, is sent to
//   the adapter as a mode request; a report of the current mode sends nothing.
// - A clicked mode stands for kModeChoiceHoldMs (Timer4) against reports that
//   still name the mode it replaced: those are answers to a poll already on
//   its way. The chosen mode itself, or a third one, ends the wait.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"
#include "framework/forms.h"

namespace zx {

class ChangerMode {
 public:
  // `show` is told of every mode a report makes current (1 to 5).
  ChangerMode(fw::Application& app, Adapter& adapter, std::function<void(std::uint8_t mode)> show);

  // The mode that the adapter's report character names: 'C' (0x43) for mode
  // 1, 'b' to 'e' for modes 2 to 5; any other character changes nothing.
  void SelectMode(std::uint8_t character);
  // The user clicked mode 1 to 5 (a click of the current mode is no change
  // and does not come here).
  void Clicked(std::uint8_t mode);
  // The end of the time a user's choice stands against earlier reports.
  void Timer4Timer();

  // 0 while no mode is known yet.
  std::uint8_t mode() const { return mode_; }

  static constexpr std::uint32_t kModeChoiceHoldMs = 2000;
  fw::Timer Timer4;

 private:
  void Become(std::uint8_t mode);

  Adapter& adapter_;
  std::function<void(std::uint8_t mode)> show_;
  std::uint8_t mode_ = 0;
  // While a user's choice stands: that choice and the mode it replaced.
  std::uint8_t chosen_mode_ = 0;
  std::uint8_t replaced_mode_ = 0;
};

}  // namespace zx
