#include "keys/key_bindings.h"

#include <algorithm>
#include <array>

#include "core/keys.h"
#include "framework/text.h"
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

std::string WhyDefault(const ForegroundProgram& front) {
  switch (front.state) {
    case ForegroundProgram::State::kNone: return "no window in front";
    case ForegroundProgram::State::kUnknown: return "the program in front cannot be asked for its name";
    case ForegroundProgram::State::kElevated: return "the program in front runs as administrator";
    case ForegroundProgram::State::kNamed: break;
  }
  return fw::Narrow(front.exe) + " in front";
}

}  // namespace

SettingsRecord KeyBindings::BindingsInForce() {
  const ForegroundProgram front = platform_.ForegroundProcess();
  const Profile* profile = ProfileFor(settings_.profiles(), front);
  const std::wstring name = profile ? profile->name : std::wstring();
  if (last_profile_ != name) {
    last_profile_ = name;
    platform_.Log(profile ? "buttons: profile \"" + fw::Narrow(name) + "\" (" + fw::Narrow(front.exe) + " in front)"
                          : "buttons: default profile (" + WhyDefault(front) + ")");
  }
  return InForce(settings_.record(), profile);
}

void KeyBindings::PressButton(std::uint8_t group, std::uint8_t code) {
  const auto matches = [&](const ButtonRow& row) { return row.group == group && row.code == code; };
  if (std::none_of(kButtonTable.begin(), kButtonTable.end(), matches)) return;
  const SettingsRecord in_force = BindingsInForce();
  // Every row is its own test; none is skipped because an earlier one matched.
  for (const ButtonRow& row : kButtonTable) {
    if (!matches(row)) continue;
    const ButtonBinding& binding = in_force.bindings[row.binding];
    if (!binding.enabled) continue;
    PressBinding(binding.mods, binding.key);
    // Only after the keystroke: the beep confirms what was pressed.
    if (row.beep_after) adapter_.Beep("$01");
  }
}

void KeyBindings::PressBinding(std::uint8_t mods, std::uint8_t key) {
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) input_.KeyDown(m.vk);
  }
  input_.Pause(kModifierSettleMs);
  // The key is injected whatever it is, 0 included: a binding that was enabled
  // without a key still shows its modifiers to the focused program.
  input_.KeyDown(key);
  input_.KeyUp(key);
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) input_.KeyUp(m.vk);
  }
}

}  // namespace zx
