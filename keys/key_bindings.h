// The key bindings: which key a head-unit button press gives, through the
// button table and the bindings of the settings record, and the keystroke
// itself, injected through the program's input injector.
//
// Both calls return at once: the keystroke's settling pause is the injector's
// timer, so a caller may be a timer or a frame's handler alike, and touches
// go on during the pause. Keystrokes come out whole, in the order asked for.
#pragma once

#include <cstdint>
#include <functional>

#include "core/program.h"

namespace zx {

class KeyBindings {
 public:
  KeyBindings(Settings& settings, Adapter& adapter, Input& input)
      : settings_(settings), adapter_(adapter), input_(input) {}

  // A button report: every row of the table that matches group and code and
  // whose binding is enabled presses its binding; the function buttons then
  // ask for a beep once their keystroke is complete.
  void PressButton(std::uint8_t group, std::uint8_t code);
  // Modifiers down, the settling pause, the key down and up, modifiers up;
  // `done` after the last of them.
  void PressBinding(std::uint8_t mods, std::uint8_t key, std::function<void()> done = {});

 private:
  Settings& settings_;
  Adapter& adapter_;
  Input& input_;
};

}  // namespace zx
