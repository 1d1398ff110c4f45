// Profiles: which bindings are in force for the program in front, the button
// path that uses them, and their store beside the record.
#include "settings/profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/headless.h"
#include "input/input_injector.h"
#include "keys/key_bindings.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/store_error_of.h"
#include "settings/store.h"
#include "shell/main_form.h"
#include "tests/unit/component_fakes.h"
#include "tests/unit/keystrokes.h"

namespace zx {
namespace {

using State = ForegroundProgram::State;
using Event = FakePlatform::InputEvent;

const std::wstring kKey = L"Software\\Velmora\\Zarvex Adapter";
const std::wstring kProfilesPath = kKey + L"\\Profiles";

ForegroundProgram Named(const std::wstring& exe) { return {State::kNamed, exe}; }

Profile MakeProfile(const std::wstring& name, std::vector<std::wstring> programs) {
  Profile p;
  p.name = name;
  p.programs = std::move(programs);
  return p;
}

// ---- which profile and which binding ----

// The default profile binds FF to F8 and RR to Left; "Navigator" binds FF to
// F7 and leaves RR unset; "Player" holds only FF's key, so its enable flag and
// modifiers stay the default's. Both name navigator.exe: the first by name wins.
struct LookupCase {
  const char* what;
  ForegroundProgram front;
  std::wstring profile;  // empty: the default
  ButtonBinding ff;
};

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {
 protected:
  ProfileLookup() {
    record.bindings[FF] = {1, 0x77, 0};
    record.bindings[RR] = {1, 0x25, 0};
    Profile nav = MakeProfile(L"Navigator", {L"navigator.exe", L"Карта.exe"});
    nav.HoldRow(FF, {1, 0x76, 0});
    Profile player = MakeProfile(L"Player", {L"player.exe", L"NAVIGATOR.EXE"});
    player.values.bindings[FF].key = 0xB0;
    player.held[16] = true;  // "FFKey"
    set.profiles = {player, nav};
    SortProfiles(set);
  }
  SettingsRecord record;
  ProfileSet set;
};

TEST_P(ProfileLookup, ProgramInFrontChoosesTheProfileAndUnsetValuesAreTheDefaults) {
  const LookupCase& c = GetParam();
  const Profile* profile = ProfileFor(set, c.front);
  EXPECT_EQ(profile ? profile->name : L"", c.profile) << c.what;
  const SettingsRecord in_force = InForce(record, profile);
  EXPECT_EQ(in_force.bindings[FF], c.ff) << c.what;
  EXPECT_EQ(in_force.bindings[RR], record.bindings[RR]) << c.what;  // no profile holds RR
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileLookup,
    ::testing::Values(
        LookupCase{"exact name", Named(L"navigator.exe"), L"Navigator", {1, 0x76, 0}},
        LookupCase{"other case", Named(L"NaviGator.EXE"), L"Navigator", {1, 0x76, 0}},
        LookupCase{"Cyrillic in other case", Named(L"КАРТА.EXE"), L"Navigator", {1, 0x76, 0}},
        LookupCase{"only the key held", Named(L"Player.exe"), L"Player", {1, 0xB0, 0}},
        LookupCase{"no such program", Named(L"explorer.exe"), L"", {1, 0x77, 0}},
        LookupCase{"a name that only begins alike", Named(L"navigator.exe.old"), L"", {1, 0x77, 0}},
        LookupCase{"no window in front", ForegroundProgram{}, L"", {1, 0x77, 0}},
        LookupCase{"a process that cannot be asked", ForegroundProgram{State::kUnknown, L""}, L"", {1, 0x77, 0}},
        LookupCase{"an elevated program, named", ForegroundProgram{State::kElevated, L"navigator.exe"}, L"",
                   {1, 0x77, 0}}));

TEST(ProfileRows, HoldAndReleaseARowCoverItsSingleDoubleAndProgramValuesAndNoOther) {
  Profile p;
  p.HoldRow(MAINT, {1, 0x41, 3});
  const std::vector<StoredValue>& values = ProfileValues();
  std::vector<std::wstring> held;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (p.Holds(i)) held.push_back(values[i].name);
  }
  EXPECT_EQ(held, (std::vector<std::wstring>{L"MAINTENANCE_Enable", L"maintKey", L"maintStat", L"MAINTENANCE_Enable2",
                                             L"maintKey2", L"maintStat2", L"maintRun", L"maintRun2"}));
  EXPECT_TRUE(p.HoldsRow(MAINT));
  EXPECT_FALSE(p.HoldsRow(MENU));
  p.ReleaseRow(MAINT);
  EXPECT_FALSE(p.HoldsRow(MAINT));
  EXPECT_EQ(InForce(SettingsRecord{}, &p), SettingsRecord{});
}

TEST(ProfileText, ProgramsListAndNames) {
  EXPECT_EQ(ParsePrograms(L" nav.exe ;;PLAYER.exe;  ; my app.exe;"),
            (std::vector<std::wstring>{L"nav.exe", L"PLAYER.exe", L"my app.exe"}));
  EXPECT_EQ(ParsePrograms(L""), std::vector<std::wstring>{});
  EXPECT_EQ(JoinPrograms({L"nav.exe", L"my app.exe"}), L"nav.exe;my app.exe");
  EXPECT_TRUE(ValidProfileName(L"Навигатор 2"));
  for (const wchar_t* bad : {L"", L" nav", L"nav ", L"a\\b", L"a\nb"}) EXPECT_FALSE(ValidProfileName(bad)) << bad;
  EXPECT_FALSE(ValidProfileName(std::wstring(256, L'x')));
}

// ---- the button path ----

class ProfileButtons : public ::testing::Test {
 protected:
  ProfileButtons() {
    settings.record().bindings[FF] = {1, 0x77, 0};  // F8
    Profile probe = MakeProfile(L"Probe", {L"probe-a.exe"});
    probe.HoldRow(FF, {1, 0x76, 0});  // F7
    settings.profiles().profiles = {probe};
  }
  std::vector<std::uint32_t> KeysDown() {
    test::RunKeystrokes(input, platform);
    std::vector<std::uint32_t> down;
    for (const Event& e : platform.input) {
      if (e.kind == Event::Kind::kKey && !(e.c & kKeyEventKeyUp)) down.push_back(e.a);
    }
    platform.input.clear();
    return down;
  }
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector input{app, platform};
  test::FakeSettings settings;
  test::FakeAdapter adapter;
  KeyBindings keys{app, platform, settings, adapter, input};
};

TEST_F(ProfileButtons, TheProgramInFrontAtThePressChoosesAndTheLogHearsOfEachChange) {
  platform.foreground = Named(L"Probe-A.exe");
  keys.PressButton(0x40, 0x94);
  keys.PressButton(0x40, 0x94);
  EXPECT_EQ(KeysDown(), (std::vector<std::uint32_t>{0x76, 0x76}));
  platform.foreground = Named(L"probe-b.exe");
  keys.PressButton(0x40, 0x94);
  platform.foreground = {};
  keys.PressButton(0x40, 0x94);
  platform.foreground = {State::kElevated, L"probe-a.exe"};
  keys.PressButton(0x40, 0x94);
  EXPECT_EQ(KeysDown(), (std::vector<std::uint32_t>{0x77, 0x77, 0x77}));
  // Once per change of profile, not per press nor per program.
  EXPECT_EQ(platform.LogLines(), (std::vector<std::string>{"buttons: profile \"Probe\" (Probe-A.exe in front)",
                                                           "buttons: default profile (probe-b.exe in front)"}));
}

TEST_F(ProfileButtons, AProfileCanSwitchOffWhatTheDefaultBindsAndAReportOfNoButtonAsksNothing) {
  settings.profiles().profiles[0].HoldRow(FF, {0, 0x76, 0});
  platform.foreground = Named(L"probe-a.exe");
  keys.PressButton(0x40, 0x94);
  EXPECT_TRUE(KeysDown().empty());
  keys.PressButton(0x84, 0x08);  // no button's report
  EXPECT_EQ(platform.foreground_queries, 1);
}

// ---- the store ----

class ProfileStore : public ::testing::Test {
 protected:
  FakeRegistry::Key& Stored(const std::wstring& profile) { return fake.registry.keys[kProfilesPath + L"\\" + profile]; }
  void Seed(const std::wstring& profile, const std::wstring& name, const std::wstring& text,
            RegValue::Type type = RegValue::Type::kString) {
    Stored(profile).values[name] = {type, text};
  }
  std::string Load() { return test::StoreErrorOf([&] { LoadProfiles(fake, kKey, set); }); }
  std::string Save() { return test::StoreErrorOf([&] { SaveProfiles(fake, kKey, set); }); }
  bool HasKey(const std::wstring& path) { return fake.registry.keys.count(path) != 0; }

