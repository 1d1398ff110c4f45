// The display names of key codes: which codes can be bound, and the character
// keys named by the keyboard layout through the platform.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>

#include "core/key_names.h"
#include "platform/fake/fake_platform.h"

namespace zx {
namespace {

std::wstring NameIn(FakePlatform& platform, std::uint16_t key) {
  return KeyName(key, [&](std::uint8_t vk) { return platform.LayoutCharacter(vk); });
}

// The first and last code of every named run, the codes just outside it, and a
// few names a user meets on the binding tabs, under a US layout.
TEST(KeyNameTest, NamesExactlyTheBindableCodes) {
  FakePlatform us;
  const std::pair<int, std::wstring> cases[] = {
      // Tab moves the focus, the modifiers bind only with a key.
      {0x00, L""},      {0x07, L""},      {0x08, L"Bksp"},  {0x09, L""},      {0x0D, L"Enter"},
      {0x10, L""},      {0x11, L""},      {0x12, L""},      {0x1B, L"Esc"},   {0x1F, L""},
      {0x20, L"Spc"},   {0x25, L"Left"},  {0x27, L"Right"}, {0x28, L"Down"},  {0x2E, L"Del"},
      {0x2F, L""},
      // Digits, the signs ':' to '@' (codes no key sends, kept for old
      // bindings) and capitals by their own character.
      {0x30, L"0"},     {0x39, L"9"},     {0x3A, L":"},     {0x40, L"@"},     {0x41, L"A"},
      {0x5A, L"Z"},     {0x5B, L"LWin"},  {0x5E, L"^"},     {0x5F, L"Sleep"}, {0x60, L"Num0"},
      {0x69, L"Num9"},  {0x6A, L"Num*"},  {0x6C, L""},      {0x6F, L"Num/"},  {0x70, L"F1"},
      {0x87, L"F24"},   {0x88, L""},      {0xA5, L""},      {0xA6, L"Back"},  {0xAD, L"Mute"},
      {0xAF, L"Vol+"},  {0xB3, L"Play"},  {0xB7, L"App2"},  {0xB8, L""},      {0xB9, L""},
      // The character keys, named by the layout; 0xDF gives no character on a
      // US layout.
      {0xBA, L";"},     {0xC0, L"`"},     {0xC1, L""},      {0xDA, L""},      {0xDB, L"["},
      {0xDC, L"\\"},   {0xDE, L"'"},     {0xDF, L""},      {0xE1, L""},      {0xE2, L"\\"},
      {0xE3, L""},      {0xFF, L""},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(NameIn(us, static_cast<std::uint16_t>(code)), name) << "code 0x" << std::hex << code;
  }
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
