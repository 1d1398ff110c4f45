// Touches from the head unit as the real program turns them into pointer
// input, watched from another process through a low-level mouse hook: left
// button events at the mapped positions, in order and flagged as injected, the
// right click of a held touch, and the calibration screen opened from the
// touch tab, seen on screen, taking two points and storing the mapping. On two
// monitors the second one gets the screen and the touches, and Escape puts the
// screen away.
#include "tests/e2e/program_test.h"

namespace zx::e2e {
namespace {

using Kind = sim::Event::Kind;

const std::string kKey = "Software\\Velmora\\Zarvex Adapter";
const std::string kMainClass = "TForm1";
const std::string kMainCaption = "Настройка Zarvex interface";
const std::string kScreenClass = "TForm4";
const std::string kScreenCaption = "Юстировка дисплея";
const Bytes kBeep1 = {0x0F, 0x0F, 0xF0, 0x01, 0x05, 0x0F, 0x04, 0x00};
const Bytes kModeCdCh = {0x0F, 0x0F, 0xFA, 0x01, 0x05, 0x05, 0x04, 0x00};
const Bytes kModeCdDisc = {0x0F, 0x0F, 0xFA, 0x02, 0x05, 0x04, 0x04, 0x00};

// The mapping of an 800 x 480 panel calibrated on its two crosses, as stored.
const std::vector<std::array<std::string, 3>> kCalibrated = {
    {"sz", "XRez", "3.33333333333333"}, {"sz", "YRez", "1.9"}, {"sz", "XError", "17"}, {"sz", "YError", "-12"}};

struct Button {
  std::string kind;  // ldown, lup, rdown, rup
  int x, y;
  bool injected;
};

std::string Describe(const std::vector<Button>& events) {
  std::string s;
  for (const auto& b : events)
    s += " " + b.kind + "@" + std::to_string(b.x) + "," + std::to_string(b.y) + (b.injected ? "" : "(not injected)");
  return s.empty() ? " (none)" : s;
}

class PointerTest : public ProgramTest {
 protected:
  Session::Options SessionOptions() const override {
    Session::Options o = Session::Options::CarScreen();
    o.two_monitors = two_monitors_;
    return o;
  }

  void Start(const std::vector<std::array<std::string, 3>>& values) {
    watch_ = StartWatchingInput(values);
    ASSERT_NE(watch_, nullptr);
  }

  void TearDown() override {
    watch_.reset();
    ProgramTest::TearDown();
  }

