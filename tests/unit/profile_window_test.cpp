// The profiles on the binding tabs, on the headless framework: a profile made,
// bound and stored by taps alone, its rows against the default's, Cancel and
// Close, renaming and removing.
#include <gtest/gtest.h>

#include <string>

#include "settings/profiles.h"
#include "tests/unit/settings_window_fixture.h"

namespace zx {
namespace {

const std::wstring kNav = std::wstring(kSettingsKey) + L"\\Profiles\\probe-a";

class ProfileWindowTest : public test::SettingsWindowFixture, public ::testing::Test {
 protected:
  ProfileWindowTest() {
    platform.visible_programs = {{L"explorer.exe", L"Desktop", 0}, {L"probe-a.exe", L"Probe A", 0x1234}};
  }
  SettingsWindow& W() { return form->window(); }
  ProfileBar& Bar() { return W().cd_buttons.profile(); }
  ProfileDialog& Dialog() { return W().profile_dialog; }
  // Add, then the program's button: the profile the user makes with two taps.
  void AddByTaps(const std::wstring& exe) {
    Bar().ProfileAdd.Click();
    ASSERT_TRUE(Dialog().is_open());
    for (const auto& b : Dialog().ProgramButtons) {
      if (b->visible() && b->caption().rfind(exe, 0) == 0) return b->Click();
    }
    FAIL() << "no button for the program";
  }
  // The key picker's button captioned `name` (a key or a program, on the page shown).
  void Tap(const std::wstring& name) {
    for (const auto& key : W().picker.KeyButtons) {
      if (key->visible() && key->caption() == name) return key->Click();
    }
    ADD_FAILURE() << "no button " << std::string(name.begin(), name.end());
  }
  // The key picker's OK after tapping the key captioned `name` (on its first page).
  void PickKey(Binding b, const std::wstring& name) {
    Rows()[b].pick->Click();
    Tap(name);
    W().picker.PickerOk.Click();
  }
};

TEST_F(ProfileWindowTest, AProfileMadeByTapsBindsItsOwnRowAndIsStoredBesideTheRecord) {
  SeedBinding(FF, 1, 0x77, 0);  // F8 for every program
  Start();
  EXPECT_EQ(Bar().ProfileBox.items(), std::vector<std::wstring>{L"По умолчанию"});
  EXPECT_FALSE(Bar().ProfileRemove.enabled()) << "the default cannot go";

  AddByTaps(L"probe-a.exe");
  EXPECT_FALSE(Dialog().is_open());
  EXPECT_EQ(Dialog().ProgramButtons[1]->icon(), 0x1234u) << "each program with its icon";
  EXPECT_EQ(Bar().ProfileBox.items(), (std::vector<std::wstring>{L"По умолчанию", L"probe-a"}));
  EXPECT_EQ(Bar().ProfileBox.item_index(), 1);
  EXPECT_EQ(W().buttons.profile().ProfileBox.item_index(), 1) << "both tabs edit the same profile";
  EXPECT_EQ(Bar().ProfilePrograms.caption(), L"probe-a.exe");
  EXPECT_EQ(Bar().ProfileBox.hint(), L"Для программ: probe-a.exe");
  // A row the profile leaves to the default shows the default's binding.
  EXPECT_TRUE(Check(FF).checked());
  EXPECT_EQ(EditOf(FF).text(), L" F8  (по умолчанию)");

  PickKey(FF, L"F7");
  EXPECT_EQ(EditOf(FF).text(), L"F7");
  EXPECT_EQ(form->settings().bindings[FF].key, 0x77) << "the default keeps its own";
  // Unticking a row of the default makes it the profile's own, switched off.
  Check(RR).Click();
  Check(RR).Click();
  W().Button4.Click();  // "Закрыть"

  const auto& stored = platform.registry.keys[kNav].values;
  EXPECT_EQ(stored.at(L"Programs").text, L"probe-a.exe");
  EXPECT_EQ(stored.at(L"FFKey").text, L"118");
  EXPECT_EQ(stored.at(L"FF_Enable").text, L"1");
  EXPECT_EQ(stored.count(L"RRKey"), 1u);
  EXPECT_EQ(stored.count(L"mapKey"), 0u);
  EXPECT_EQ(StoredText(L"FFKey"), L"119");

  // The default again: the record's rows, with no note.
  Bar().ProfileBox.Select(0);
  EXPECT_EQ(EditOf(FF).text(), L" F8");
  EXPECT_EQ(W().buttons.profile().ProfileBox.item_index(), 0);
}

TEST_F(ProfileWindowTest, ARowGoesBackToTheDefaultAndCancelRestoresWhatIsStored) {
  SeedBinding(FF, 1, 0x77, 0);
  Start();
  AddByTaps(L"probe-a.exe");
  PickKey(FF, L"F7");
  W().Button1Click();  // "Сохранить"

  Rows()[FF].pick->Click();
  ASSERT_TRUE(W().picker.PickerDefault.visible());
  W().picker.PickerDefault.Click();
  EXPECT_EQ(EditOf(FF).text(), L" F8  (по умолчанию)");
  EXPECT_FALSE(form->profiles().profiles[0].HoldsRow(FF));

  W().cd_buttons.Button5.Click();  // "Отменить"
  EXPECT_EQ(Bar().ProfileBox.item_index(), 1) << "the profile is still the one edited";
  EXPECT_EQ(EditOf(FF).text(), L" F7");

  Bar().ProfileBox.Select(0);
  Rows()[FF].pick->Click();
  EXPECT_FALSE(W().picker.PickerDefault.visible()) << "the default has no default of its own";
  W().picker.PickerCancel.Click();
}

// A profile's row takes a program and a double binding as the default's does,
// into its own subkey; its keystroke then beats a program of the default's.
TEST_F(ProfileWindowTest, AProfileRowTakesAProgramAndADoubleBindingIntoItsSubkey) {
  platform.program_choices = {{L"Navigator", L"C:\\Nav\\nav.exe", L""}};
  SeedBinding(FF, 1, 0x77, 0);
  SeedBinding(RR, 1, 0x25, 0);
  Seed(L"RRRun", L"C:\\player.exe");
  Start();
  AddByTaps(L"probe-a.exe");
  EXPECT_EQ(EditOf(RR).text(), L"player.exe  (по умолчанию)");

  KeyPicker& picker = W().picker;
  Rows()[FF].pick->Click();
  ASSERT_TRUE(picker.PickerProgram.visible());
  picker.PickerProgram.Click();
  Tap(L"Navigator");
  picker.PickerDouble.SetChecked(true);
  picker.PickerKeystroke.Click();
  Tap(L"F6");
  picker.PickerOk.Click();
  EXPECT_EQ(EditOf(FF).text(), L"nav.exe   2\u00D7: F6");
  Rows()[RR].pick->Click();
  EXPECT_EQ(picker.PickerChoice.caption(), L"player.exe") << "opens on the default's program";
  picker.PickerKeystroke.Click();
  Tap(L"F7");
  picker.PickerOk.Click();
  EXPECT_EQ(EditOf(RR).text(), L"F7");
  W().Button4.Click();  // "Закрыть"

  const auto& stored = platform.registry.keys[kNav].values;
  EXPECT_EQ(stored.at(L"FFRun").text, L"C:\\Nav\\nav.exe");
  EXPECT_EQ(stored.at(L"FF_Enable2").text, L"1");
  EXPECT_EQ(stored.at(L"FFKey2").text, L"117");
  EXPECT_EQ(stored.at(L"RRRun").text, L"") << "the profile's key, not the default's program";
  EXPECT_EQ(stored.count(L"mapRun"), 0u);
  EXPECT_TRUE(StoredText(L"FFRun").empty()) << "the default keeps its own";
  EXPECT_EQ(StoredText(L"RRRun"), L"C:\\player.exe");
  const SettingsRecord in_force = InForce(form->settings(), &form->profiles().profiles[0]);
  EXPECT_EQ(in_force.runs[FF], L"C:\\Nav\\nav.exe");
  EXPECT_EQ(in_force.doubles[FF], (ButtonBinding{1, 0x75, 0}));
  EXPECT_TRUE(in_force.runs[RR].empty());
}

// The profile's own list of programs by touch: its programs to take out,
// those with a window to put in, one more typed; Cancel keeps the list.
TEST_F(ProfileWindowTest, AProfileTakesAnotherProgramAndLosesOneByTaps) {
  Start();
  EXPECT_FALSE(Bar().ProfileProgramsEdit.enabled()) << "the default is for every other program";
  AddByTaps(L"probe-a.exe");
  ASSERT_TRUE(Bar().ProfileProgramsEdit.enabled());
  const auto tap = [&](const std::wstring& caption) {
    for (const auto& b : Dialog().ProgramButtons) {
      if (b->visible() && b->caption() == caption) return b->Click();
    }
    ADD_FAILURE() << "no button " << std::string(caption.begin(), caption.end());
  };

  Bar().ProfileProgramsEdit.Click();
  ASSERT_TRUE(Dialog().is_open());
  EXPECT_EQ(Dialog().ProfileTitle.caption(), Text(TextId::kProfileProgramsTitle, Language::kRussian));
  tap(L"+ explorer.exe \u2014 Desktop");
  tap(L"\u2013 probe-a.exe");
  Dialog().ProfileCancel.Click();
  EXPECT_EQ(form->profiles().profiles[0].programs, std::vector<std::wstring>{L"probe-a.exe"}) << "Cancel keeps the list";

  Bar().ProfileProgramsEdit.Click();
  tap(L"+ explorer.exe \u2014 Desktop");
  tap(L"\u2013 probe-a.exe");
  EXPECT_TRUE(Dialog().ProgramButtons[0]->caption().rfind(L"+ probe-a.exe", 0) == 0) << "taken out, offered again";
  Dialog().ProfileName.SetText(L"C:\\nav.exe");
  Dialog().ProfileOk.Click();
  EXPECT_TRUE(Dialog().is_open()) << "a path is no file name";
  Dialog().ProfileName.SetText(L"NAV.exe; EXPLORER.EXE");
  Dialog().ProfileOk.Click();
  EXPECT_FALSE(Dialog().is_open());
  EXPECT_EQ(form->profiles().profiles[0].programs, (std::vector<std::wstring>{L"explorer.exe", L"NAV.exe"}));
  EXPECT_EQ(Bar().ProfileBox.hint(), L"Для программ: explorer.exe;NAV.exe");
  W().Button4.Click();  // "Закрыть"
  EXPECT_EQ(platform.registry.keys[kNav].values.at(L"Programs").text, L"explorer.exe;NAV.exe");
}

TEST_F(ProfileWindowTest, RenameRefusesATakenOrBadNameAndRemoveAsksFirst) {
  SeedBinding(RR, 1, 0x25, 0);
  Start();
  AddByTaps(L"probe-a.exe");
  Check(RR).Click();  // probe-a switches RR off
  AddByTaps(L"explorer.exe");
  // Showing another profile's ticks changes nothing of this one.
  EXPECT_TRUE(Check(RR).checked());
  EXPECT_FALSE(FindProfile(form->profiles(), L"explorer")->HoldsRow(RR));
  ASSERT_EQ(Bar().ProfileBox.items(), (std::vector<std::wstring>{L"По умолчанию", L"explorer", L"probe-a"}));

  Bar().ProfileRename.Click();
  for (const wchar_t* bad : {L"PROBE-A", L"a\\b", L""}) {
    Dialog().ProfileName.SetText(bad);
    Dialog().ProfileOk.Click();
    EXPECT_TRUE(Dialog().is_open()) << "refused";
    EXPECT_EQ(Dialog().ProfileTitle.caption(), Text(TextId::kProfileNameTaken, Language::kRussian));
  }
  Dialog().ProfileName.SetText(L"Проводник");
  Dialog().ProfileOk.Click();
  EXPECT_FALSE(Dialog().is_open());
  EXPECT_EQ(Bar().ProfileBox.items(), (std::vector<std::wstring>{L"По умолчанию", L"probe-a", L"Проводник"}));
  EXPECT_EQ(Bar().ProfileBox.item_index(), 2);

  // A typed program that is no file name is refused too.
  Bar().ProfileAdd.Click();
  Dialog().ProfileName.SetText(L"C:\\nav.exe");
  Dialog().ProfileOk.Click();
  EXPECT_TRUE(Dialog().is_open());
  Dialog().ProfileCancel.Click();
  EXPECT_EQ(form->profiles().profiles.size(), 2u);

  Bar().ProfileRemove.Click();
  EXPECT_TRUE(Bar().ProfileQuestion.visible());
  EXPECT_EQ(Bar().ProfileQuestion.caption(), L"Удалить профиль?");
  EXPECT_EQ(Bar().ProfileBox.caption(), L"Проводник") << "the list names the profile asked about";
  EXPECT_FALSE(Bar().ProfileBox.enabled());
  Bar().ProfileNo.Click();
  EXPECT_EQ(form->profiles().profiles.size(), 2u);
  Bar().ProfileRemove.Click();
  Bar().ProfileYes.Click();
  EXPECT_EQ(Bar().ProfileBox.items(), (std::vector<std::wstring>{L"По умолчанию", L"probe-a"}));
  EXPECT_EQ(Bar().ProfileBox.item_index(), 0);
  EXPECT_TRUE(Bar().ProfileAdd.visible());
}

}  // namespace
}  // namespace zx
