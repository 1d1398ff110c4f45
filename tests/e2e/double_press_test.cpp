// A button's second binding and program bindings in the real program: a
// double press of "Track >" injects its double binding and not its single
// one; a single press under a double binding injects the single one once the
// double-press time has passed, not before; a button bound to a program
// starts it once and then brings its window to the front without a second
// process; a binding to a program that is not there shows the balloon and
// one log line, and no box.
#include <filesystem>

#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const Bytes kModeCdCh = {0x0F, 0x0F, 0xFA, 0x01, 0x05, 0x05, 0x04, 0x00};    // FA 01
const Bytes kModeCdDisc = {0x0F, 0x0F, 0xFA, 0x02, 0x05, 0x04, 0x04, 0x00};  // FA 02
const Bytes kTrackNext = {0xA1, 0x40, 0x94};
const Bytes kSeekForward = {0xA1, 0x40, 0x98};
constexpr auto kDoubleTime = 400ms;

struct Key {
  bool down;
  unsigned vk;
  size_t line;
};

class DoublePressTest : public ProgramTest {
 protected:
  // Seeds `values`, starts the program and watches its input.
  void Start(const std::vector<std::array<std::string, 3>>& values) {
    watch_ = StartWatchingInput(values);
    ASSERT_NE(watch_, nullptr);
  }
  void TearDown() override {
    watch_.reset();
    ProgramTest::TearDown();
  }

  std::vector<Key> Keys(size_t from) const {
    std::vector<Key> out;
    const auto lines = watch_->Lines();
    for (size_t i = from; i < lines.size(); ++i) {
      const auto f = Fields(lines[i]);
      if (f.size() >= 7 && f[0] == "key" && f[4] == "1")
        out.push_back({f[1] == "down", static_cast<unsigned>(std::stoul(f[2])), i});
    }
    return out;
  }
  std::string Describe(const std::vector<Key>& keys) const {
    std::string s;
    for (const Key& k : keys) s += std::string(" ") + (k.down ? "down " : "up ") + std::to_string(k.vk);
    return s.empty() ? " (none)" : s;
  }
  std::vector<Key> WaitKeys(size_t from, size_t n, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      const size_t next = watch_->Lines().size();
      std::vector<Key> keys = Keys(from);
      if (keys.size() >= n) return keys;
      if (!watch_->WaitLine([](const std::string& l) { return l.rfind("key", 0) == 0; },
                            std::chrono::duration_cast<Ms>(deadline - Clock::now()), next))
        return Keys(from);
    }
  }
  // A version report that changes the mode, and its request back: every
  // frame before it has been handled.
  void Sync(std::uint8_t mode, const Bytes& request) {
    sim().SendFrame({0xAF, 0x01, 0x05, mode});
    auto e = sim().WaitFor([&](const sim::Event& ev) { return IsWrite(ev, request); }, 10s);
    ASSERT_TRUE(e) << "no mode request after a version report with mode " << int{mode};
  }

  std::unique_ptr<Child> watch_;
};

TEST_F(DoublePressTest, DoublePressInjectsTheDoubleOnlyAndASinglePressWaitsTheTime) {
  Start({{"sz", "FF_Enable", "1"}, {"sz", "FFKey", "39"}, {"sz", "FFStat", "0"},  // Right
         {"sz", "FF_Enable2", "1"}, {"sz", "FFKey2", "118"}, {"sz", "FFStat2", "0"},  // F7
         {"sz", "DoubleTime", "400"}});
  if (HasFatalFailure()) return;
  Sync('C', kModeCdCh);
  size_t from = watch_->Lines().size();
  sim().SendFrame(kTrackNext);
  sim().SendFrame(kTrackNext);
  auto keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << Describe(keys);
  EXPECT_TRUE(keys[0].down && keys[0].vk == 118 && !keys[1].down && keys[1].vk == 118) << Describe(keys);

  // One press more: its single binding, after the time. A single of the
  // double before it would come first.
  from = watch_->Lines().size();
  const auto sent = Clock::now();
  sim().SendFrame(kTrackNext);
  keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << Describe(keys);
  EXPECT_TRUE(keys[0].down && keys[0].vk == 39 && !keys[1].down && keys[1].vk == 39) << Describe(keys);
  const auto waited = std::chrono::duration_cast<Ms>(watch_->LineTime(keys[0].line) - sent);
  EXPECT_GE(waited, kDoubleTime - 50ms) << "the single came before the double-press time";
  EXPECT_LT(waited, 5s);
  Sync('b', kModeCdDisc);
  EXPECT_EQ(Keys(from).size(), 2u) << Describe(Keys(from));
}