  // Button events (moves left out) since line `from`.
  std::vector<Button> Buttons(size_t from) const {
    std::vector<Button> out;
    const auto lines = watch_->Lines();
    for (size_t i = from; i < lines.size(); ++i) {
      const auto f = Fields(lines[i]);
      if (f.size() < 7 || f[0] != "mouse" || f[1] == "move" || f[1] == "other") continue;
      out.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), f[4] == "1"});
    }
    return out;
  }
  std::vector<Button> WaitButtons(size_t from, size_t n, Ms timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // Counted before the events are read, so a line that comes in between is waited for no longer.
      const size_t next = watch_->Lines().size();
      std::vector<Button> b = Buttons(from);
      if (b.size() >= n ||
          !watch_->WaitLine([](const std::string& l) { return l.rfind("mouse", 0) == 0; },
                            std::chrono::duration_cast<Ms>(deadline - Clock::now()), next))
        return b;
    }
  }
  void ExpectButtons(const std::vector<Button>& got, const std::vector<Button>& want) {
    ASSERT_EQ(got.size(), want.size()) << "button events:" << Describe(got);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind) << "event " << i << ":" << Describe(got);
      EXPECT_EQ(got[i].x, want[i].x) << "event " << i << ":" << Describe(got);
      EXPECT_EQ(got[i].y, want[i].y) << "event " << i << ":" << Describe(got);
      EXPECT_TRUE(got[i].injected) << "event " << i << ":" << Describe(got);
    }
  }

  // Frames are handled in order: once the answer to a version report is
  // written, everything sent before it has been handled in full.
  void Sync() {
    mode_cd_ch_ = !mode_cd_ch_;
    sim().SendFrame({0xAF, 0x01, 0x05, static_cast<std::uint8_t>(mode_cd_ch_ ? 'C' : 'b')});
    ASSERT_TRUE(NextWrite(mode_cd_ch_ ? kModeCdCh : kModeCdDisc, 10s)) << "no answer to a version report";
  }

  // A whole touch at one point: its report, its beep, its release.
  void Tap(std::uint8_t x, std::uint8_t y) {
    sim().SendFrame({0xA0, x, y});
    ASSERT_TRUE(NextWrite(kBeep1, 10s)) << "no beep for the touch at " << int{x} << "," << int{y};
    sim().SendFrame({0xA0, 0x00, 0x00});
  }

  // "Настройка" from the tray, the touch tab, and its "OK".
  void OpenCalibrationScreen() {
    PickTrayItem("Настройка");
    const auto shown = session().Probe({"wait-shown", kMainClass, kMainCaption, "10"});
    ASSERT_EQ(shown.status, 0) << shown.Text();
    const auto tab = session().Probe({"select-tab", "1", kMainClass});
    ASSERT_EQ(tab.status, 0) << tab.Text();
    const auto click = session().Probe({"click", "OK", kMainClass});
    ASSERT_EQ(click.status, 0) << click.Text();
  }

  // The screen's window line once it shows: its rectangle as "l,t,r,b".
  std::string ScreenRect() {
    const auto r = session().Probe({"wait-shown", kScreenClass, kScreenCaption, "10"});
    if (r.status != 0 || r.lines.empty()) return "not found: " + r.Text();
    const auto f = Fields(r.lines.back());
    if (f.size() < 5 || f[3] != "1") return "not showing: " + r.Text();
    return f[4];
  }

  std::string Pixel(int x, int y) {
    const auto r = session().Probe({"pixels", std::to_string(x), std::to_string(y)});
    return r.lines.empty() ? "?" : Fields(r.lines.back()).back();
  }
  bool WaitPixel(int x, int y, const std::string& color) {
    return session().Probe({"wait-pixel", std::to_string(x), std::to_string(y), color, "10"}).status == 0;
  }

  bool two_monitors_ = false;
  bool mode_cd_ch_ = false;
  std::unique_ptr<Child> watch_;
};

TEST_F(PointerTest, TouchesPressMoveAndReleaseTheLeftButtonWhereTheyAreMapped) {
  auto values = kCalibrated;
  values.push_back({"sz", "RB_Enable", "0"});
  ASSERT_NO_FATAL_FAILURE(Start(values));
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA0, 128, 128});  // (410, 253)
  sim().SendFrame({0xA0, 200, 125});  // (650, 259)
  sim().SendFrame({0xA0, 0, 0});
  ExpectButtons(WaitButtons(from, 2, 10s), {{"ldown", 410, 253, true}, {"lup", 650, 259, true}});
  ASSERT_TRUE(NextWrite(kBeep1, 5s)) << "no beep for the press";
}

TEST_F(PointerTest, TouchHeldStillGivesARightClickAndItsReleaseNoLeftUp) {
  auto values = kCalibrated;
  values.push_back({"sz", "RB_Enable", "1"});
  values.push_back({"sz", "RBTime", "1"});
  ASSERT_NO_FATAL_FAILURE(Start(values));
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA0, 128, 128});
  sim().SendFrame({0xA0, 129, 128});  // 3 pixels on: still, the hold period starts
  const auto held = WaitButtons(from, 4, 10s);
  ExpectButtons(held, {{"ldown", 410, 253, true}, {"lup", 413, 253, true}, {"rdown", 413, 253, true},
                       {"rup", 413, 253, true}});
  const auto beep2 = sim().WaitFor(
      [](const sim::Event& e) { return e.kind == Kind::kWrite && e.payload == Bytes{0xF0, 0x02}; }, 5s);
  ASSERT_TRUE(beep2) << "no beep code 2 for the right click";

  sim().SendFrame({0xA0, 0, 0});
  Sync();
  EXPECT_EQ(Buttons(from).size(), 4u) << "the release after the right click:" << Describe(Buttons(from));
}

