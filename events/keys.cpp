// TForm1's keystroke role: injecting a binding, and the display texts of key
// codes and modifier bits that the settings window shows.
#include <array>

#include "events/key_input.h"
#include "events/key_names.h"
#include "events/keys.h"
#include "shell/main_form.h"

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

void TForm1::PressBinding(std::uint8_t mods, std::uint8_t key) {
  Platform& p = platform();
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) InjectKey(p, m.vk, KeyMotion::kPress);
  }
  p.Sleep(kModifierSettleMs);
  // The key is injected whatever it is, 0 included: a binding that was enabled
  // without a key still shows its modifiers to the focused program.
  InjectKey(p, key, KeyMotion::kPress);
  InjectKey(p, key, KeyMotion::kRelease);
  for (const Modifier& m : kModifiers) {
    if (mods & m.bit) InjectKey(p, m.vk, KeyMotion::kRelease);
  }
}

std::wstring TForm1::KeyName(std::uint16_t key) {
  return zx::KeyName(key, [this](std::uint8_t vk) { return platform_.LayoutCharacter(vk); });
}

std::wstring TForm1::StatToStr(std::uint8_t mods) {
  std::wstring text;
  if (mods & ModCtrl) text += L"CTRL+";
  if (mods & ModShift) text += L"SHIFT+";
  if (mods & ModAlt) text += L"ALT+";
  return text;
}

std::uint8_t TForm1::ShiftStat(const fw::ShiftState& shift) {
  std::uint8_t mods = 0;
  if (shift.ctrl) mods |= ModCtrl;
  if (shift.shift) mods |= ModShift;
  if (shift.alt) mods |= ModAlt;
  return mods;
}

}  // namespace zx
