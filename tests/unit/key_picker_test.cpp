// The key picker on the headless framework: the keys it offers against the key
// names, and a binding made by taps alone, stored and shown as the key capture
// stores and shows a pressed key.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/keys.h"
#include "tests/unit/settings_window_fixture.h"
#include "ui/key_list.h"

namespace zx {
namespace {

using test::Mods;

wchar_t Us(std::uint8_t vk) {
  static const auto layout = FakePlatform::UsLayoutCharacters();
  const auto it = layout.find(vk);
  return it == layout.end() ? 0 : it->second;
}

TEST(PickableKeysTest, EveryKeyWithANameIsOfferedOnceAndNothingElse) {
  for (KeyOrder order : {KeyOrder::kFunctionRows, KeyOrder::kCdRows}) {
    const auto keys = PickableKeys(order, Us);
    std::map<int, int> times;
    for (std::uint8_t key : keys) ++times[key];
    for (int code = 0; code <= 0xFF; ++code) {
      const bool named = !KeyName(static_cast<std::uint16_t>(code), Us).empty();
      // Named only for what earlier versions stored: no key sends them.
      const bool sent_by_no_key = (code >= 0x3A && code <= 0x40) || code == 0x5E;
      EXPECT_EQ(times[code], named && !sent_by_no_key ? 1 : 0) << "code " << code;
    }
    for (int never : {0x09, 0x10, 0x11, 0x12, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5})
      EXPECT_EQ(times[never], 0) << "code " << never;
  }
  // A layout that gives a character key nothing leaves it out.
  const auto bare = PickableKeys(KeyOrder::kFunctionRows, [](std::uint8_t) { return wchar_t{0}; });
  EXPECT_EQ(std::count(bare.begin(), bare.end(), 0xBA), 0);
}

TEST(PickableKeysTest, CdRowsOfferTheMediaAndVolumeKeysFirst) {
  const auto cd = PickableKeys(KeyOrder::kCdRows, Us);
  const std::vector<std::uint8_t> media = {0xB0, 0xB1, 0xB3, 0xB2, 0xAD, 0xAE, 0xAF};
  ASSERT_GE(cd.size(), media.size());
  EXPECT_EQ(std::vector<std::uint8_t>(cd.begin(), cd.begin() + 7), media);
  const auto function = PickableKeys(KeyOrder::kFunctionRows, Us);
  EXPECT_EQ(function.front(), 0x70) << "F1 first";
  EXPECT_EQ(function.size(), cd.size());
}

class KeyPickerTest : public test::SettingsWindowFixture, public ::testing::Test {
 protected:
  KeyPicker& Picker() { return form->window().picker; }
  fw::Button& Pick(Binding b) { return *Rows()[b].pick; }
  // Taps the key button captioned `name`, turning back to the first page and
  // then forward as a user would.
  void TapKey(const std::wstring& name) {
    while (Picker().PickerPrevious.enabled()) Picker().PickerPrevious.Click();
    for (int page = 0; page < 10; ++page) {
      for (std::size_t i = 0; i < Picker().KeyButtons.size(); ++i) {
        fw::Button& b = *Picker().KeyButtons[i];
        if (b.visible() && b.caption() == name) return b.Click();
      }
      ASSERT_TRUE(Picker().PickerNext.enabled()) << "no key " << std::string(name.begin(), name.end());
      Picker().PickerNext.Click();
    }
  }
};

// Ctrl+Shift+F5 on MENU, F1 with Alt on RS, Next alone on FF: by capture and
// by the picker, the same record and the same text.
TEST_F(KeyPickerTest, ABindingByTapsIsTheBindingTheKeyCaptureMakes) {
  struct Case {
    Binding binding;
    std::uint16_t key;
    std::wstring name;
    fw::ShiftState shift;
  };
  const Case cases[] = {{MENU, 0x74, L"F5", Mods(true, true, false)},
                        {RS, 0x70, L"F1", Mods(false, false, true)},
                        {FF, 0xB0, L"Next", {}}};
  for (int b = 0; b < kBindingCount; ++b) SeedBinding(static_cast<Binding>(b), 1, 0x51, 1);
  Start();
  for (const Case& c : cases) {
    EditOf(c.binding).SetFocus();
    Press(c.key, c.shift);
    const ButtonBinding captured = form->settings().bindings[c.binding];
    const std::wstring captured_text = EditOf(c.binding).text();
    form->settings().bindings[c.binding] = {1, 0x51, 1};

    Pick(c.binding).Click();
    ASSERT_TRUE(Picker().is_open());
    EXPECT_FALSE(form->window().PageControl1.visible()) << "the tabs stay under the picker";
    EXPECT_FALSE(form->window().Button4.visible());
    // It opens on the stored binding: Ctrl held, Q chosen.
    EXPECT_TRUE(Picker().PickerCtrl.checked());
    EXPECT_EQ(Picker().PickerChoice.caption(), L"CTRL+Q");
    Picker().PickerCtrl.Click();
    if (c.shift.ctrl) Picker().PickerCtrl.Click();
    if (c.shift.shift) Picker().PickerShift.Click();
    if (c.shift.alt) Picker().PickerAlt.Click();
    TapKey(c.name);
    Picker().PickerOk.Click();

    EXPECT_FALSE(Picker().is_open());
    EXPECT_TRUE(form->window().PageControl1.visible());
    EXPECT_EQ(form->settings().bindings[c.binding], captured) << c.name;
    EXPECT_EQ(EditOf(c.binding).text(), captured_text) << c.name;
  }
}

TEST_F(KeyPickerTest, CancelChangesNothingAndClearLeavesNoKey) {
  SeedBinding(MAP, 1, 0x41, 3);
  Start();
  Pick(MAP).Click();
  TapKey(L"F9");
  Picker().PickerCancel.Click();
  EXPECT_FALSE(Picker().is_open());
  EXPECT_EQ(form->settings().bindings[MAP], (ButtonBinding{1, 0x41, 3}));
  EXPECT_EQ(EditOf(MAP).text(), L"CTRL+SHIFT+ A");

  Pick(MAP).Click();
  Picker().PickerClear.Click();
  EXPECT_FALSE(Picker().PickerCtrl.checked());
  Picker().PickerOk.Click();
  EXPECT_EQ(form->settings().bindings[MAP], (ButtonBinding{1, 0, 0}));
  EXPECT_EQ(EditOf(MAP).text(), L"");
  // Not stored until a save; "Отменить" brings the stored one back.
  EXPECT_EQ(StoredText(L"mapKey"), L"65");
  form->window().buttons.Button2.Click();
  EXPECT_EQ(form->settings().bindings[MAP], (ButtonBinding{1, 0x41, 3}));
}

TEST_F(KeyPickerTest, ASwitchedOffRowCannotOpenThePicker) {
  Start();
  EXPECT_FALSE(Pick(DEST).enabled());
  Check(DEST).Click();
  EXPECT_TRUE(Pick(DEST).enabled());
  Check(DEST).Click();
  EXPECT_FALSE(Pick(DEST).enabled());
}

// Every page turn shows the next keys; together the pages show the list once.
TEST_F(KeyPickerTest, ThePagesShowEveryOfferedKeyOnce) {
  SeedBinding(FF, 1, 0, 0);
  Start();
  Pick(FF).Click();
  EXPECT_EQ(Picker().PickerChoice.caption(), L"(нет клавиши)");
  EXPECT_FALSE(Picker().PickerPrevious.enabled());
  std::vector<std::wstring> shown;
  for (int page = 0; page < 20; ++page) {
    for (const auto& b : Picker().KeyButtons)
      if (b->visible()) shown.push_back(b->caption());
    if (!Picker().PickerNext.enabled()) break;
    Picker().PickerNext.Click();
  }
  std::vector<std::wstring> offered;
  for (std::uint8_t key : PickableKeys(KeyOrder::kCdRows, Us)) offered.push_back(KeyName(key, Us));
  EXPECT_EQ(shown, offered);
  EXPECT_TRUE(Picker().PickerPrevious.enabled());
}

}  // namespace
}  // namespace zx

