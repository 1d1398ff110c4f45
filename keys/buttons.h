// The head unit's hard buttons and what each one presses.
//
// A button report carries a group byte and a code byte. Every row is matched on
// both: the same code byte means different buttons in different groups (0x01 is
// MENU in group 0x84 and MAINT in group 0x80). Pure data, no platform calls.
#pragma once

#include <array>
#include <cstdint>

#include "settings/settings.h"

namespace zx {

struct ButtonRow {
  std::uint8_t group;
  std::uint8_t code;
  Binding binding;
  // The function buttons confirm their keystroke with a short beep from the
  // head unit; the CD buttons act silently, as the unit's own CD keys do.
  bool beep_after;
};

inline constexpr std::array<ButtonRow, kBindingCount> kButtonTable{{
    {0x84, 0x02, MAP, true},
    {0x84, 0x04, DEST, true},
    {0x84, 0x01, MENU, true},
    {0x80, 0x01, MAINT, true},
    {0x80, 0x08, CALENDAR, true},
    {0x80, 0x40, LANGUAGE, true},
    {0x40, 0x94, FF, false},
    {0x40, 0x95, RR, false},
    {0x40, 0x98, FS, false},
    {0x40, 0x99, RS, false},
}};

}  // namespace zx
