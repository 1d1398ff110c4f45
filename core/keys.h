// Keystrokes: the modifier bits of a binding, the keys they stand for, and
// the display text of the modifiers that the settings window shows (the key
// names are core/key_names.h). Pure functions, no platform calls.
#pragma once

#include <cstdint>
#include <string>

#include "framework/controls.h"

namespace zx {

// Modifier bits of a binding.
constexpr std::uint8_t ModCtrl = 1;
constexpr std::uint8_t ModShift = 2;
constexpr std::uint8_t ModAlt = 4;

// Windows virtual-key codes of the modifier keys.
constexpr std::uint8_t kVkShift = 0x10;
constexpr std::uint8_t kVkControl = 0x11;
constexpr std::uint8_t kVkMenu = 0x12;  // Alt

// Held modifiers need time to register with the receiving program before the
// key itself arrives; the pause is taken on every keystroke so that a binding
// behaves the same with and without modifiers.
constexpr std::uint32_t kModifierSettleMs = 300;

// "CTRL+", "SHIFT+", "ALT+" for the bits set, in that order.
std::wstring StatToStr(std::uint8_t mods);
// The modifier bits of a key press's shift state.
std::uint8_t ShiftStat(const fw::ShiftState& shift);

}  // namespace zx
