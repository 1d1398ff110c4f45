// The key bindings: what a head-unit button press gives, through the button
// table and the bindings in force (the settings record's, with those of the
// profile of the program in front over them): a keystroke, injected through
// the program's input injector, or a program brought up.
//
// A button may have a second binding for a double press. Without one it acts
// at once on every report, as it always has; with one, its single binding
// waits for the double-press time (keys/press_decision.h, on DoubleTimer).
// The bindings in force at a button's first press are the ones its decision
// acts on, whenever that comes.
//
// Every call returns at once: the keystroke's settling pause is the
// injector's timer, so a caller may be a timer or a frame's handler alike,
// and touches go on during the pause. Keystrokes come out whole, in the
// order asked for. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/program.h"
#include "framework/forms.h"
#include "keys/press_decision.h"
#include "platform/platform.h"

namespace zx {

class KeyBindings {
 public:
  // Milliseconds of one steady clock.
  using Clock = std::function<std::uint64_t()>;
  static std::uint64_t SteadyMs();

  KeyBindings(fw::Application& app, Platform& platform, Settings& settings, Adapter& adapter, Input& input,
              Clock clock = &SteadyMs);

  // A button report: the row of the table that matches group and code is
  // decided (single or double) and acts on its binding in force; an enabled
  // one presses its keystroke or brings up its program, and the function
  // buttons then ask for a beep once the action is complete. Which program is
  // in front is asked once per report, before its first key event, and only
  // for a report of a button.
  void PressButton(std::uint8_t group, std::uint8_t code);
  // Modifiers down, the settling pause, the key down and up, modifiers up;
  // `done` after the last of them.
  void PressBinding(std::uint8_t mods, std::uint8_t key, std::function<void()> done = {});
  // Runs once per binding and command line whose program cannot be brought
  // up, with the program's path; the support log has its line already.
  void OnProgramFailed(std::function<void(const std::wstring& path)> notice) { failed_notice_ = std::move(notice); }

  // Ends the wait of a single press under a double binding.
  fw::Timer DoubleTimer;
  void DoubleTimerTimer();

 private:
  Platform& platform_;
  Settings& settings_;
  Adapter& adapter_;
  Input& input_;
  Clock clock_;
  PressDecision decision_;
  // The bindings in force when the waiting press came.
  SettingsRecord waiting_bindings_;
  // The profile the last button used (empty for the default), once one has.
  std::optional<std::wstring> last_profile_;
  std::function<void(const std::wstring&)> failed_notice_;
  // The command lines already reported as failing, by row and kind.
  std::array<std::array<std::wstring, 2>, kBindingCount> reported_{};

  // The bindings in force for the program in front; the support log hears
  // of each change of profile.
  SettingsRecord BindingsInForce();
  void Act(const Decision& decision, const SettingsRecord& in_force);
  void BringUp(const Decision& decision, const std::wstring& command_line);
  // Arms DoubleTimer for the waiting press, or stops it when none waits.
  void Rearm();
};

}  // namespace zx
