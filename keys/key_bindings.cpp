#include "keys/key_bindings.h"

#include <array>
#include <vector>

#include "core/keys.h"
#include "keys/buttons.h"

namespace zx {

namespace {

// The modifiers in the order they go down, and also the order they come up:
// releasing in press order keeps the injected stream identical to what the
// receiving programs have always been given.
struct Modifier {
  std::uint8_t bit;
  std::uint8_t vk;
};
constexpr std::array<Modifier, 3> kModifiers{{
    {ModCtrl, kVkControl},
    {ModShift, kVkShift},
    {ModAlt, kVkMenu},
}};

}  // namespace

void KeyBindings::PressButton(std::uint8_t group, std::uint8_t code) {
  // Every row is its own test; none is skipped because an earlier one matched.
  for (const ButtonRow& row : kButtonTable) {
    if (row.group != group || row.code != code) continue;
    const ButtonBinding& binding = settings_.record().bindings[row.binding];
    if (!binding.enabled) continue;
    // Only after the keystroke: the beep confirms what was pressed.
    std::function<void()> beep;
    if (row.beep_after) beep = [this] { adapter_.Beep("$01"); };
    PressBinding(binding.mods, binding.key, std::move(beep));
  }
}

void KeyBindings::PressBinding(std::uint8_t mods, std::uint8_t key, std::function<void()> done) {
  std::vector<std::uint8_t> modifiers;
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) modifiers.push_back(m.vk);
  }
  // The key is injected whatever it is, 0 included: a binding that was enabled
  // without a key still shows its modifiers to the focused program.
  input_.Keystroke(std::move(modifiers), key, kModifierSettleMs, std::move(done));
}

}  // namespace zx
