// The program's backbone under Wine with the virtual adapter: it finds, opens
// and configures the adapter, polls its status every two seconds while it is
// open and never while it is not, starts over after a bad frame or an unplug,
// stays a single instance, and ends from its tray menu.
#include <algorithm>
#include <numeric>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

class SpineTest : public ProgramTest {
 protected:
  // Times of the next `n` status writes; fails on any other write meanwhile.
  std::vector<Clock::time_point> StatusWrites(int n) {
    std::vector<Clock::time_point> at;
    while (static_cast<int>(at.size()) < n) {
      auto e = NextOf(Kind::kWrite, 5s);
      if (!e) {
        ADD_FAILURE() << "status write " << at.size() + 1 << " of " << n << " did not come";
        break;
      }
      EXPECT_EQ(Hex(e->bytes), Hex(StatusWrite())) << "an open, silent adapter gets status requests only";
      at.push_back(e->at);
    }
    return at;
  }
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One program start walks the adapter through its whole life, because each
// step starts from the state the previous one left.
TEST_F(SpineTest, AdapterLifecycleOpenPollUnplugReplugBadChecksum) {
  ASSERT_NE(StartProgram(), nullptr);

  // With no adapter attached the simulator sees nothing the program could do
  // wrong (no open, and so no write, can reach it): that the program keeps
  // still meanwhile is the unit tests' (the link's looks at an empty list,
  // the status poll while closed).
  sim().Attach();
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 10s), "");

  // About every 2 s while open: the intervals between five status writes.
  auto at = StatusWrites(5);
  ASSERT_EQ(at.size(), 5u);
  std::vector<double> gaps;
  for (size_t i = 1; i < at.size(); ++i) gaps.push_back(Seconds(at[i] - at[i - 1]));
  // The period itself is the unit tests' (Timer1's 2000 ms). Here a loaded
  // two-core machine may hold one tick back by a second or more, and the
  // next one then comes early: a gap is neither a second poll within the
  // period (under 0.5 s) nor a poll left out (4 s), and the mean is 2 s.
  const double mean = std::accumulate(gaps.begin(), gaps.end(), 0.0) / gaps.size();
  EXPECT_NEAR(mean, 2.0, 0.5) << "mean interval of the status poll";
  for (double g : gaps) {
    EXPECT_GT(g, 0.5) << "one interval of the status poll";
    EXPECT_LT(g, 4.0) << "one interval of the status poll";
  }

  // Unplugged: the program lets go of the adapter (and then, as above, can
  // ask nothing of it that the simulator would see).
  sim().Detach();
  ASSERT_TRUE(NextOf(Kind::kClose, 5s)) << "the lost adapter was not closed";

  // Plugged in again: opened and configured anew, and the poll resumes.
  sim().Attach();
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 10s), "") << "after the replug";
  EXPECT_TRUE(NextWrite(StatusWrite(), 5s)) << "no status request after the replug";

  // A bad checksum: the frame is dropped (no answer to it), the adapter is
  // closed and opened again with the full configuration.
  sim().SendBadChecksum({0xAF, 0x01, 0x05, 0x43});
  auto close = sim().WaitFor(
      [](const sim::Event& e) {
        return e.kind == Kind::kClose || (e.kind == Kind::kWrite && e.payload.size() > 0 &&
                                          e.payload[0] == 0xFA);
      },
      5s);
  ASSERT_TRUE(close) << "no close after a bad checksum";
  EXPECT_EQ(close->kind, Kind::kClose) << "the damaged version report was acted on";
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 10s), "") << "after the bad checksum";
  EXPECT_TRUE(NextWrite(StatusWrite(), 5s)) << "no status request after the reopen";
}

