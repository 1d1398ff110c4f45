// The values beside the record: the double bindings, the program bindings and
// the double-press time in the registry, and the command line of a program
// binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"
#include "framework/text.h"
#include "platform/fake/fake_platform.h"
#include "settings/extra_values.h"
#include "settings/store.h"

namespace zx {
namespace {

const std::wstring kKey = L"Software\\Velmora\\Zarvex Adapter";

class ExtraValuesTest : public ::testing::Test {
 protected:
  // A reference into the fake registry itself, so a test can plant a value before a load or read
  // back what a save wrote without going through the store's own code.
  FakeRegistry::Key& Stored() { return fake.registry.keys[kKey]; }
  // Gives the text of the StoreError, or an empty string when the load throws nothing. The record
  // is a fixture member, so a test can still look at what the load filled in after an exception.
  std::string Load() {
    try {
      LoadSettings(fake, kKey, record);
    } catch (const StoreError& e) {
      return e.what();
    }
    return "";
  }
  FakePlatform fake;
  SettingsRecord record;
};

// Both tables lie in blocks of kBindingCount entries, so an entry's index is block * kBindingCount
// + binding. Blocks 0 to 2 hold the double binding's three fields, block 3 the single's program,
// block 4 the double's program, and the entry after them is the double-press time.
TEST_F(ExtraValuesTest, NamesFollowTheRowsNames) {
  const StoredValue* values = ExtraValues().data();
  const StoredValue* record_values = StoredValues().data();
  for (int b = 0; b < kBindingCount; ++b) {
    for (int field = 0; field < 3; ++field) {
      EXPECT_EQ(std::wstring(values[field * kBindingCount + b].name),
                std::wstring(record_values[field * kBindingCount + b].name) + L"2");
    }
    // Block 1 of the record holds the key names: "FFKey" becomes "FFRun" here and "FFRun2" for the
    // double. A name without "Key" would make replace() throw instead of comparing wrongly.
    std::wstring run = record_values[kBindingCount + b].name;
    run.replace(run.find(L"Key"), 3, L"Run");
    EXPECT_EQ(values[3 * kBindingCount + b].name, run);
    EXPECT_EQ(values[4 * kBindingCount + b].name, run + L"2");
  }
  EXPECT_EQ(std::wstring(values[5 * kBindingCount].name), L"DoubleTime");
  // A spelled-out name pins the stored spelling itself; the loop above compares the two tables
  // with each other and would still pass if both changed together.
  EXPECT_EQ(std::wstring(values[3 * kBindingCount + CALENDAR].name), L"calendRun");
}

TEST_F(ExtraValuesTest, RoundTripAndAnOlderVersionsValuesUnchanged) {
  SaveSettings(fake, kKey, record);
  // A copy, because the next save writes into the same key and has to be compared with the state
  // before it.
  const std::map<std::wstring, FakeRegistry::Value> plain = Stored().values;
  ASSERT_EQ(plain.size(), kStoredValueCount) << "a record that uses none of them writes none";

  record.doubles[FF] = {1, 0xB0, 3};
  record.runs[MAP] = L"\"C:\\Program Files\\Nav\\nav.exe\" -fullscreen";
  record.doubleRuns[RS] = L"C:\\player.exe";
  record.DoubleTime = 550;
  SaveSettings(fake, kKey, record);
  for (const auto& [name, value] : plain) EXPECT_EQ(Stored().values.at(name), value) << fw::Narrow(name);
  EXPECT_EQ(Stored().values.at(L"FF_Enable2").text, L"1");
  EXPECT_EQ(Stored().values.at(L"FFKey2").text, L"176");
  EXPECT_EQ(Stored().values.at(L"FFStat2").text, L"3");
  EXPECT_EQ(Stored().values.at(L"mapRun").text, record.runs[MAP]);
  EXPECT_EQ(Stored().values.at(L"RSRun2").text, L"C:\\player.exe");
  EXPECT_EQ(Stored().values.at(L"DoubleTime").text, L"550");
  EXPECT_EQ(Stored().values.count(L"RRKey2"), 0u) << "a default not stored before stays unwritten";

  SettingsRecord loaded;
  LoadSettings(fake, kKey, loaded);
  EXPECT_EQ(loaded.doubles, record.doubles);
  EXPECT_EQ(loaded.runs, record.runs);
  EXPECT_EQ(loaded.doubleRuns, record.doubleRuns);
  EXPECT_EQ(loaded.DoubleTime, 550);

  // Back to the defaults: what was stored is overwritten, not left behind.
  SettingsRecord cleared;
  cleared.RBTime = record.RBTime;
  SaveSettings(fake, kKey, cleared);
  // Defaults are written here because the values already exist in the key, unlike RRKey2 above,
  // which was at its default and not stored.
  EXPECT_EQ(Stored().values.at(L"FF_Enable2").text, L"0");
  EXPECT_EQ(Stored().values.at(L"mapRun").text, L"");
  EXPECT_EQ(Stored().values.at(L"DoubleTime").text, L"400");
  // `loaded` still holds the values of the earlier load, so equality also shows that a load
  // replaces them rather than leaving them in place.
  LoadSettings(fake, kKey, loaded);
  EXPECT_EQ(loaded, cleared);
}

TEST_F(ExtraValuesTest, DamagedValuesTakeTheirDefaultAndAreReportedLosingNothingElse) {
  Stored().values[L"FFKey2"] = {RegValue::Type::kOther, L""};
  Stored().values[L"mapRun"] = {RegValue::Type::kOther, L""};
  Stored().values[L"DoubleTime"] = {RegValue::Type::kString, L"soon"};
  Stored().values[L"FF_Enable2"] = {RegValue::Type::kString, L"1"};
  Stored().values[L"RRRun2"] = {RegValue::Type::kExpandString, L"%WINDIR%\\notepad.exe"};
  Stored().values[L"RSStat2"] = {RegValue::Type::kString, L"$107"};
  // The key and the program start off their defaults, so the checks below can tell a value that
  // was reset from one the load left alone.
  record.doubles[FF].key = 9;
  record.runs[MAP] = L"old";
  // The two wrongly typed values are gathered into one text, a line each, and the rest of the
  // values are loaded all the same.
  EXPECT_EQ(Load(), "Invalid data type for 'FFKey2'\nInvalid data type for 'mapRun'");
  EXPECT_EQ(record.doubles[FF], (ButtonBinding{1, 0, 0}));
  EXPECT_EQ(record.runs[MAP], L"");
  EXPECT_EQ(record.DoubleTime, kDoubleTimeDefault) << "no number: the default, silently";
  EXPECT_EQ(record.doubleRuns[RR], L"%WINDIR%\\notepad.exe") << "taken as it stands";
  // "$107" is read as hexadecimal, 0x107, and its low 8 bits are 0x07.
  EXPECT_EQ(record.doubles[RS].mods, 7) << "low 8 bits, as the record's";
}

TEST(DoubleTimeMsTest, HeldToTheRange) {
  // The stored number is signed and the result unsigned, so the limits must apply before the
  // conversion: -5 converted first would be a huge number and come out as 800, not 250.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {400, 400}, {250, 250}, {800, 800}, {249, 250}, {801, 800}, {0, 250}, {-5, 250}, {100000, 800}};
  for (const auto& [stored, used] : cases) {
    SettingsRecord r;
    r.DoubleTime = stored;
    EXPECT_EQ(DoubleTimeMs(r), used) << stored;
  }
}

TEST(CommandLineTest, SplitAndJoin) {
  struct Case {
    const wchar_t* text;
    CommandLine split;
    const wchar_t* joined;  // the stored form of `split`
  };
  // An unquoted path ends at the first blank or tab, a quoted one at its closing quote, or at the
  // end of the text when that quote is absent. Joining puts quotes round a path with blanks in it
  // and leaves them off otherwise, so the joined text can differ from the one that was split.
  const Case cases[] = {
      {L"C:\\nav.exe", {L"C:\\nav.exe", L""}, L"C:\\nav.exe"},
      {L"C:\\nav.exe -map  1", {L"C:\\nav.exe", L"-map  1"}, L"C:\\nav.exe -map  1"},
      {L"\"C:\\Program Files\\Nav\\nav.exe\" --full \"a b\"",
       {L"C:\\Program Files\\Nav\\nav.exe", L"--full \"a b\""},
       L"\"C:\\Program Files\\Nav\\nav.exe\" --full \"a b\""},
      {L"  \"C:\\My Player\\p.exe\"  ", {L"C:\\My Player\\p.exe", L""}, L"\"C:\\My Player\\p.exe\""},
      {L"\"C:\\no end quote\\p.exe -x", {L"C:\\no end quote\\p.exe -x", L""}, L"\"C:\\no end quote\\p.exe -x\""},
      {L"\"C:\\p.exe\"-x", {L"C:\\p.exe", L"-x"}, L"C:\\p.exe -x"},
      {L"notepad.exe\tfile.txt", {L"notepad.exe", L"file.txt"}, L"notepad.exe file.txt"},
      {L"", {L"", L""}, L""},
      {L"   ", {L"", L""}, L""},
      {L"\"\" -x", {L"", L"-x"}, L" -x"},
  };
  for (const Case& c : cases) {
    const CommandLine split = SplitCommandLine(c.text);
    EXPECT_EQ(split.path, c.split.path) << "text: " << fw::Narrow(c.text);
    EXPECT_EQ(split.arguments, c.split.arguments) << "text: " << fw::Narrow(c.text);
    EXPECT_EQ(JoinCommandLine(split), c.joined) << "text: " << fw::Narrow(c.text);
    // An empty path is left out because joining gives it no quotes: `"" -x` becomes ` -x`, which
    // no longer shows that the path was empty.
    if (!split.path.empty()) EXPECT_EQ(SplitCommandLine(JoinCommandLine(split)), split) << "round trip";
  }
}

}  // namespace
}  // namespace zx