// A program that ends with the finger still down lets go of the button: the
// next program would otherwise see every move as a drag.
TEST_F(PointerTest, ExitDuringATouchReleasesTheLeftButtonBeforeTheProgramEnds) {
  auto values = kCalibrated;
  values.push_back({"sz", "RB_Enable", "0"});
  ASSERT_NO_FATAL_FAILURE(Start(values));
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA0, 128, 128});
  ExpectButtons(WaitButtons(from, 1, 10s), {{"ldown", 410, 253, true}});
  // As the installer ends a running copy: WM_CLOSE to the main window, so no
  // click of the test's own comes between.
  const auto closed = session().Probe({"close-window", kMainClass, kMainCaption});
  ASSERT_EQ(closed.status, 0) << closed.Text();
  ASSERT_TRUE(LastProgram()->WaitExit(10s)) << "zarvex.exe still runs 10 s after WM_CLOSE";
  ExpectButtons(WaitButtons(from, 2, 5s), {{"ldown", 410, 253, true}, {"lup", 410, 253, true}});
}

// Never calibrated: the panel spans the whole monitor, so a touch at the
// panel's centre lands near the screen's centre and "OK" can be reached.
TEST_F(PointerTest, UncalibratedTouchAtThePanelsCentreLandsNearTheScreensCentre) {
  ASSERT_NO_FATAL_FAILURE(Start({{"sz", "RB_Enable", "0"}}));
  const size_t from = watch_->Lines().size();
  sim().SendFrame({0xA0, 128, 128});
  const auto got = WaitButtons(from, 1, 10s);
  ASSERT_EQ(got.size(), 1u) << Describe(got);
  EXPECT_EQ(got[0].kind, "ldown");
  EXPECT_NEAR(got[0].x, 400, 5);
  EXPECT_NEAR(got[0].y, 240, 5);
}

// Without an adapter no touch reaches the program: "OK" says so in a box
// instead of a screen that no touch could leave.
TEST_F(PointerTest, CalibrationWithoutAnAdapterShowsABoxInstead) {
  ASSERT_NE(StartProgram(), nullptr);
  PickTrayItem("Настройка");
  ASSERT_EQ(session().Probe({"wait-shown", kMainClass, kMainCaption, "10"}).status, 0);
  const auto tab = session().Probe({"select-tab", "1", kMainClass});
  ASSERT_EQ(tab.status, 0) << tab.Text();
  // A real click: the box it brings is modal, so a BM_CLICK would wait for it.
  const auto click = session().Probe({"click", "OK", kMainClass});
  ASSERT_EQ(click.status, 0) << click.Text();
  DismissErrorBox("Адаптер не подключён");
  const auto screen = session().Probe({"find-window", kScreenClass, kScreenCaption, "0"});
  EXPECT_TRUE(screen.status != 0 || Fields(screen.lines.back())[3] == "0") << "the screen came up: " << screen.Text();
}

