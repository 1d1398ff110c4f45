#include "core/keys.h"

namespace zx {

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
