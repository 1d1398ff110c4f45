// The interface's language on the headless framework: chosen from the stored
// value or the display language, switched while the windows are open, and
// kept with the next save.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "settings/store.h"
#include "tests/unit/settings_window_fixture.h"
#include "tests/unit/stopped_link.h"

namespace zx {
namespace {

using Captions = std::map<const fw::Control*, std::pair<std::wstring, std::wstring>>;  // caption, hint

void Collect(const fw::Control& control, Captions& out) {
  out[&control] = {control.caption(), control.hint()};
  for (const fw::Control* child : control.children()) Collect(*child, out);
}

bool HasCyrillic(const std::wstring& text) {
  for (wchar_t c : text)
    if (c >= 0x0400 && c <= 0x04FF) return true;
  return false;
}

// The English texts whose Russian is `russian`.
std::vector<std::wstring> EnglishFor(const std::wstring& russian) {
  std::vector<std::wstring> found;
  for (int i = 0; i < static_cast<int>(TextId::kCount); ++i) {
    const auto id = static_cast<TextId>(i);
    if (russian == Text(id, Language::kRussian)) found.emplace_back(Text(id, Language::kEnglish));
  }
  return found;
}

class LanguageTest : public test::SettingsWindowFixture, public ::testing::Test {
 protected:
  // The stored language.
  void Seed(const std::wstring& text, RegValue::Type type = RegValue::Type::kString) {
    Stored().values[kLanguageValueName] = {type, text};
  }
  // The user picks a language on the about tab.
  void Pick(Language language) { form->window().about.LanguageBox.Select(language == Language::kEnglish ? 1 : 0); }
  Captions All() {
    Captions captions;
    Collect(*form, captions);
    return captions;
  }
};

TEST_F(LanguageTest, StoredValueOrElseTheDisplayLanguageChooses) {
  struct Case {
    const wchar_t* stored;  // null: none
    RegValue::Type type;
    std::uint16_t display;
    Language shown;
  };
  const Case cases[] = {
      {nullptr, RegValue::Type::kString, 0x0409, Language::kEnglish},
      {nullptr, RegValue::Type::kString, 0x0419, Language::kRussian},
      {nullptr, RegValue::Type::kString, 0x0422, Language::kRussian},
      {nullptr, RegValue::Type::kString, 0x0407, Language::kEnglish},
      {L"en", RegValue::Type::kString, 0x0419, Language::kEnglish},
      {L"ru", RegValue::Type::kString, 0x0409, Language::kRussian},
      {L"de", RegValue::Type::kString, 0x0419, Language::kRussian},
      // Codes are exact: an accepted "EN" would show English here.
      {L"EN", RegValue::Type::kString, 0x0419, Language::kRussian},
      {L"", RegValue::Type::kString, 0x0423, Language::kRussian},
      {L"ru", RegValue::Type::kOther, 0x0409, Language::kEnglish},
  };
  for (const Case& c : cases) {
    platform.registry.keys.clear();
    if (c.stored) Seed(c.stored, c.type);
    platform.ui_language = c.display;
    TForm1& f = Start();
    SCOPED_TRACE(testing::Message() << (c.stored ? "stored" : "none") << " display " << std::hex << c.display);
    EXPECT_EQ(f.texts().language(), c.shown);
    EXPECT_EQ(f.window().TabSheet3.caption(), c.shown == Language::kEnglish ? L"About" : L"О программе");
    EXPECT_EQ(f.caption(), L"Настройка Zarvex interface");
    EXPECT_EQ(f.window().about.LanguageBox.item_index(), c.shown == Language::kEnglish ? 1 : 0);
    EXPECT_TRUE(backend.errors().empty());
    form.reset();
  }
}

TEST_F(LanguageTest, SwitchingWhileTheWindowIsOpenRecaptionsEveryControl) {
  platform.ui_language = 0x0419;
  TForm1& f = Start();
  f.Show();
  const Captions russian = All();
  ASSERT_EQ(f.window().about.LanguageBox.items(), (std::vector<std::wstring>{L"Русский", L"English"}));

  Pick(Language::kEnglish);
  const Captions english = All();
  int changed = 0;
  for (const auto& [control, before] : russian) {
    const auto& after = english.at(control);
    SCOPED_TRACE(control->name());
    if (control == &f) {
      // Other programs find the main window by its caption.
      EXPECT_EQ(after.first, L"Настройка Zarvex interface");
      continue;
    }
    if (control == &f.window().about.LanguageBox) {
      EXPECT_EQ(after.first, L"English");
      continue;
    }
    EXPECT_FALSE(HasCyrillic(after.first)) << "caption";
    EXPECT_FALSE(HasCyrillic(after.second)) << "hint";
    if (!before.first.empty()) {
      const auto candidates = EnglishFor(before.first);
      if (!candidates.empty()) {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), after.first), candidates.end()) << "caption";
      }
    }
    if (before != after) ++changed;
  }
  EXPECT_GT(changed, 20);
  EXPECT_EQ(f.window().device.RadioGroup1.caption(), L"Emulated changer");
  EXPECT_EQ(f.window().cd_buttons.CheckBox10.caption(), L"Seek >>");
  EXPECT_EQ(f.window().touch.ComboBox1.hint(), L"Choose the active monitor");
  EXPECT_TRUE(f.visible());

  // And back: exactly what was there.
  Pick(Language::kRussian);
  EXPECT_EQ(All(), russian);
}

