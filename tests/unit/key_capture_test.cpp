// The key capture by example on the headless framework: a key pressed in a
// binding's focused edit is stored as the code pressed, shown by name and
// taken from the edit; Tab, Shift+Tab, Ctrl+Tab and the modifiers alone bind
// nothing and go on. Stored bindings of any code show as themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/unit/settings_window_fixture.h"

namespace zx {
namespace {

using test::Mods;

class KeyCaptureTest : public test::SettingsWindowFixture, public ::testing::Test {};


struct CaptureCase {
  const char* what;
  Binding focused;
  std::uint16_t key;
  fw::ShiftState shift;
  bool binds;               // and is then taken from the edit
  std::uint8_t mods;        // the binding's modifiers when it binds
  std::wstring text;
};

class CaptureTest : public KeyCaptureTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTest, FocusedEditTakesThePressedCodeAsItIs) {
  const CaptureCase& c = GetParam();
  const ButtonBinding kSeeded{1, 0x51, 1};
  for (int b = 0; b < kBindingCount; ++b) SeedBinding(static_cast<Binding>(b), 1, 0x51, 1);
  Start();
  EditOf(c.focused).SetFocus();
  ASSERT_TRUE(EditOf(c.focused).Focused());

  EXPECT_EQ(Press(c.key, c.shift), c.binds ? 0 : c.key) << c.what << ": what the edit receives";
  for (const BindingTab::Row& row : Rows()) {
    const bool changed = c.binds && row.binding == c.focused;
    const ButtonBinding expected{1, static_cast<std::uint8_t>(c.key), c.mods};
    EXPECT_EQ(form->settings().bindings[row.binding], changed ? expected : kSeeded) << c.what << " row " << row.binding;
    EXPECT_EQ(EditOf(row.binding).text(), changed ? c.text : L"CTRL+ Q") << c.what << " row " << row.binding;
  }
}

fw::ShiftState ShiftAndLeftButton() {
  fw::ShiftState s = Mods(false, true, false);
  s.left = true;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CaptureTest,
    ::testing::Values(
        CaptureCase{"ctrl shift F5", MENU, 0x74, Mods(true, true, false), true, 3, L"CTRL+SHIFT+F5"},
        CaptureCase{"A alone", MAP, 0x41, {}, true, 0, L"A"},
        CaptureCase{"alt down", FF, 0x28, Mods(false, false, true), true, 4, L"ALT+Down"},
        CaptureCase{"all three on Esc", RS, 0x1B, Mods(true, true, true), true, 7, L"CTRL+SHIFT+ALT+Esc"},
        CaptureCase{"mouse buttons ignored", DEST, 0x7B, ShiftAndLeftButton(), true, 2, L"SHIFT+F12"},
        // Codes above 0x80 are the keys pressed, not others 0x80 lower.
        CaptureCase{"next track", FF, 0xB0, {}, true, 0, L"Next"},
        CaptureCase{"semicolon key", MAINT, 0xBA, {}, true, 0, L";"},
        CaptureCase{"left bracket key, not the Windows key", CALENDAR, 0xDB, {}, true, 0, L"["},
        CaptureCase{"0xDF, not the sleep key, unnamed on a US layout", LANGUAGE, 0xDF, {}, false, 0, L""},
        CaptureCase{"browser back, not Up", LANGUAGE, 0xA6, Mods(true, false, false), true, 1, L"CTRL+Back"},
        CaptureCase{"volume up", RR, 0xAF, {}, true, 0, L"Vol+"},
        CaptureCase{"F24", FS, 0x87, {}, true, 0, L"F24"},
        CaptureCase{"Enter", MAP, 0x0D, {}, true, 0, L"Enter"},
        CaptureCase{"space bar", MAP, 0x20, Mods(true, false, false), true, 1, L"CTRL+Spc"},
        CaptureCase{"Page Down", MAP, 0x22, {}, true, 0, L"PgDn"},
        CaptureCase{"keypad 9", MAP, 0x69, {}, true, 0, L"Num9"},
        CaptureCase{"0x88 has no name", FS, 0x88, {}, false, 0, L""},
        CaptureCase{"0xFF has no name", FS, 0xFF, {}, false, 0, L""},
        CaptureCase{"Shift alone", MAP, 0x10, Mods(false, true, false), false, 0, L""},
        CaptureCase{"Ctrl alone", MAP, 0x11, Mods(true, false, false), false, 0, L""},
        CaptureCase{"Alt alone", MAP, 0x12, Mods(false, false, true), false, 0, L""},
        CaptureCase{"Tab moves on", MAP, 0x09, {}, false, 0, L""},
        CaptureCase{"Shift+Tab moves back", MAP, 0x09, Mods(false, true, false), false, 0, L""},
        CaptureCase{"Ctrl+Tab changes the tab", FF, 0x09, Mods(true, false, false), false, 0, L""}));

// A key pressed into a row bound to a program takes the program's place, as a
// key picked by touch does; the program no longer starts from that button.
TEST_F(KeyCaptureTest, KeyPressedIntoAProgramsRowReplacesTheProgram) {
  SeedBinding(MAP, 1, 0, 0);
  Seed(L"mapRun", L"C:\\Nav\\nav.exe");
  TForm1& f = Start();
  ASSERT_EQ(f.settings().runs[MAP], L"C:\\Nav\\nav.exe");
  f.window().buttons.Edit1.SetFocus();
  EXPECT_EQ(Press(0x74), 0);
  EXPECT_TRUE(f.settings().runs[MAP].empty());
  EXPECT_EQ(f.settings().bindings[MAP], (ButtonBinding{1, 0x74, 0}));
  EXPECT_EQ(f.window().buttons.Edit1.text(), L"F5");
}

TEST_F(KeyCaptureTest, LayoutKeyIsStoredAsItsCodeAndShownByTheLayoutsCharacter) {
  platform.layout_characters = FakePlatform::RussianLayoutCharacters();
  platform.layout_characters[0xDF] = L'!';  // as a French layout has it
  SeedBinding(MAP, 1, 0x51, 0);
  SeedBinding(DEST, 1, 0x51, 0);
  TForm1& f = Start();
  f.window().buttons.Edit1.SetFocus();
  EXPECT_EQ(Press(0xBA, Mods(false, true, false)), 0);
  EXPECT_EQ(f.settings().bindings[MAP], (ButtonBinding{1, 0xBA, 2}));
  EXPECT_EQ(f.window().buttons.Edit1.text(), L"SHIFT+Ж");
  f.window().buttons.Edit2.SetFocus();
  EXPECT_EQ(Press(0xDF), 0);
  EXPECT_EQ(f.settings().bindings[DEST], (ButtonBinding{1, 0xDF, 0}));
  EXPECT_EQ(f.window().buttons.Edit2.text(), L"!");
}

TEST_F(KeyCaptureTest, StoredBindingsOfAnyCodeShowAsThemselves) {
  // 0x5B and 0x5F are what earlier versions stored for "[" and 0xDF: shown
  // for what they press now. 0x3A was their ";" and 0x5E their "'"; no key
  // sends those codes, and they keep the names they had.
  const struct {
    Binding binding;
    int key;
    const wchar_t* text;
  } stored[] = {
      {MAP, 0xB0, L" Next"}, {DEST, 0xDB, L" ["}, {MENU, 0x5B, L" LWin"}, {MAINT, 0x5F, L" Sleep"},
      {CALENDAR, 0x3A, L" :"}, {LANGUAGE, 0x5E, L" ^"}, {FF, 0xFF, L" "}, {RR, 0, L" "},
  };
  for (const auto& s : stored) SeedBinding(s.binding, 1, s.key, 0);
  TForm1& f = Start();
  for (const auto& s : stored) {
    EXPECT_EQ(f.settings().bindings[s.binding].key, s.key) << s.key;
    EXPECT_EQ(EditOf(s.binding).text(), s.text) << s.key;
  }
}

}  // namespace
}  // namespace zx
