// The display names of key codes: which codes can be bound, and the character
// keys named by the keyboard layout through the platform.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/key_names.h"
#include "platform/fake/fake_platform.h"

namespace zx {
namespace {

std::wstring NameIn(FakePlatform& platform, std::uint16_t key) {
  return KeyName(key, [&](std::uint8_t vk) { return platform.LayoutCharacter(vk); });
}

// Every named code under a US layout; every code not listed has no name.
std::map<int, std::wstring> UsNames() {
  std::map<int, std::wstring> names = {
      {0x08, L"Bksp"},  {0x0D, L"Enter"}, {0x1B, L"Esc"},   {0x20, L"Spc"},   {0x21, L"PgUp"},
      {0x22, L"PgDn"},  {0x23, L"End"},   {0x24, L"Home"},  {0x25, L"Left"},  {0x26, L"Up"},
      {0x27, L"Right"}, {0x28, L"Down"},  {0x2D, L"Ins"},   {0x2E, L"Del"},   {0x5B, L"LWin"},
      {0x5C, L"RWin"},  {0x5D, L"Menu"},  {0x5E, L"^"},     {0x5F, L"Sleep"}, {0x6A, L"Num*"},
      {0x6B, L"Num+"},  {0x6D, L"Num-"},  {0x6E, L"Num."},  {0x6F, L"Num/"},  {0xA6, L"Back"},
      {0xA7, L"Fwd"},   {0xA8, L"Rfsh"},  {0xA9, L"BStop"}, {0xAA, L"Srch"},  {0xAB, L"Favs"},
      {0xAC, L"Web"},   {0xAD, L"Mute"},  {0xAE, L"Vol-"},  {0xAF, L"Vol+"},  {0xB0, L"Next"},
      {0xB1, L"Prev"},  {0xB2, L"Stop"},  {0xB3, L"Play"},  {0xB4, L"Mail"},  {0xB5, L"Media"},
      {0xB6, L"App1"},  {0xB7, L"App2"},  {0xBA, L";"},     {0xBB, L"="},     {0xBC, L","},
      {0xBD, L"-"},     {0xBE, L"."},     {0xBF, L"/"},     {0xC0, L"`"},     {0xDB, L"["},
      {0xDC, L"\\"},    {0xDD, L"]"},     {0xDE, L"'"},     {0xE2, L"\\"},
  };
  // Digits, the signs ':' to '@' (codes no key sends, kept for old bindings)
  // and capitals by their own character.
  for (int code = 0x30; code <= 0x5A; ++code) names[code] = std::wstring(1, static_cast<wchar_t>(code));
  for (int n = 0; n <= 9; ++n) names[0x60 + n] = L"Num" + std::to_wstring(n);
  for (int n = 1; n <= 24; ++n) names[0x70 + n - 1] = L"F" + std::to_wstring(n);
  return names;
}

TEST(KeyNameTest, NamesExactlyTheBindableCodes) {
  FakePlatform us;
  const auto names = UsNames();
  for (int code = 0; code < 256; ++code) {
    const auto it = names.find(code);
    EXPECT_EQ(NameIn(us, static_cast<std::uint16_t>(code)), it == names.end() ? L"" : it->second)
        << "code 0x" << std::hex << code;
  }
  // Tab moves the focus, the modifiers bind only with a key, 0xDF gives no
  // character on a US layout, 0x6C is on hardly any keyboard.
  for (int code : {0x09, 0x10, 0x11, 0x12, 0x6C, 0xDF, 0x00, 0xFF}) EXPECT_EQ(NameIn(us, code), L"") << code;
  // Only one byte is a key code: the low byte of each of these has a name.
  for (std::uint16_t code : {0x011B, 0x0125, 0x0130, 0x01B0, 0x01BA, 0xFF5F}) EXPECT_EQ(NameIn(us, code), L"") << code;
}

TEST(KeyNameTest, CharacterKeysAreNamedByTheLayoutALetterInCapitals) {
  FakePlatform ru;
  ru.layout_characters = FakePlatform::RussianLayoutCharacters();
  const std::map<int, std::wstring> russian = {
      {0xBA, L"Ж"}, {0xBC, L"Б"}, {0xBE, L"Ю"}, {0xBF, L"."}, {0xC0, L"Ё"},
      {0xDB, L"Х"}, {0xDD, L"Ъ"}, {0xDE, L"Э"}, {0xE2, L"\\"},
  };
  for (const auto& [code, name] : russian) EXPECT_EQ(NameIn(ru, code), name) << code;
  // The letter keys keep their own names whatever the layout.
  EXPECT_EQ(NameIn(ru, 0x41), L"A");

  FakePlatform other;
  other.layout_characters = {{0xBA, L'ü'}, {0xDB, L'ß'}, {0xDC, L'^'}, {0xDD, L'ґ'}, {0xDE, L'ı'},
                             {0xBF, 0x1B}, {0xC0, 0}};
  EXPECT_EQ(NameIn(other, 0xBA), L"Ü");
  EXPECT_EQ(NameIn(other, 0xDB), L"ß") << "no capital of its own";
  EXPECT_EQ(NameIn(other, 0xDC), L"^") << "a dead key by its accent";
  EXPECT_EQ(NameIn(other, 0xDD), L"Ґ");
  EXPECT_EQ(NameIn(other, 0xDE), L"I");
  EXPECT_EQ(NameIn(other, 0xBF), L"") << "a control character names nothing";
  EXPECT_EQ(NameIn(other, 0xC0), L"") << "a key the layout gives nothing";
  EXPECT_EQ(NameIn(other, 0xBB), L"") << "a key the layout does not know";
  EXPECT_EQ(KeyName(0xBA, nullptr), L"") << "no layout at all";
}

}  // namespace
}  // namespace zx