namespace zx {
namespace {

// A program and a double binding chosen by taps alone, on a default profile's
// row: stored under their own names beside the record, and shown in the row.
class ProgramPickerTest : public test::SettingsWindowFixture, public ::testing::Test {
 protected:
  KeyPicker& Picker() { return form->window().picker; }
  void Tap(const std::wstring& caption) {
    for (const auto& b : Picker().KeyButtons) {
      if (b->visible() && b->caption() == caption) return b->Click();
    }
    ADD_FAILURE() << "no button " << std::string(caption.begin(), caption.end());
  }
};

TEST_F(ProgramPickerTest, AProgramForTheSingleAndAKeyForTheDoubleAreStoredAndShown) {
  platform.program_choices = {{L"Navigator", L"C:\\Program Files\\Nav\\nav.exe", L"-map"},
                              {L"player", L"C:\\player.exe", L""}};
  SeedBinding(FF, 1, 0x27, 0);
  Start();
  Rows()[FF].pick->Click();
  ASSERT_TRUE(Picker().PickerProgram.visible());
  const std::wstring button = Rows()[FF].check->caption();
  EXPECT_EQ(Picker().PickerTitle.caption(), Text(TextId::kPickerTitle, Language::kRussian) + button);
  Picker().PickerProgram.Click();
  EXPECT_FALSE(Picker().PickerCtrl.visible()) << "a program has no modifiers";
  EXPECT_EQ(Picker().PickerTitle.caption(), Text(TextId::kPickerProgramTitle, Language::kRussian) + button);
  EXPECT_EQ(Picker().PickerChoice.caption(), Text(TextId::kPickerNoProgram, Language::kRussian));
  Tap(L"Navigator");
  EXPECT_EQ(Picker().PickerChoice.caption(), L"nav.exe");
  Picker().PickerDouble.SetChecked(true);
  EXPECT_EQ(Picker().PickerChoice.caption(), Text(TextId::kPickerNoKey, Language::kRussian)) << "no double yet";
  Picker().PickerKeystroke.Click();
  EXPECT_EQ(Picker().PickerTitle.caption(), Text(TextId::kPickerTitle, Language::kRussian) + button);
  Tap(L"F7");
  EXPECT_EQ(Picker().PickerTime.caption(), L"400 мс");
  for (int i = 0; i < 10; ++i) Picker().PickerTimeMore.Click();
  EXPECT_EQ(Picker().PickerTime.caption(), L"800 мс");
  EXPECT_FALSE(Picker().PickerTimeMore.enabled());
  Picker().PickerTimeLess.Click();
  Picker().PickerOk.Click();
  EXPECT_EQ(form->settings().DoubleTime, 750);

  const SettingsRecord& r = form->settings();
  EXPECT_EQ(r.runs[FF], L"\"C:\\Program Files\\Nav\\nav.exe\" -map");
  EXPECT_EQ(r.doubles[FF], (ButtonBinding{1, 0x76, 0}));
  EXPECT_TRUE(r.doubleRuns[FF].empty());
  EXPECT_EQ(EditOf(FF).text(), L"nav.exe   2\u00D7: F7");
  form->window().Button4.Click();  // "Закрыть" saves
  EXPECT_EQ(StoredText(L"FFRun"), L"\"C:\\Program Files\\Nav\\nav.exe\" -map");
  EXPECT_EQ(StoredText(L"FFKey2"), L"118");
  EXPECT_EQ(StoredText(L"FF_Enable2"), L"1");
  EXPECT_EQ(StoredText(L"DoubleTime"), L"750");

  // Browsed to, for the double; then both back to a key and nothing.
  platform.browse_result = L"C:\\Tools\\radio.exe";
  Rows()[FF].pick->Click();
  EXPECT_EQ(Picker().PickerChoice.caption(), L"nav.exe") << "opens on what is bound";
  Picker().PickerDouble.SetChecked(true);
  Picker().PickerProgram.Click();
  Picker().PickerBrowse.Click();
  EXPECT_EQ(Picker().PickerChoice.caption(), L"radio.exe");
  Picker().PickerOk.Click();
  EXPECT_EQ(form->settings().doubleRuns[FF], L"C:\\Tools\\radio.exe");
  Rows()[FF].pick->Click();
  Picker().PickerKeystroke.Click();
  Tap(L"F8");
  Picker().PickerDouble.SetChecked(true);
  Picker().PickerClear.Click();
  Picker().PickerOk.Click();
  EXPECT_TRUE(form->settings().runs[FF].empty());
  EXPECT_EQ(form->settings().bindings[FF], (ButtonBinding{1, 0x77, 0}));
  EXPECT_EQ(form->settings().doubles[FF].enabled, 0);
  EXPECT_TRUE(form->settings().doubleRuns[FF].empty());
}

}  // namespace
}  // namespace zx