TEST_F(LanguageTest, SwitchingKeepsWhatTheControlsShowAndTheTrayFollows) {
  platform.ui_language = 0x0419;
  TForm1& f = Start();
  f.window().about.ShowAdapterVersion(1, 5);
  f.tray().Answered(1, 5);
  f.window().touch.ScrollBar1.SetPosition(3);
  const std::wstring version = f.window().about.Label7.caption();

  Pick(Language::kEnglish);
  EXPECT_EQ(f.window().about.Label7.caption(), version);
  EXPECT_EQ(f.window().about.Label14.caption(), L"1.5");
  EXPECT_EQ(f.window().touch.Label11.caption(), L"3");
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — adapter connected, version 1.5");
  ASSERT_EQ(f.tray().AVC_LAN.menu.size(), 4u);
  EXPECT_EQ(f.tray().AVC_LAN.menu[0]->caption, L"Settings");
  EXPECT_EQ(f.tray().AVC_LAN.menu[1]->caption, L"Record the drive");
  EXPECT_EQ(f.tray().AVC_LAN.menu[2]->caption, L"Record at every start");
  EXPECT_EQ(f.tray().AVC_LAN.menu[3]->caption, L"Exit");

  Pick(Language::kRussian);
  EXPECT_EQ(f.tray().AVC_LAN.hint(), L"Zarvex Interface — адаптер подключён, версия 1.5");
  EXPECT_EQ(f.tray().AVC_LAN.menu[0]->caption, L"Настройка");
}

TEST_F(LanguageTest, CalibrationScreenAndItsBoxesSpeakTheLanguageShown) {
  platform.ui_language = 0x0419;
  TForm1& f = Start();
  f.CreateCalibrationScreen();
  ASSERT_TRUE(test::StopLink(f, test::AdapterState::kOpen));
  TForm4& screen = f.touch().Form4;
  f.window().touch.Button3.Click();
  ASSERT_TRUE(screen.visible());
  backend.ClearDrawn(screen);

  // Shown, the words change at once, without waiting for a paint.
  Pick(Language::kEnglish);
  std::vector<std::wstring> words;
  for (const auto& call : backend.Drawn(screen))
    if (call.op == fw::HeadlessBackend::DrawCall::Op::kText) words.push_back(call.text);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0], Text(TextId::kCalibrationFirst, Language::kEnglish));
  EXPECT_EQ(screen.caption(), L"Display calibration");

  screen.Close();
  f.adapter().Link().DeviceOpen.store(0);
  f.window().touch.Button3.Click();
  ASSERT_EQ(backend.errors().size(), 1u);
  EXPECT_EQ(backend.errors()[0].text, Text(TextId::kCalibrationNoAdapter, Language::kEnglish));
}