class ProgramBindingTest : public DoublePressTest {
 protected:
  // The probe copied under a name and a folder with blanks in them.
  std::string ProbeProgram() {
    const auto folder = session().prefix() / "drive_c" / "Probe Program";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(session().build().probe, folder / "probe program.exe",
                               std::filesystem::copy_options::overwrite_existing);
    return "\"C:\\Probe Program\\probe program.exe\" program-window \"Zx Probe Program\"";
  }
  std::string Log() {
    std::string text;
    for (const auto& line : session().SupportLog()) text += line + "\n";
    return text;
  }
  // The probe program's windows: count, processes, minimised, in front.
  std::array<int, 4> State() {
    const auto r = session().Probe({"window-state", "ZxProbeProgram", "Zx Probe Program"});
    for (const auto& line : r.lines) {
      const auto f = Fields(line);
      if (f.size() >= 5 && f[0] == "state")
        return {std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4])};
    }
    return {-1, -1, -1, -1};
  }
  // Waits, a probe run at a time, until the state is `want` (-1: any).
  bool WaitState(std::array<int, 4> want, Ms timeout, std::array<int, 4>* last) {
    const auto deadline = Clock::now() + timeout;
    const auto matches = [&](const std::array<int, 4>& s) {
      for (size_t i = 0; i < s.size(); ++i)
        if (want[i] != -1 && s[i] != want[i]) return false;
      return true;
    };
    while (!matches(*last = State())) {
      if (Clock::now() > deadline) return false;
    }
    return true;
  }
};

TEST_F(ProgramBindingTest, StartsTheProgramOnceThenBringsItsWindowToTheFront) {
  Start({{"sz", "FS_Enable", "1"}, {"sz", "FSKey", "39"}, {"sz", "FSRun", ProbeProgram()}});
  if (HasFatalFailure()) return;
  Sync('C', kModeCdCh);
  const size_t from = watch_->Lines().size();
  sim().SendFrame(kSeekForward);
  // Whether a program started comes up in front is its own business.
  std::array<int, 4> state{};
  ASSERT_TRUE(WaitState({1, 1, 0, -1}, 30s, &state))
      << "windows, processes, minimised, in front: " << state[0] << state[1] << state[2] << state[3] << "\n"
      << Log();

  const auto minimise = session().Probe({"show-window", "ZxProbeProgram", "Zx Probe Program", "6"});
  ASSERT_EQ(minimise.status, 0) << minimise.Text();
  ASSERT_TRUE(WaitState({1, 1, 1, 0}, 10s, &state)) << state[0] << state[1] << state[2] << state[3];
  sim().SendFrame(kSeekForward);
  EXPECT_TRUE(WaitState({1, 1, 0, 1}, 10s, &state))
      << "restored and in front, no second process: " << state[0] << state[1] << state[2] << state[3];
  Sync('b', kModeCdDisc);
  EXPECT_EQ(State()[1], 1) << "a second process";
  EXPECT_EQ(Describe(Keys(from)), " (none)") << "the program takes the keystroke's place";
  session().Probe({"close-window", "ZxProbeProgram", "Zx Probe Program"});
}

TEST_F(ProgramBindingTest, MissingProgramGivesTheBalloonAndOneLogLineAndNoBox) {
  Start({{"sz", "FS_Enable", "1"}, {"sz", "FSRun", "\"C:\\Nowhere\\missing program.exe\" -x"}});
  if (HasFatalFailure()) return;
  Sync('C', kModeCdCh);
  sim().SendFrame(kSeekForward);
  ASSERT_TRUE(session().WaitSupportLog("missing program.exe", 10s)) << "no line in the support log";
  bool balloon = false;
  std::string tips;
  for (const auto deadline = Clock::now() + 10s; !balloon && Clock::now() < deadline;) {
    const auto r = session().Probe({"tray-tips"});
    tips = r.Text();
    balloon = tips.find("C:\\Nowhere\\missing program.exe") != std::string::npos;
  }
  EXPECT_TRUE(balloon) << "no balloon naming the program: " << tips;
  sim().SendFrame(kSeekForward);
  Sync('b', kModeCdDisc);
  int lines = 0;
  for (const auto& line : session().SupportLog()) lines += line.find("missing program.exe") != std::string::npos;
  EXPECT_EQ(lines, 1) << "one line per binding and run";
  const auto box = session().Probe({"find-window", "#32770", "-"});
  EXPECT_NE(box.status, 0) << "a box: " << box.Text();
}

