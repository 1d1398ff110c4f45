#include "core/key_names.h"

namespace zx {

namespace {

struct Named {
  std::uint8_t key;
  const wchar_t* name;
};

// Keys named by a word. Each fits a binding's edit after "CTRL+SHIFT+ALT+"
// no worse than "Down" always has; the common keycap abbreviations keep them so.
constexpr Named kNamed[] = {
    {0x08, L"Bksp"},  {0x0D, L"Enter"}, {0x1B, L"Esc"},   {0x20, L"Spc"},   {0x21, L"PgUp"},
    {0x22, L"PgDn"},  {0x23, L"End"},   {0x24, L"Home"},  {0x25, L"Left"},  {0x26, L"Up"},
    {0x27, L"Right"}, {0x28, L"Down"},  {0x2D, L"Ins"},   {0x2E, L"Del"},
    // 0x5B to 0x5F were once named by the characters of their ASCII codes,
    // which hid that they open the Start menu or put the PC to sleep.
    {0x5B, L"LWin"},  {0x5C, L"RWin"},  {0x5D, L"Menu"},  {0x5F, L"Sleep"},
    {0x6A, L"Num*"},  {0x6B, L"Num+"},  {0x6D, L"Num-"},  {0x6E, L"Num."},  {0x6F, L"Num/"},
    {0xA6, L"Back"},  {0xA7, L"Fwd"},   {0xA8, L"Rfsh"},  {0xA9, L"BStop"}, {0xAA, L"Srch"},
    {0xAB, L"Favs"},  {0xAC, L"Web"},   {0xAD, L"Mute"},  {0xAE, L"Vol-"},  {0xAF, L"Vol+"},
    {0xB0, L"Next"},  {0xB1, L"Prev"},  {0xB2, L"Stop"},  {0xB3, L"Play"},  {0xB4, L"Mail"},
    {0xB5, L"Media"}, {0xB6, L"App1"},  {0xB7, L"App2"},
};

bool IsLayoutKey(std::uint16_t key) {
  return (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

// The capital of a small letter of the scripts whose layouts put letters on
// the character keys (Latin with its accented letters, Greek, Cyrillic); any
// other character as it is. Written out because the C library's towupper
// follows the process's locale, which is "C" here.
wchar_t Capital(wchar_t c) {
  if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) ||
      (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
    return static_cast<wchar_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<wchar_t>(c - 0x50);  // ё, є, і, ї, ў ...
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return L'I';
  // Pairs with the capital first: Latin Extended-A, Cyrillic ґ and its kin.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
      (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return static_cast<wchar_t>(c & ~1);
  // Pairs with the small letter second at an even code: Ĺ ĺ ... Ň ň, Ź ź ... Ž ž.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : static_cast<wchar_t>(c - 1);
  return c;
}

}  // namespace

std::wstring KeyName(std::uint16_t key, const LayoutCharacterFn& layout_char) {
  if (key > 0xFF) return {};
  for (const Named& n : kNamed) {
    if (n.key == key) return n.name;
  }
  // Their virtual-key codes are the ASCII codes of these characters.
  if (key >= 0x30 && key <= 0x5E) return std::wstring(1, static_cast<wchar_t>(key));
  if (key >= 0x60 && key <= 0x69) return L"Num" + std::to_wstring(key - 0x60);
  if (key >= 0x70 && key <= 0x87) return L"F" + std::to_wstring(key - 0x70 + 1);
  if (IsLayoutKey(key) && layout_char) {
    const wchar_t c = layout_char(static_cast<std::uint8_t>(key));
    // A layout that gives nothing, or a control character, leaves the key unnamed.
    if (c >= 0x20 && c != 0x7F) return std::wstring(1, Capital(c));
  }
  return {};
}

}  // namespace zx