// One rule for the language and "Отменить", on either binding tab: a pick is
// in force at once and stored by the next save; "Отменить" brings back the
// stored language (or, with none stored, the display language's) as it brings
// back every other stored setting.
TEST_F(LanguageTest, CancelOnEitherTabBringsBackTheStoredLanguage) {
  TForm1& f = Start();
  for (fw::Button* cancel : {&f.window().buttons.Button2, &f.window().cd_buttons.Button5}) {
    SCOPED_TRACE(cancel->name());
    Stored().values.erase(kLanguageValueName);
    Pick(Language::kEnglish);
    ASSERT_EQ(f.texts().language(), Language::kEnglish);
    cancel->Click();
    EXPECT_EQ(f.texts().language(), Language::kRussian) << "nothing stored: the display language's";
    EXPECT_EQ(f.window().TabSheet1.caption(), L"Назначение кнопок");
    EXPECT_EQ(f.window().about.LanguageBox.item_index(), 0);

    Pick(Language::kEnglish);
    f.window().buttons.Button1.Click();  // "Save" stores it
    Pick(Language::kRussian);
    cancel->Click();
    EXPECT_EQ(f.texts().language(), Language::kEnglish) << "the stored one";
    EXPECT_EQ(f.window().about.LanguageBox.item_index(), 1);
    Pick(Language::kRussian);
  }
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(LanguageTest, OnlyAChosenLanguageIsStoredBesideTheRecord) {
  platform.ui_language = 0x0409;
  TForm1& f = Start();
  // A default follows the display language: the save leaves the value out.
  f.window().Button4.Click();
  EXPECT_EQ(Stored().values.count(kLanguageValueName), 0u);
  EXPECT_EQ(Stored().values.size(), kStoredValueCount);

  Pick(Language::kRussian);
  Stored().write_order.clear();
  f.window().Button4.Click();
  EXPECT_EQ(Stored().values[kLanguageValueName], (FakeRegistry::Value{RegValue::Type::kString, L"ru"}));
  // After the record's values, which are the same 38 as ever.
  ASSERT_EQ(Stored().write_order.size(), kStoredValueCount + 1);
  EXPECT_EQ(Stored().write_order.back(), kLanguageValueName);
  for (std::size_t i = 0; i < kStoredValueCount; ++i) EXPECT_EQ(Stored().write_order[i], StoredValues()[i].name);
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(LanguageTest, AValueThisVersionCannotReadSurvivesASaveUnlessTheUserChooses) {
  Seed(L"uk");
  TForm1& f = Start();
  f.window().Button4.Click();
  EXPECT_EQ(Stored().values[kLanguageValueName].text, L"uk");
  Pick(Language::kEnglish);
  f.window().Button4.Click();
  EXPECT_EQ(Stored().values[kLanguageValueName].text, L"en");
}

TEST_F(LanguageTest, ARefusedWriteOfTheLanguageFailsTheSaveAfterTheRecordIsWritten) {
  TForm1& f = Start();
  f.Show();
  Pick(Language::kEnglish);
  platform.registry.refuse_write = kLanguageValueName;
  // The handler's error goes to the error box as every store error does.
  try {
    f.window().Button4.Click();
    ADD_FAILURE() << "the save did not fail";
  } catch (const StoreError& e) {
    EXPECT_STREQ(e.what(), "Failed to set data for 'Language'");
  }
  EXPECT_EQ(Stored().values.size(), kStoredValueCount);
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.texts().language(), Language::kEnglish);
}

}  // namespace
}  // namespace zx
