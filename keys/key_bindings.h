// The key bindings: which key a head-unit button press gives, through the
// button table and the bindings in force (the settings record's, with those of
// the profile of the program in front over them), and the keystroke itself,
// injected through the program's input injector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/program.h"
#include "platform/platform.h"

namespace zx {

class KeyBindings {
 public:
  KeyBindings(Settings& settings, Adapter& adapter, Input& input, Platform& platform)
      : settings_(settings), adapter_(adapter), input_(input), platform_(platform) {}

  // A button report: every row of the table that matches group and code and
  // whose binding in force is enabled presses that binding; the function
  // buttons then ask for a beep. Which program is in front is asked once per
  // report, before its first key event, and only for a report of a button.
  void PressButton(std::uint8_t group, std::uint8_t code);
  // Modifiers down, the settling pause, the key down and up, modifiers up.
  void PressBinding(std::uint8_t mods, std::uint8_t key);

 private:
  Settings& settings_;
  Adapter& adapter_;
  Input& input_;
  Platform& platform_;
  // The profile the last button used (empty for the default), once one has.
  std::optional<std::wstring> last_profile_;

  // The bindings in force for the program in front; the support log hears
  // of each change of profile.
  SettingsRecord BindingsInForce();
};

}  // namespace zx