// Both bindings of "Track >" made by touch alone: the picker's "Программа"
// offers the probe program, whose window is open, and "Двойное нажатие"
// then takes "Next"; "Закрыть" stores them under their names, and the head
// unit's button brings the program's window up on a single press and presses
// Next on a double one.
TEST_F(ProgramBindingTest, ProgramAndDoubleBindingMadeByTouchAloneAreStoredAndInForce) {
  ProbeProgram();  // the probe under a name with blanks, as the program to pick
  Start({{"sz", "FF_Enable", "1"}, {"sz", "FFKey", "39"}});
  if (HasFatalFailure()) return;
  auto window = session().Start(session().prefix() / "drive_c" / "Probe Program" / "probe program.exe",
                                {"program-window", "Zx Probe Program"});
  ASSERT_NE(window, nullptr);
  std::array<int, 4> state{};
  ASSERT_TRUE(WaitState({1, 1, 0, -1}, 30s, &state)) << state[0] << state[1];
  const auto probe = [&](const std::vector<std::string>& args) {
    const auto r = session().Probe(args);
    EXPECT_EQ(r.status, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.Text();
  };
  PickTrayItem("Настройка");
  probe({"find-window", "TForm1", "Настройка Zarvex interface", "10"});
  probe({"tabs", "TForm1", "3"});  // "Назначение кнопок CD"
  probe({"click", "Выбрать…"});     // the first row's: "Track >"
  probe({"click", "Программа"});
  probe({"click", "probe program"});
  probe({"click", "Двойное нажатие"});
  probe({"click", "Клавиша"});
  probe({"click", "Next"});
  probe({"click", "OK"});
  probe({"click", "Закрыть"});
  std::string run = "(none)", key2 = "(none)";
  for (int i = 0; i < 50 && key2 != "176"; ++i) {
    const RegKey key = session().RegQuery("Software\\Velmora\\Zarvex Adapter");
    const auto at = [&](const char* name) {
      const auto it = key.values.find(name);
      return it == key.values.end() ? std::string("(none)") : it->second.data;
    };
    run = at("FFRun");
    key2 = at("FFKey2");
  }
  EXPECT_EQ(run, "\"C:\\Probe Program\\probe program.exe\"");
  EXPECT_EQ(key2, "176");

  // The binding is in force at once: a single press brings the minimised
  // window back (the program picked while it ran, so without its arguments).
  const auto minimise = session().Probe({"show-window", "ZxProbeProgram", "Zx Probe Program", "6"});
  ASSERT_EQ(minimise.status, 0) << minimise.Text();
  ASSERT_TRUE(WaitState({1, 1, 1, 0}, 10s, &state)) << state[0] << state[1] << state[2] << state[3];
  Sync('C', kModeCdCh);
  const size_t from = watch_->Lines().size();
  sim().SendFrame(kTrackNext);
  EXPECT_TRUE(WaitState({1, 1, 0, 1}, 10s, &state))
      << "not brought up: " << state[0] << state[1] << state[2] << state[3] << "\n" << Log();
  sim().SendFrame(kTrackNext);
  sim().SendFrame(kTrackNext);
  const auto keys = WaitKeys(from, 2, 10s);
  ASSERT_EQ(keys.size(), 2u) << Describe(keys);
  EXPECT_TRUE(keys[0].down && keys[0].vk == 0xB0 && !keys[1].down && keys[1].vk == 0xB0) << Describe(keys);
  session().Probe({"close-window", "ZxProbeProgram", "Zx Probe Program"});
}

}  // namespace
}  // namespace zx::e2e
