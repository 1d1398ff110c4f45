#include "core/keys.h"

#include <array>

namespace zx {

namespace {
constexpr std::array<const wchar_t*, 4> kArrowNames{L"Left", L"Up", L"Right", L"Down"};
}  // namespace

std::wstring KeyName(std::uint16_t key) {
  if (key == 0x1B) return L"Esc";
  if (key >= 0x25 && key <= 0x28) return kArrowNames[key - 0x25];
  // Digits, the signs from ':' to '@', capitals and "[\]^_" are named by their
  // own character: their virtual-key codes are those characters' ASCII codes.
  if (key >= 0x30 && key <= 0x5F) return std::wstring(1, static_cast<wchar_t>(key));
  if (key >= 0x70 && key <= 0x7B) return L"F" + std::to_wstring(key - 0x70 + 1);
  return {};
}

std::wstring StatToStr(std::uint8_t mods) {
  std::wstring text;
  if (mods & ModCtrl) text += L"CTRL+";
  if (mods & ModShift) text += L"SHIFT+";
  if (mods & ModAlt) text += L"ALT+";
  return text;
}

std::uint8_t ShiftStat(const fw::ShiftState& shift) {
  std::uint8_t mods = 0;
  if (shift.ctrl) mods |= ModCtrl;
  if (shift.shift) mods |= ModShift;
  if (shift.alt) mods |= ModAlt;
  return mods;
}

}  // namespace zx