TEST_F(SpineTest, SecondCopyEndsByItselfWhileTheFirstKeepsPolling) {
  sim().Attach();
  ASSERT_NE(StartProgram(), nullptr);
  ASSERT_EQ(ExpectOpenAndConfigure(sim(), 20s), "");
  ASSERT_TRUE(NextWrite(StatusWrite(), 5s));

  // The second copy has the driver double beside it, as an installed copy
  // has the driver: it must never load it, let alone open the adapter.
  // The probe starts it and watches the tray meanwhile: no second icon may
  // come up, not even for a moment.
  const std::size_t events_before = sim().Events().size();
  std::string exe = "Z:" + (session().run_dir() / "zarvex.exe").string();
  std::replace(exe.begin(), exe.end(), '/', '\\');
  const auto watch = session().Probe({"tray-watch", exe, "25"});
  EXPECT_EQ(watch.status, 0) << "the second copy is still running: " << watch.Text();
  std::vector<std::string> start, seen;
  for (const auto& line : watch.lines) {
    const auto f = Fields(line);
    if (f.size() == 2 && f[0] == "start") start = f;
    if (f.size() == 3 && f[0] == "seen") seen = f;
  }
  ASSERT_FALSE(start.empty() || seen.empty()) << watch.Text();
  EXPECT_EQ(start[1], "1") << watch.Text();
  EXPECT_EQ(seen[1], "1") << "a second icon came up: " << watch.Text();
  const auto events = sim().Events();
  for (std::size_t i = events_before; i < events.size(); ++i) {
    EXPECT_NE(events[i].kind, Kind::kConnected) << "the second copy loaded the driver";
    EXPECT_NE(events[i].kind, Kind::kOpen) << "the adapter was opened again";
  }
  // One icon in the tray afterwards: the first copy's.
  const auto icons = session().Probe({"tray-icons", "5"});
  int count = 0;
  for (const auto& line : icons.lines) count += line.rfind("icon", 0) == 0 ? 1 : 0;
  EXPECT_EQ(count, 1) << icons.Text();

  // The first copy goes on unchanged: adapter held, polls every 2 s.
  auto writes = StatusWrites(3);
  EXPECT_EQ(writes.size(), 3u);
  for (const auto& e : sim().Events())
    EXPECT_NE(e.kind, Kind::kClose) << "the first copy lost the adapter";

  // Nothing of the second copy is left on the screen, and the first copy
  // shows its settings window, as the user who started the program again wanted.
  const auto r = session().Probe({"list-windows"});
  for (const auto& line : r.lines) {
    const auto f = Fields(line);
    if (f.size() >= 7 && f[0] == "window" && f[3] == "1") {
      EXPECT_NE(f[5], "#32770") << "a message box is showing: " << line;
    }
  }
  const auto shown = session().Probe({"wait-shown", "TForm1", "Настройка Zarvex interface", "10"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  EXPECT_EQ(Fields(shown.lines.back())[3], "1") << "the running copy's window did not come up: " << shown.Text();
  int main_windows = 0;
  for (const auto& line : session().Probe({"list-windows"}).lines) {
    const auto f = Fields(line);
    if (f.size() >= 7 && f[0] == "window" && f[5] == "TForm1") ++main_windows;
  }
  EXPECT_EQ(main_windows, 1) << "a second main window is left";
}

// Without the adapter's driver installed the program runs as if no adapter
// were attached: no message at all, the tray menu works, "Выход" ends it.
TEST_F(SpineTest, WithoutTheDriverItRunsQuietlyInTheTray) {
  Child* program = StartProgramWithoutDriver();
  ASSERT_NE(program, nullptr);
  PickTrayItem("Настройка");
  const auto shown = session().Probe({"wait-shown", "TForm1", "Настройка Zarvex interface", "20"});
  ASSERT_EQ(shown.status, 0) << shown.Text();
  EXPECT_EQ(Fields(shown.lines.back())[3], "1") << "the settings window did not come up";
  for (const auto& line : session().Probe({"list-windows"}).lines) {
    const auto f = Fields(line);
    if (f.size() >= 7 && f[0] == "window" && f[3] == "1") {
      EXPECT_NE(f[5], "#32770") << "a message box: " << line;
    }
  }
  PickTrayItem("Выход");
  EXPECT_TRUE(program->WaitExit(5s)) << "zarvex.exe still runs 5 s after \"Выход\"";
}

// "Выход" ends the program at once, whether or not the link thread is
// blocked waiting for bytes from an open, silent adapter.
class ExitTest : public ProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitTest, TrayExitEndsTheProgram) {
  const bool attached = GetParam();
  if (attached) sim().Attach();
  Child* program = StartProgram();
  ASSERT_NE(program, nullptr);
  if (attached) {
    ASSERT_EQ(ExpectOpenAndConfigure(sim(), 20s), "");
    ASSERT_TRUE(NextWrite(StatusWrite(), 5s));
  }
  PickTrayItem("Выход");
  auto status = program->WaitExit(5s);
  EXPECT_TRUE(status) << "zarvex.exe still runs 5 s after \"Выход\"";
  // The program let go of the adapter itself, before its process went.
  if (attached) EXPECT_TRUE(NextOf(Kind::kClose, 5s)) << "the program ended without FT_Close";
  EXPECT_TRUE(NextOf(Kind::kDisconnected, 5s)) << "the driver double stayed connected";
}

INSTANTIATE_TEST_SUITE_P(Adapter, ExitTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Open" : "Absent"; });

}  // namespace
}  // namespace zx::e2e
