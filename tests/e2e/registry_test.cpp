// The settings under HKCU\Software\Velmora\Zarvex Adapter, as the real
// program reads and writes them through Wine's registry: the key made at the
// first start, all 38 values written by "Закрыть", stored values loaded and
// written back in their stored forms, and a damaged value reported in the
// error box without stopping the program.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";
const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";

// The 38 values and what a save writes for a record that holds the defaults.
std::map<std::string, std::string> DefaultValues() {
  std::map<std::string, std::string> v;
  for (const char* stem : {"MAP", "DEST", "MENU", "MAINTENANCE", "CALENDAR", "LANGUAGE", "FF",
                           "RR", "FS", "RS"})
    v[std::string(stem) + "_Enable"] = "0";
  for (const char* stem : {"map", "dest", "menu", "maint", "calend", "lang", "FF", "RR", "FS", "RS"}) {
    v[std::string(stem) + "Key"] = "0";
    v[std::string(stem) + "Stat"] = "0";
  }
  for (const char* name : {"XError", "YError", "XRez", "YRez", "MCount", "RB_Enable", "RGB_Ena"})
    v[name] = "0";
  v["RBTime"] = "1";
  return v;
}

class RegistryTest : public ProgramTest {
 protected:
  // Waits (bounded) until the key exists: the program makes it during start-up.
  RegKey WaitForKey(Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    RegKey k;
    while (!(k = session().RegQuery(kKey)).exists && Clock::now() < deadline) {
    }
    return k;
  }

  // "Настройка" from the tray, then "Закрыть" in the window, as a user would.
  void ShowAndClose() {
    PickTrayItem("Настройка");
    const auto shown = session().Probe({"wait-shown", kMainClass, kMainCaption, "10"});
    ASSERT_EQ(shown.status, 0) << shown.Text();
    ASSERT_EQ(Fields(shown.lines.back())[3], "1") << "the settings window is not showing";
    const auto click = session().Probe({"click", "Закрыть", kMainClass});
    ASSERT_EQ(click.status, 0) << click.Text();
    const auto gone = session().Probe({"wait-gone", kMainClass, kMainCaption, "10"});
    EXPECT_EQ(gone.status, 0) << "\"Закрыть\" left the window showing: " << gone.Text();
  }

  static void ExpectValues(const RegKey& key, const std::map<std::string, std::string>& want) {
    for (const auto& [name, data] : want) {
      auto it = key.values.find(name);
      if (it == key.values.end()) {
        ADD_FAILURE() << "value " << name << " was not written";
        continue;
      }
      EXPECT_EQ(it->second.type, "REG_SZ") << name;
      EXPECT_EQ(it->second.data, data) << name;
    }
  }
};

TEST_F(RegistryTest, FirstStartMakesTheEmptyKeyAndCloseWritesAll38Values) {
  ASSERT_FALSE(session().RegQuery(kKey).exists) << "the fresh prefix already has the key";
  ASSERT_NE(StartProgram(), nullptr);
  const RegKey made = WaitForKey(30s);
  ASSERT_TRUE(made.exists) << "the program did not create its key at start";
  EXPECT_TRUE(made.values.empty()) << "a load must not write values";

  ShowAndClose();
  const RegKey saved = session().RegQuery(kKey);
  const auto want = DefaultValues();
  EXPECT_EQ(saved.values.size(), want.size()) << "a save writes exactly the 38 values";
  ExpectValues(saved, want);
}

TEST_F(RegistryTest, StoredValuesLoadAndAreWrittenBackInTheirStoredForm) {
  // Text that the load converts: a flag of 2, a key code above 255 (low byte
  // kept), hexadecimal after "$", a negative offset, a real number rounded to
  // four places, text that is no number (default) and a value of no setting.
  std::string out;
  ASSERT_TRUE(session().RegSet(kKey,
                               {{{"sz", "MAP_Enable", "2"},
                                 {"sz", "mapKey", "300"},
                                 {"sz", "mapStat", "9"},
                                 {"sz", "RBTime", "$3"},
                                 {"sz", "RGB_Ena", "1"},
                                 {"sz", "XError", "-5"},
                                 {"sz", "XRez", "0.123456"},
                                 {"expand", "YRez", "2.5"},
                                 {"sz", "FFKey", "abc"},
                                 {"sz", "DEST_Enable", "yes"},
                                 {"sz", "Unrelated", "kept"}}},
                               &out))
      << out;
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_TRUE(WaitForKey(30s).exists);
  ShowAndClose();

  auto want = DefaultValues();
  want["MAP_Enable"] = "1";
  want["mapKey"] = "44";
  want["mapStat"] = "9";
  want["RBTime"] = "3";
  want["RGB_Ena"] = "1";
  want["XError"] = "-5";
  want["XRez"] = "0.1235";
  want["YRez"] = "2.5";
  want["FFKey"] = "0";
  want["DEST_Enable"] = "0";
  const RegKey saved = session().RegQuery(kKey);
  ExpectValues(saved, want);
  ASSERT_TRUE(saved.values.count("Unrelated")) << "a save removed a value it does not own";
  EXPECT_EQ(saved.values.at("Unrelated").data, "kept");
}

TEST_F(RegistryTest, RealNumbersFollowTheRegionalDecimalCommaAndLoadFromEitherSeparator) {
  // A calibration written under a decimal point ("2.5") still loads under a
  // decimal comma, without a box; the save writes commas.
  ASSERT_TRUE(session().UseRussianLocale()) << session().error();
  std::string out;
  ASSERT_TRUE(session().RegSet(kKey, {{{"sz", "XRez", "0,123456"}, {"sz", "YRez", "2.5"}, {"sz", "RBTime", "4"}}},
                               &out))
      << out;
  ASSERT_NE(StartProgram(), nullptr);

  ShowAndClose();
  const auto box = session().Probe({"find-window", "#32770", "-", "0"});
  EXPECT_NE(box.status, 0) << "a box came up: " << box.Text();
  const RegKey saved = session().RegQuery(kKey);
  auto want = DefaultValues();
  want["XRez"] = "0,1235";
  want["YRez"] = "2,5";
  want["RBTime"] = "4";
  ExpectValues(saved, want);
}

TEST_F(RegistryTest, DamagedValueShowsTheErrorBoxAndTheProgramRunsOn) {
  std::string out;
  ASSERT_TRUE(session().RegSet(kKey, {{{"dword", "RBTime", "3"}}}, &out)) << out;
  sim().Attach();
  Child* program = StartProgram();
  ASSERT_NE(program, nullptr);

  DismissErrorBox("Invalid data type for 'RBTime'");
  if (HasFatalFailure()) return;

  // Still running, and still serving the adapter.
  EXPECT_TRUE(program->Running());
  EXPECT_TRUE(NextOf(sim::Event::Kind::kOpen, 20s)) << "the adapter was never opened";
  EXPECT_TRUE(NextWrite(StatusWrite(), 6s)) << "no status poll after the error box";
  EXPECT_TRUE(NextWrite(StatusWrite(), 6s)) << "the status poll stopped";
  EXPECT_TRUE(program->Running());
}

}  // namespace
}  // namespace zx::e2e
