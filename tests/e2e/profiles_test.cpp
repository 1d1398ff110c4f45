// Profiles with the real program: two programs of their own, each with a
// window, and "Track >" pressing F7 while the first is in front (its profile)
// and F8 while the second is (the default); the profile made by clicks alone in
// the settings window, stored, and in force after a restart.
#include <filesystem>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";
constexpr const char* kMainClass = "TForm1";
constexpr unsigned kF7 = 0x76, kF8 = 0x77;

class ProfilesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (HasFatalFailure()) return;
    // "Track >" presses F8 for every program without a profile.
    ASSERT_TRUE(session().RegSet(kKey, {{{"sz", "FF_Enable", "1"}, {"sz", "FFKey", "119"}, {"sz", "FFStat", "0"}}}));
    // The probe under two file names: two programs, each with a window.
    for (const char* name : {"probe-a", "probe-b"}) {
      const std::filesystem::path exe = session().run_dir() / (std::string(name) + ".exe");
      std::filesystem::copy_file(session().build().probe, exe, std::filesystem::copy_options::overwrite_existing);
      windows_.push_back(session().Start(exe, {"window", std::string("Window of ") + name}));
      ASSERT_NE(windows_.back(), nullptr);
      ASSERT_TRUE(windows_.back()->WaitLine([](const std::string& l) { return l.rfind("ready", 0) == 0; }, 30s))
          << name << " showed no window";
    }
    sim().Attach();
  }
  void TearDown() override {
    watch_.reset();
    windows_.clear();
    ProgramTest::TearDown();
  }

  void StartAndWatch() {
    ASSERT_NE(StartProgram(), nullptr);
    ASSERT_EQ(ExpectOpenAndConfigure(sim(), 30s), "");
    watch_ = session().WatchInput();
    ASSERT_NE(watch_, nullptr) << "watch-input did not get ready";
  }

  // Brings `name`'s window to the front, presses "Track >" and gives the
  // key that went down.
  unsigned TrackWith(const std::string& name) {
    const auto front = session().Probe({"activate", "ZxProbeWindow", "Window of " + name});
    EXPECT_EQ(front.status, 0) << front.Text();
    const size_t from = watch_->Lines().size();
    sim().SendFrame({0xA1, 0x40, 0x94});
    const auto line = watch_->WaitLine([](const std::string& l) { return l.rfind("key\tdown", 0) == 0; }, 10s, from);
    if (!line) return 0;
    return static_cast<unsigned>(std::stoul(Fields(watch_->Lines()[*line])[2]));
  }

  std::vector<std::unique_ptr<Child>> windows_;
  std::unique_ptr<Child> watch_;
};

TEST_F(ProfilesTest, TheProgramInFrontChoosesItsProfileAndTheOthersGetTheDefault) {
  ASSERT_TRUE(session().RegSet(kKey + "\\Profiles\\Probe A", {{{"sz", "Programs", "PROBE-A.EXE"},
                                                                {"sz", "FF_Enable", "1"},
                                                                {"sz", "FFKey", "118"},
                                                                {"sz", "FFStat", "0"}}}));
  StartAndWatch();
  if (HasFatalFailure()) return;
  EXPECT_EQ(TrackWith("probe-a"), kF7);
  EXPECT_EQ(TrackWith("probe-b"), kF8);
  EXPECT_EQ(TrackWith("probe-a"), kF7);
  EXPECT_TRUE(session().WaitSupportLog("buttons: profile \"Probe A\" (probe-a.exe in front)", 5s));
  EXPECT_TRUE(session().WaitSupportLog("buttons: default profile (probe-b.exe in front)", 5s));
}

TEST_F(ProfilesTest, AProfileMadeByClicksAloneIsStoredAndInForceAfterARestart) {
  StartAndWatch();
  if (HasFatalFailure()) return;
  PickTrayItem("Настройка");
  ASSERT_EQ(session().Probe({"find-window", kMainClass, "-", "10"}).status, 0);
  session().Probe({"tabs", kMainClass, "3"});  // "Назначение кнопок CD"
  const auto click = [&](const std::string& caption) {
    const auto r = session().Probe({"click", caption, kMainClass});
    EXPECT_EQ(r.status, 0) << caption << ": " << r.Text();
  };
  click("Добавить");
  // The windows open now, by their programs' names: the first probe's.
  click("probe-a.exe \u2014 Window of probe-a");
  click("Выбрать\u2026");  // the first row's: "Track >"
  click("F7");
  click("OK");
  click("Закрыть");

  RegKey stored;
  for (int i = 0; i < 50 && stored.values.count("FFKey") == 0; ++i) stored = session().RegQuery(kKey + "\\Profiles\\probe-a");
  ASSERT_EQ(stored.values.count("FFKey"), 1u) << "no profile stored";
  EXPECT_EQ(stored.values["FFKey"].data, "118");
  EXPECT_EQ(stored.values["Programs"].data, "probe-a.exe");
  EXPECT_EQ(session().RegQuery(kKey).values["FFKey"].data, "119") << "the default keeps F8";
  EXPECT_EQ(TrackWith("probe-a"), kF7);

  PickTrayItem("Выход");
  ASSERT_TRUE(LastProgram()->WaitExit(10s));
  watch_.reset();
  StartAndWatch();
  if (HasFatalFailure()) return;
  EXPECT_EQ(TrackWith("probe-a"), kF7) << "after the restart";
  EXPECT_EQ(TrackWith("probe-b"), kF8) << "after the restart";
}

// A profile's row bound to a program by taps: the picker's "Программа" offers
// the second probe, whose window is open, and the choice goes to the profile's
// key, not beside the record.
TEST_F(ProfilesTest, AProfileRowBoundToAProgramByTapsIsStoredInTheProfile) {
  StartAndWatch();
  if (HasFatalFailure()) return;
  PickTrayItem("Настройка");
  ASSERT_EQ(session().Probe({"find-window", kMainClass, "-", "10"}).status, 0);
  session().Probe({"tabs", kMainClass, "3"});  // "Назначение кнопок CD"
  for (const std::string caption : {"Добавить", "probe-a.exe \u2014 Window of probe-a", "Выбрать\u2026", "Программа",
                                    "probe-b", "OK", "Закрыть"}) {
    const auto r = session().Probe({"click", caption, kMainClass});
    EXPECT_EQ(r.status, 0) << caption << ": " << r.Text();
  }

  RegKey stored;
  for (int i = 0; i < 50 && stored.values.count("FFRun") == 0; ++i) stored = session().RegQuery(kKey + "\\Profiles\\probe-a");
  ASSERT_EQ(stored.values.count("FFRun"), 1u) << "no program stored in the profile";
  const std::string run = stored.values["FFRun"].data;
  EXPECT_NE(run.find("probe-b.exe"), std::string::npos) << run;
  EXPECT_EQ(session().RegQuery(kKey).values.count("FFRun"), 0u) << "the default keeps its keystroke";
  EXPECT_EQ(TrackWith("probe-b"), kF8) << "the default's F8 for the program without a profile";
}

}  // namespace
}  // namespace zx::e2e