TEST_F(PointerTest, CalibrationScreenTakesTwoPointsAndStoresTheMapping) {
  ASSERT_NO_FATAL_FAILURE(Start({{"sz", "RB_Enable", "0"}}));
  ASSERT_NO_FATAL_FAILURE(OpenCalibrationScreen());
  ASSERT_EQ(ScreenRect(), "0,0,800,480");
  ASSERT_TRUE(WaitPixel(50, 50, "FF0000")) << "no red cross centre at (50, 50)";
  session().Screenshot("PointerTest.CalibrationScreen");
  // Arms, circle and frame red; around them and where the second cross will be, white.
  struct Want {
    int x, y;
    const char* color;
  };
  const Want first[] = {{50, 12, "FF0000"},  {50, 88, "FF0000"},  {12, 50, "FF0000"},  {88, 50, "FF0000"},
                        {67, 50, "FF0000"},  {50, 33, "FF0000"},  {5, 240, "FF0000"},  {400, 5, "FF0000"},
                        {793, 240, "FF0000"}, {400, 473, "FF0000"}, {30, 30, "FFFFFF"}, {400, 240, "FFFFFF"},
                        {750, 430, "FFFFFF"}, {20, 240, "FFFFFF"}};
  for (const Want& w : first) EXPECT_EQ(Pixel(w.x, w.y), w.color) << "at " << w.x << "," << w.y;

  Tap(20, 235);
  EXPECT_TRUE(WaitPixel(750, 430, "FF0000")) << "no second cross after the first point";
  EXPECT_EQ(Pixel(50, 50), "FFFFFF") << "the first cross was not erased";
  EXPECT_EQ(Pixel(750, 395), "FF0000");

  Tap(230, 35);
  const auto gone = session().Probe({"wait-gone", kScreenClass, kScreenCaption, "10"});
  EXPECT_EQ(gone.status, 0) << "the second point left the screen showing: " << gone.Text();
  Sync();
  const RegKey key = session().RegQuery(kKey);
  const std::map<std::string, std::string> want = {
      {"XRez", "3.33333333333333"}, {"YRez", "1.9"}, {"XError", "17"}, {"YError", "-12"}};
  for (const auto& [name, data] : want) {
    auto it = key.values.find(name);
    ASSERT_NE(it, key.values.end()) << name << " was not stored";
    EXPECT_EQ(it->second.data, data) << name;
  }

  // The next touch lands on the first cross; the settings window, back on
  // the 800x480 screen, is put away first so that the touch meets no window
  // of the program's.
  ASSERT_EQ(session().Probe({"click", "Закрыть", kMainClass}).status, 0);
  ASSERT_EQ(session().Probe({"wait-gone", kMainClass, kMainCaption, "10"}).status, 0);
  const size_t from = watch_->Lines().size();
  Tap(20, 235);
  ExpectButtons(WaitButtons(from, 2, 10s), {{"ldown", 50, 50, true}, {"lup", 50, 50, true}});
}

class TwoMonitorPointerTest : public PointerTest {
 protected:
  TwoMonitorPointerTest() { two_monitors_ = true; }
};

TEST_F(TwoMonitorPointerTest, SecondMonitorGetsTheScreenAndTheTouches) {
  auto values = kCalibrated;
  values.push_back({"sz", "MCount", "1"});
  ASSERT_NO_FATAL_FAILURE(Start(values));
  ASSERT_NO_FATAL_FAILURE(OpenCalibrationScreen());
  EXPECT_EQ(ScreenRect(), "800,0,1600,480");
  EXPECT_TRUE(WaitPixel(850, 50, "FF0000")) << "no red cross centre at (50, 50) of the second monitor";
  session().Screenshot("TwoMonitorPointerTest.CalibrationScreen");
  // Escape puts the screen away, as Alt+F4 would.
  const auto escape = session().Probe({"key", "27"});
  ASSERT_EQ(escape.status, 0) << escape.Text();
  const auto gone = session().Probe({"wait-gone", kScreenClass, kScreenCaption, "10"});
  ASSERT_EQ(gone.status, 0) << "Escape left the calibration screen showing: " << gone.Text();

  const size_t from = watch_->Lines().size();
  Tap(128, 128);
  ExpectButtons(WaitButtons(from, 2, 10s), {{"ldown", 1210, 253, true}, {"lup", 1210, 253, true}});
}

}  // namespace
}  // namespace zx::e2e
