// Display names of Windows virtual-key codes: what a binding's edit shows, and
// which keys can be bound at all (a key without a name cannot). Pure: the only
// thing taken from outside is the character the keyboard layout gives a key.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zx {

// The character a key gives without Shift in the current keyboard layout
// (Platform::LayoutCharacter), 0 when it gives none.
using LayoutCharacterFn = std::function<wchar_t(std::uint8_t vk)>;

// The name of `key`, or the empty text when it has none. Names are short so
// that they fit a binding's edit behind its modifiers (at most the width of
// "BStop", a few pixels wider than "Down", in the window's 13-pixel Arial).
//
// - Esc, Left, Up, Right, Down, F1 to F24, Enter, Spc, Bksp, Ins, Del, Home,
//   End, PgUp, PgDn, Num0 to Num9, Num*, Num+, Num-, Num., Num/;
// - the media, volume, browser and launch keys: Next, Prev, Stop, Play, Mute,
//   Vol-, Vol+, Back, Fwd, Rfsh, BStop, Srch, Favs, Web, Mail, Media, App1, App2;
// - the Windows, menu and sleep keys: LWin, RWin, Menu, Sleep;
// - 0x30 to 0x5A by their own character, the digits and capitals, and so are
//   the codes 0x3A to 0x40 and 0x5E, which no key sends but which bindings
//   stored by earlier versions may hold;
// - the layout's character keys (0xBA to 0xC0, 0xDB to 0xDF, 0xE2) by the
//   character `layout_char` gives, a letter in upper case ("Ж" for 0xBA on a
//   Russian layout, ";" on a US one); no name when it gives none.
// Tab has no name: it moves between the window's controls.
std::wstring KeyName(std::uint16_t key, const LayoutCharacterFn& layout_char);

}  // namespace zx