  FakePlatform fake;
  ProfileSet set;
};

TEST_F(ProfileStore, RoundTripWritesTheDocumentedLayoutAndReadsItBack) {
  Profile nav = MakeProfile(L"Navigator", {L"navigator.exe", L"Карта.exe"});
  nav.HoldRow(FF, {1, 0x76, 3});
  nav.HoldRow(MAP, {0, 0x4D, 0});
  set.profiles = {nav, MakeProfile(L"Empty", {})};
  ASSERT_EQ(Save(), "");

  std::map<std::wstring, FakeRegistry::Value> expected = {
      {L"Programs", {RegValue::Type::kString, L"navigator.exe;Карта.exe"}},
      {L"FF_Enable", {RegValue::Type::kString, L"1"}},  {L"FFKey", {RegValue::Type::kString, L"118"}},
      {L"FFStat", {RegValue::Type::kString, L"3"}},     {L"MAP_Enable", {RegValue::Type::kString, L"0"}},
      {L"mapKey", {RegValue::Type::kString, L"77"}},    {L"mapStat", {RegValue::Type::kString, L"0"}},
  };
  // A row held is held whole: no program and no double binding unless it says so.
  for (const wchar_t* name : {L"FF_Enable2", L"FFKey2", L"FFStat2", L"MAP_Enable2", L"mapKey2", L"mapStat2"})
    expected[name] = {RegValue::Type::kString, L"0"};
  for (const wchar_t* name : {L"FFRun", L"FFRun2", L"mapRun", L"mapRun2"}) expected[name] = {RegValue::Type::kString, L""};
  EXPECT_EQ(Stored(L"Navigator").values, expected);
  EXPECT_EQ(Stored(L"Empty").values,
            (std::map<std::wstring, FakeRegistry::Value>{{L"Programs", {RegValue::Type::kString, L""}}}));

  ProfileSet loaded;
  LoadProfiles(fake, kKey, loaded);
  SortProfiles(set);
  EXPECT_EQ(loaded.profiles, set.profiles);
}

TEST_F(ProfileStore, SaveRemovesOnlyWhatTheUserRemovedAndLeavesForeignValues) {
  Seed(L"Old", L"Programs", L"old.exe");
  Seed(L"Keep", L"Programs", L"keep.exe");
  Seed(L"Keep", L"FFKey", L"65");
  Seed(L"Keep", L"Comment", L"written by hand");
  ASSERT_EQ(Load(), "");
  // Written by hand after the load: not ours to remove.
  Seed(L"Deployed", L"Programs", L"deployed.exe");
  set.profiles.erase(set.profiles.begin() + 1);  // "Old" (after "Keep" by name)
  set.profiles[0].ReleaseRow(FF);
  Profile renamed = MakeProfile(L"KEEP", set.profiles[0].programs);
  set.profiles[0] = renamed;  // a rename that changes only the case
  ASSERT_EQ(Save(), "");

  EXPECT_FALSE(HasKey(kProfilesPath + L"\\Old"));
  EXPECT_FALSE(HasKey(kProfilesPath + L"\\Keep"));
  EXPECT_TRUE(HasKey(kProfilesPath + L"\\Deployed"));
  EXPECT_EQ(Stored(L"KEEP").values.count(L"FFKey"), 0u);
  EXPECT_EQ(Stored(L"KEEP").values[L"Programs"].text, L"keep.exe");
  EXPECT_EQ(set.stored, std::vector<std::wstring>{L"KEEP"});
}

TEST_F(ProfileStore, NoProfilesTouchNothingBelowTheKeyAndTheRecordStaysAsAnOlderVersionWroteIt) {
  SettingsRecord record;
  record.bindings[FF] = {1, 0x77, 0};
  record.RBTime = 2;
  SaveSettings(fake, kKey, record);
  fake.registry.keys[kKey].write_order.clear();
  const auto before = fake.registry.keys[kKey].values;

  ASSERT_EQ(Load(), "");
  ASSERT_EQ(Save(), "");
  EXPECT_FALSE(HasKey(kProfilesPath));

  Profile nav = MakeProfile(L"Navigator", {L"navigator.exe"});
  nav.HoldRow(FF, {1, 0x76, 0});
  set.profiles = {nav};
  ASSERT_EQ(Save(), "");
  EXPECT_TRUE(HasKey(kProfilesPath + L"\\Navigator"));
  // The 38 values are as they were, and an older version reads them so.
  EXPECT_EQ(fake.registry.keys[kKey].values, before);
  EXPECT_TRUE(fake.registry.keys[kKey].write_order.empty());
  SettingsRecord read;
  LoadSettings(fake, kKey, read);
  EXPECT_EQ(read, record);
}

TEST_F(ProfileStore, DamagedValuesAreNotHeldAreReportedTogetherAndLoseNothingElse) {
  Seed(L"Nav", L"Programs", L"nav.exe");
  Seed(L"Nav", L"FFKey", L"", RegValue::Type::kOther);  // a DWORD written by hand
  Seed(L"Nav", L"FFStat", L"abc");                      // no number: not held, silently
  Seed(L"Nav", L"FF_Enable", L"1");
  Seed(L"Nav", L"RRKey", L"$26");
  Seed(L"Other", L"Programs", L"", RegValue::Type::kOther);
  Seed(L"Other", L"mapKey", L"300");

  EXPECT_EQ(Load(), "Invalid data type for 'Profiles\\Nav\\FFKey'\n"
                    "Invalid data type for 'Profiles\\Other\\Programs'");
  ASSERT_EQ(set.profiles.size(), 2u);
  SettingsRecord record;
  record.bindings[FF] = {0, 0x77, 5};
  const SettingsRecord nav = InForce(record, &set.profiles[0]);
  EXPECT_EQ(nav.bindings[FF], (ButtonBinding{1, 0x77, 5}));
  EXPECT_EQ(nav.bindings[RR].key, 0x26);
  EXPECT_EQ(set.profiles[0].programs, std::vector<std::wstring>{L"nav.exe"});
  EXPECT_TRUE(set.profiles[1].programs.empty());
  EXPECT_EQ(InForce(record, &set.profiles[1]).bindings[MAP].key, 44);  // low 8 bits, as the record
}

TEST_F(ProfileStore, ARefusedWriteNamesTheValueAndTheSetKnowsWhatIsStored) {
  Profile nav = MakeProfile(L"Nav", {L"nav.exe"});
  nav.HoldRow(FF, {1, 0x76, 0});
  set.profiles = {nav};
  fake.registry.refuse_write = L"FFKey";
  EXPECT_EQ(Save(), "Failed to set data for 'Profiles\\Nav\\FFKey'");
  EXPECT_EQ(set.stored, std::vector<std::wstring>{L"Nav"});
  fake.registry.refuse_write.clear();
  fake.registry.refuse_delete = kProfilesPath + L"\\Nav";
  set.profiles.clear();
  EXPECT_EQ(Save(), "Failed to delete 'Profiles\\Nav'");
  EXPECT_EQ(set.stored, std::vector<std::wstring>{L"Nav"});
}

// The main window loads both and tells the user of every damaged value in one
// box; Cancel's reload and Close's save take the profiles with the record.
TEST(ProfileShell, OneBoxForDamageInTheRecordAndAProfileAndBothLoadedAroundIt) {
  FakePlatform platform;
  platform.registry.keys[kKey].values[L"RBTime"] = {RegValue::Type::kOther, L""};
  platform.registry.keys[kProfilesPath + L"\\Nav"].values[L"Programs"] = {RegValue::Type::kString, L"nav.exe"};
  platform.registry.keys[kProfilesPath + L"\\Nav"].values[L"FFStat"] = {RegValue::Type::kOther, L""};
  platform.registry.keys[kProfilesPath + L"\\Nav"].values[L"FFKey"] = {RegValue::Type::kString, L"118"};
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form(app, platform);
  form.Create();
  ASSERT_EQ(backend.errors().size(), 1u);
  EXPECT_NE(backend.errors()[0].text.find(L"'RBTime'"), std::wstring::npos);
  EXPECT_NE(backend.errors()[0].text.find(L"'Profiles\\Nav\\FFStat'"), std::wstring::npos);
  ASSERT_EQ(form.profiles().profiles.size(), 1u);
  EXPECT_EQ(InForce(form.record(), &form.profiles().profiles[0]).bindings[FF].key, 0x76);

  form.profiles().profiles.clear();
  form.window().Button4.Click();  // "Закрыть"
  EXPECT_EQ(platform.registry.keys.count(kProfilesPath + L"\\Nav"), 0u);
  form.Destroy();
}

}  // namespace
}  // namespace zx
