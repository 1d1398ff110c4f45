// The settings window's binding tabs on the headless framework: the filling at
// start, the binding switches, Save, Cancel and the key capture by example.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/unit/keystrokes.h"
#include "tests/unit/settings_window_fixture.h"

namespace zx {
namespace {

using test::kStems;
using test::Mods;

class SettingsWindowTest : public test::SettingsWindowFixture, public ::testing::Test {};



// Their places and sizes are checked on the real window (tests/e2e).
TEST_F(SettingsWindowTest, BindingTabsHoldTheirControlsWithCaptions) {
  TForm1& f = Start();
  struct Row {
    const fw::Control& control;
    const fw::Control& tab;
    std::wstring caption;
  };
  const Row rows[] = {
      {f.window().buttons.CheckBox1, f.window().TabSheet1, L"MAP"},
      {f.window().buttons.CheckBox6, f.window().TabSheet1, L"LANGUAGE"},
      {f.window().buttons.Edit6, f.window().TabSheet1, L" "},
      {f.window().buttons.Button1, f.window().TabSheet1, L"Сохранить"},
      {f.window().buttons.Button2, f.window().TabSheet1, L"Отменить"},
      {f.window().cd_buttons.CheckBox10, f.window().TabSheet4, L"Seec >>"},
      {f.window().cd_buttons.CheckBox11, f.window().TabSheet4, L"<< Seec"},
      {f.window().cd_buttons.Edit7, f.window().TabSheet4, L" "},
      {f.window().cd_buttons.Button6, f.window().TabSheet4, L"Сохранить"},
      {f.window().cd_buttons.Button5, f.window().TabSheet4, L"Отменить"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.control.parent(), &r.tab) << r.control.name();
    EXPECT_EQ(r.control.caption(), r.caption) << r.control.name();
  }
  for (const BindingTab::Row& row : Rows()) EXPECT_TRUE(row.edit->read_only());
  EXPECT_EQ(f.window().TabSheet1.caption(), L"Назначение кнопок");
  EXPECT_EQ(f.window().TabSheet4.caption(), L"Назначение кнопок CD");
}

struct FillCase {
  const char* what;
  Binding binding;
  int enabled, key, mods;
  bool ticked;
  std::wstring text;
};

class FillTest : public SettingsWindowTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillTest, EachRowShowsItsStoredBindingWithTheBlank) {
  const FillCase& c = GetParam();
  SeedBinding(c.binding, c.enabled, c.key, c.mods);
  Start();
  for (const BindingTab::Row& row : Rows()) {
    const bool mine = row.binding == c.binding;
    EXPECT_EQ(Check(row.binding).checked(), mine && c.ticked) << c.what << " row " << row.binding;
    EXPECT_EQ(EditOf(row.binding).enabled(), mine && c.ticked) << c.what << " row " << row.binding;
    EXPECT_EQ(EditOf(row.binding).text(), mine ? c.text : L" ") << c.what << " row " << row.binding;
    EXPECT_EQ(form->settings().bindings[row.binding].enabled, mine && c.ticked ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StoredRecords, FillTest,
    ::testing::Values(FillCase{"never set", MAP, 0, 0, 0, false, L" "},
                      FillCase{"ctrl shift A", MAP, 1, 0x41, 3, true, L"CTRL+SHIFT+ A"},
                      FillCase{"all three on F12", MENU, 1, 0x7B, 7, true, L"CTRL+SHIFT+ALT+ F12"},
                      FillCase{"switched off keeps its text", FF, 0, 0x70, 1, false, L"CTRL+ F1"},
                      FillCase{"alt down on the last row", RS, 1, 0x28, 4, true, L"ALT+ Down"},
                      FillCase{"a key without a name", CALENDAR, 1, 0x09, 2, true, L"SHIFT+ "},
                      FillCase{"bits above alt show nothing", LANGUAGE, 1, 0x1B, 8, true, L" Esc"},
                      FillCase{"shift right on the CD tab", FF, 1, 0x27, 2, true, L"SHIFT+ Right"}));

TEST_F(SettingsWindowTest, SwitchTakesEffectAtOnceAndIsStoredOnlyBySave) {
  SeedBinding(MAP, 1, 0x41, 0);
  TForm1& f = Start();
  ASSERT_TRUE(f.window().buttons.Edit1.enabled());
  const auto map_report_presses = [&] {
    platform.input.clear();
    auto& rx = f.adapter().Link().RxBuf;
    rx.fill(0);
    rx[0] = 0xA1;
    rx[1] = 0x84;
    rx[2] = 0x02;
    f.dispatcher().ThreadMessage(f.adapter().Link().RxBuf);
    test::RunKeystrokes(f.injector(), platform);
    return !platform.input.empty();
  };
  EXPECT_TRUE(map_report_presses());

  f.window().buttons.CheckBox1.Click();
  EXPECT_FALSE(f.window().buttons.Edit1.enabled());
  EXPECT_EQ(f.settings().bindings[MAP].enabled, 0);
  EXPECT_FALSE(map_report_presses()) << "the next MAP report after unticking";
  EXPECT_EQ(StoredText(L"MAP_Enable"), L"1");

  f.window().cd_buttons.CheckBox8.Click();
  EXPECT_TRUE(f.window().cd_buttons.Edit7.enabled());
  EXPECT_EQ(f.settings().bindings[FF].enabled, 1);

  // Either tab's "Сохранить" stores the whole record and changes no control.
  f.settings().RGB_Ena = 1;
  f.window().cd_buttons.Button6.Click();
  EXPECT_EQ(StoredText(L"MAP_Enable"), L"0");
  EXPECT_EQ(StoredText(L"FF_Enable"), L"1");
  EXPECT_EQ(StoredText(L"RGB_Ena"), L"1");
  EXPECT_EQ(Stored().values.size(), 38u);
  EXPECT_EQ(f.window().buttons.Edit1.text(), L" A");
  EXPECT_FALSE(f.window().buttons.CheckBox1.checked());
  EXPECT_FALSE(f.visible());
}

// Each row's box switches its own edit and flag and no other row's.
TEST_F(SettingsWindowTest, EachBoxSwitchesItsOwnRowOnly) {
  TForm1& f = Start();
  for (int row = 0; row < kBindingCount; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    Check(static_cast<Binding>(row)).Click();
    for (int other = 0; other < kBindingCount; ++other) {
      const bool on = other == row;
      EXPECT_EQ(EditOf(static_cast<Binding>(other)).enabled(), on) << "row " << other;
      EXPECT_EQ(f.settings().bindings[other].enabled, on ? 1 : 0) << "row " << other;
    }
    Check(static_cast<Binding>(row)).Click();
  }
}

TEST_F(SettingsWindowTest, SaveCopiesTheTicksIntoTheFlags) {
  TForm1& f = Start();
  f.window().buttons.CheckBox3.Click();
  // A flag that went astray from its box (the record edited elsewhere) is put
  // back to what the box shows.
  f.settings().bindings[MENU].enabled = 0;
  f.settings().bindings[RS].enabled = 1;
  f.window().buttons.Button1.Click();
  EXPECT_EQ(f.settings().bindings[MENU].enabled, 1);
  EXPECT_EQ(f.settings().bindings[RS].enabled, 0);
  EXPECT_EQ(StoredText(L"MENU_Enable"), L"1");
  EXPECT_EQ(StoredText(L"RS_Enable"), L"0");
}

TEST_F(SettingsWindowTest, CancelPutsEveryTabBackToTheStoredRecord) {
  SeedBinding(MAP, 1, 0x41, 3);
  Seed(L"RBTime", L"2");
  Seed(L"MCount", L"0");
  platform.monitors = {{0, 0, 800, 480}, {800, 0, 800, 480}};
  TForm1& f = Start();

  // A capture, a switch and every touch setting changed since the last save.
  f.window().buttons.Edit1.SetFocus();
  Press(0x74);
  ASSERT_EQ(f.window().buttons.Edit1.text(), L"F5");
  f.window().buttons.CheckBox2.Click();
  TouchTab& t = f.window().touch;
  t.CheckBox7.Click();
  t.ScrollBar1.SetPosition(4);
  t.ComboBox1.Select(1);
  ASSERT_EQ(f.touch().Timer2.interval(), 4000u);
  const int page = 1;
  f.window().PageControl1.SetActivePage(page);

  for (fw::Button* cancel : {&f.window().buttons.Button2, &f.window().cd_buttons.Button5}) {
    cancel->Click();
    EXPECT_EQ(f.settings().bindings[MAP], (ButtonBinding{1, 0x41, 3}));
    EXPECT_EQ(f.window().buttons.Edit1.text(), L"CTRL+SHIFT+ A");
    EXPECT_TRUE(f.window().buttons.CheckBox1.checked());
    EXPECT_TRUE(f.window().buttons.Edit1.enabled());
    EXPECT_FALSE(f.window().buttons.CheckBox2.checked());
    EXPECT_FALSE(f.window().buttons.Edit2.enabled());
    EXPECT_EQ(f.settings().bindings[DEST].enabled, 0);
    // The touch tab shows, and the program uses, what is stored.
    EXPECT_FALSE(t.CheckBox7.checked());
    EXPECT_EQ(f.settings().RB_Enable, 0);
    EXPECT_FALSE(t.ScrollBar1.enabled());
    EXPECT_FALSE(t.Label11.enabled());
    EXPECT_EQ(t.ScrollBar1.position(), 2);
    EXPECT_EQ(t.Label11.caption(), L"2");
    EXPECT_EQ(f.settings().RBTime, 2);
    EXPECT_EQ(f.touch().Timer2.interval(), 2000u);
    EXPECT_EQ(t.ComboBox1.item_index(), 0);
    EXPECT_EQ(f.settings().MCount, 0);
    EXPECT_EQ(f.window().PageControl1.active_page(), page);
    // Changed again before the second tab's "Отменить".
    t.CheckBox7.Click();
    t.ComboBox1.Select(1);
  }
  EXPECT_TRUE(backend.errors().empty());
}

// A load that fails on a damaged value has replaced what it read before it:
// the controls show that record, as they show every record in force, and the
// error box tells of the value.
TEST_F(SettingsWindowTest, CancelWhoseLoadFailsStillShowsWhatIsInForce) {
  struct Case {
    const char* what;
    const wchar_t* name;
    RegValue::Type type;
  };
  const Case cases[] = {{"a number stored as another type", L"RBTime", RegValue::Type::kOther},
                        {"an unreadable real number", L"XRez", RegValue::Type::kString},
                        {"a flag stored as another type", L"RS_Enable", RegValue::Type::kOther}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stored().values.clear();
    SeedBinding(MAP, 1, 0x41, 0);
    TForm1& f = Start();
    f.window().buttons.Edit1.SetFocus();
    Press('B', Mods(true, false, false));
    f.window().buttons.CheckBox4.Click();
    f.window().touch.CheckBox7.Click();
    f.window().touch.ScrollBar1.SetPosition(4);
    // Changed since the start: MAP switched off, and one value damaged.
    Seed(L"MAP_Enable", L"0");
    Seed(c.name, c.type == RegValue::Type::kOther ? L"3" : L"1,2,3", c.type);

    const std::size_t errors = backend.errors().size();
    app.Guard([&] { f.window().buttons.Button2.Click(); });
    ASSERT_EQ(backend.errors().size(), errors + 1);
    if (c.type == RegValue::Type::kOther) {
      EXPECT_NE(backend.errors().back().text.find(c.name), std::wstring::npos);
    }
    const SettingsRecord& r = f.settings();
    for (const BindingTab::Row& row : Rows()) {
      const ButtonBinding& b = r.bindings[row.binding];
      EXPECT_EQ(row.check->checked(), b.enabled != 0) << "row " << row.binding;
      EXPECT_EQ(row.edit->enabled(), b.enabled != 0) << "row " << row.binding;
      EXPECT_EQ(row.edit->text(), BindingText(b, f.window().buttons.KeyName(b.key))) << "row " << row.binding;
    }
    const TouchTab& t = f.window().touch;
    EXPECT_EQ(t.CheckBox7.checked(), r.RB_Enable != 0);
    EXPECT_EQ(t.ScrollBar1.position(), r.RBTime);
    EXPECT_EQ(t.Label11.caption(), std::to_wstring(r.RBTime));
    EXPECT_EQ(f.touch().Timer2.interval(), static_cast<std::uint32_t>(r.RBTime) * 1000u);
    form.reset();
  }
}

TEST_F(SettingsWindowTest, OnlyAFocusedEnabledEditTakesAKey) {
  SeedBinding(MAP, 1, 0x51, 0);
  TForm1& f = Start();
  const auto unchanged = [&](const char* what) {
    EXPECT_EQ(f.settings().bindings[MAP], (ButtonBinding{1, 0x51, 0})) << what;
    EXPECT_EQ(f.settings().bindings[DEST], ButtonBinding{}) << what;
    EXPECT_EQ(f.window().buttons.Edit1.text(), L" Q") << what;
    EXPECT_EQ(f.window().buttons.Edit2.text(), L" ") << what;
  };

  f.window().buttons.CheckBox1.SetFocus();
  Press(0x41);
  unchanged("a check box has the focus");

  f.window().buttons.Button1.SetFocus();
  Press(0x41);
  unchanged("a button has the focus");

  // DEST is switched off: its edit is disabled and cannot take the focus.
  f.window().buttons.Edit2.SetFocus();
  EXPECT_FALSE(f.window().buttons.Edit2.Focused());
  Press(0x41);
  unchanged("the edit of a switched-off binding");

  // Switching a binding off while its edit holds the focus takes the focus away.
  f.window().buttons.Edit1.SetFocus();
  f.window().buttons.CheckBox1.Click();
  Press(0x42);
  EXPECT_EQ(f.settings().bindings[MAP].key, 0x51);
}

TEST_F(SettingsWindowTest, CapturedKeyIsInForceAtOnceAndStoredByClose) {
  TForm1& f = Start();
  f.window().buttons.CheckBox1.Click();
  f.window().buttons.Edit1.SetFocus();
  Press(0x74, Mods(true, true, false));
  EXPECT_EQ(f.settings().bindings[MAP], (ButtonBinding{1, 0x74, 3}));
  EXPECT_TRUE(Stored().values.empty());

  f.window().Button4.Click();
  EXPECT_EQ(StoredText(L"MAP_Enable"), L"1");
  EXPECT_EQ(StoredText(L"mapKey"), L"116");
  EXPECT_EQ(StoredText(L"mapStat"), L"3");
  // The window is the same one at the next showing, texts and all.
  f.tray().N1Click();
  EXPECT_EQ(f.window().buttons.Edit1.text(), L"CTRL+SHIFT+F5");
}

}  // namespace
}  // namespace zx
