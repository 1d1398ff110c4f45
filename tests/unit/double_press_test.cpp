// The double press: the decision between a button's single and double binding
// as a table of timelines on a fake clock, through the key bindings and their
// timer (fired when the fake time reaches it, as the message loop would), and
// the program bindings that take a keystroke's place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/headless.h"
#include "keys/key_bindings.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "settings/profiles.h"
#include "tests/unit/component_fakes.h"

namespace zx {
namespace {

// The keys a keystroke injects, with the fake time of each key's press; the
// modifiers and the pause are the keystroke tests' business.
class RecordingInput : public Input {
 public:
  explicit RecordingInput(const std::uint64_t& now) : now_(now) {}
  void KeyDown(std::uint8_t) override {}
  void KeyUp(std::uint8_t) override {}
  // Whole at once: the keystroke's own timing is the keystroke tests' business.
  void Keystroke(std::vector<std::uint8_t>, std::uint8_t key, std::uint32_t, std::function<void()> done) override {
    pressed.push_back(std::to_string(now_) + ":" + static_cast<char>(key));
    if (done) done();
  }
  void MoveTo(int, int) override {}
  void LeftDown() override {}
  void LeftUp() override {}
  void RightClick() override {}
  void ReleaseAll(const char*) override {
    for (const auto& l : listeners_) l();
  }
  void OnRelease(std::function<void()> listener) override { listeners_.push_back(std::move(listener)); }

  std::vector<std::string> pressed;

 private:
  const std::uint64_t& now_;
  std::vector<std::function<void()>> listeners_;
};

struct Report {
  std::uint8_t group;
  std::uint8_t code;
};
constexpr Report kTrackNext{0x40, 0x94};      // FF: single A, double B
constexpr Report kTrackPrevious{0x40, 0x95};  // RR: single C, double D
constexpr Report kSeekForward{0x40, 0x98};    // FS: single E, no double
constexpr Report kMap{0x84, 0x02};            // MAP: single M, double N, beeps

class DoublePressFixture {
 protected:
  DoublePressFixture() {
    auto& r = settings.record();
    r.bindings[FF] = {1, 'A', 0};
    r.doubles[FF] = {1, 'B', 0};
    r.bindings[RR] = {1, 'C', 0};
    r.doubles[RR] = {1, 'D', 0};
    r.bindings[FS] = {1, 'E', 0};
    r.bindings[MAP] = {1, 'M', 0};
    r.doubles[MAP] = {1, 'N', 0};
  }

  // Moves the fake clock on to `t`, firing the timer at its time on the way.
  void AdvanceTo(std::uint64_t t) {
    while (keys.DoubleTimer.enabled() && due_ <= t) {
      now = due_;
      keys.DoubleTimer.Fire();
      Armed();
    }
    now = t;
  }
  void Press(Report r) {
    keys.PressButton(r.group, r.code);
    Armed();
  }
  // The timer's due time, read whenever the bindings may have armed it.
  void Armed() {
    if (keys.DoubleTimer.enabled()) due_ = now + keys.DoubleTimer.interval();
  }

  std::uint64_t now = 0;
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  RecordingInput input{now};
  test::FakeSettings settings;
  test::FakeAdapter adapter;
  KeyBindings keys{app, platform, settings, adapter, input, [this] { return now; }};

 private:
  std::uint64_t due_ = 0;
};

struct Step {
  enum What { kPress, kLatePress, kLinkLoss } what;
  std::uint64_t t;
  Report report{};
};
Step At(std::uint64_t t, Report r) { return {Step::kPress, t, r}; }
// A press that comes before the timer's tick, which the main thread had no
// time for although the time has passed.
Step LateAt(std::uint64_t t, Report r) { return {Step::kLatePress, t, r}; }
Step LossAt(std::uint64_t t) { return {Step::kLinkLoss, t}; }

struct TimelineCase {
  const char* name;
  std::int32_t double_time;
  std::vector<Step> steps;
  std::vector<std::string> pressed;  // "time:key"
};

class DoublePressTimeline : public DoublePressFixture, public ::testing::TestWithParam<TimelineCase> {};

TEST_P(DoublePressTimeline, InjectsEachDecisionOnceAtItsTime) {
  const TimelineCase& c = GetParam();
  settings.record().DoubleTime = c.double_time;
  for (const Step& s : c.steps) {
    if (s.what == Step::kLatePress) {
      now = s.t;
    } else {
      AdvanceTo(s.t);
    }
    if (s.what == Step::kLinkLoss) {
      input.ReleaseAll("adapter closed");
    } else {
      Press(s.report);
    }
  }
  AdvanceTo(c.steps.back().t + 5000);
  EXPECT_EQ(input.pressed, c.pressed);
  EXPECT_FALSE(keys.DoubleTimer.enabled()) << "nothing is left waiting";
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, DoublePressTimeline,
    ::testing::Values(
        TimelineCase{"NoDoubleActsAtOnce", 400, {At(0, kSeekForward), At(100, kSeekForward)}, {"0:E", "100:E"}},
        TimelineCase{"SingleWaitsForTheTime", 400, {At(0, kTrackNext)}, {"400:A"}},
        TimelineCase{"TwoInsideAreTheDoubleOnly", 400, {At(0, kTrackNext), At(399, kTrackNext)}, {"399:B"}},
        TimelineCase{"TwoOutsideAreTwoSingles", 400, {At(0, kTrackNext), At(400, kTrackNext)}, {"400:A", "800:A"}},
        TimelineCase{"ThirdStartsANewDecision",
                     400,
                     {At(0, kTrackNext), At(200, kTrackNext), At(300, kTrackNext)},
                     {"200:B", "700:A"}},
        TimelineCase{"FourAreTwoDoubles",
                     400,
                     {At(0, kTrackNext), At(200, kTrackNext), At(300, kTrackNext), At(450, kTrackNext)},
                     {"200:B", "450:B"}},
        // Another button decides the waiting one at once, so the actions
        // keep the order of the presses.
        TimelineCase{"OtherButtonDecidesTheWaitingSingle",
                     400,
                     {At(0, kTrackNext), At(100, kSeekForward)},
                     {"100:A", "100:E"}},
        TimelineCase{"InterleavedButtonsAreNoDouble",
                     400,
                     {At(0, kTrackNext), At(100, kTrackPrevious), At(200, kTrackNext)},
                     {"100:A", "200:C", "600:A"}},
        TimelineCase{"InterleavedDoubles",
                     400,
                     {At(0, kTrackNext), At(100, kTrackNext), At(150, kTrackPrevious), At(250, kTrackPrevious)},
                     {"100:B", "250:D"}},
        // The clock decides, not the tick: a press after the time is no
        // double even when the tick has not come yet.
        TimelineCase{"LatePressAfterTheTimeIsNoDouble",
                     400,
                     {At(0, kTrackNext), LateAt(450, kTrackNext)},
                     {"450:A", "850:A"}},
        // A link loss between two presses: the first press is dropped, the
        // second after the reopen is a press of its own.
        TimelineCase{"LinkLossForgetsTheWaitingPress",
                     400,
                     {At(0, kTrackNext), LossAt(100), At(200, kTrackNext)},
                     {"600:A"}},
        TimelineCase{"LinkLossAfterADoubleLeavesNothing",
                     400,
                     {At(0, kTrackNext), At(100, kTrackNext), LossAt(150)},
                     {"100:B"}},
        TimelineCase{"ShortestTime", 250, {At(0, kTrackNext), At(260, kTrackNext)}, {"250:A", "510:A"}},
        TimelineCase{"StoredTimeBelowTheRangeIsHeldToIt", 10, {At(0, kTrackNext), At(200, kTrackNext)}, {"200:B"}},
        TimelineCase{"StoredTimeAboveTheRangeIsHeldToIt", 5000, {At(0, kTrackNext)}, {"800:A"}}),
    [](const ::testing::TestParamInfo<TimelineCase>& info) { return std::string(info.param.name); });

class DoublePressTest : public DoublePressFixture, public ::testing::Test {};

TEST_F(DoublePressTest, FunctionButtonBeepsOncePerActionAfterIt) {
  Press(kMap);
  Press(kMap);
  EXPECT_EQ(input.pressed, (std::vector<std::string>{"0:N"}));
  EXPECT_EQ(adapter.requests.size(), 1u);
  AdvanceTo(1000);
  Press(kMap);
  EXPECT_EQ(adapter.requests.size(), 1u) << "no beep before the single's time";
  AdvanceTo(2000);
  EXPECT_EQ(input.pressed, (std::vector<std::string>{"0:N", "1400:M"}));
  EXPECT_EQ(adapter.requests, (std::vector<std::pair<std::uint8_t, std::uint8_t>>(2, {CmdBeep, 0x01})));
}

// A profile holds the double and program bindings under the row's names; the
// bindings in force at the first press are the ones its decision acts on.
TEST_F(DoublePressTest, ProfileInFrontAtTheFirstPressGivesTheDecisionsBindings) {
  Profile nav;
  nav.name = L"Nav";
  nav.programs = {L"nav.exe"};
  const auto hold = [&](const wchar_t* name, const wchar_t* text) {
    const std::vector<StoredValue>& values = ProfileValues();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (std::wstring_view(values[i].name) != name) continue;
      ASSERT_TRUE(ParseStoredText(values[i], text, L'.', nav.values));
      nav.held[i] = true;
    }
  };
  hold(L"FF_Enable2", L"1");
  hold(L"FFKey2", L"88");  // X
  hold(L"RRRun", L"C:\\nav\\route.exe");
  settings.profiles().profiles = {nav};
  platform.foreground = {ForegroundProgram::State::kNamed, L"NAV.EXE"};
  Press(kTrackNext);
  platform.foreground = {};
  Press(kTrackNext);
  Press(kTrackPrevious);
  platform.foreground = {ForegroundProgram::State::kNamed, L"nav.exe"};
  Press(kTrackPrevious);  // the default profile's double, begun before the change
  Press(kTrackPrevious);
  AdvanceTo(1000);
  EXPECT_EQ(input.pressed, (std::vector<std::string>{"0:X", "0:D"}));
  EXPECT_EQ(platform.brought_up, (std::vector<FakePlatform::BringUp>{{L"C:\\nav\\route.exe", L""}}));
}

TEST_F(DoublePressTest, DisabledBindingActsNeverAndDoesNotBeep) {
  settings.record().bindings[MAP].enabled = 0;
  Press(kMap);
  AdvanceTo(1000);
  settings.record().doubles[MAP].enabled = 0;
  Press(kMap);
  Press(kMap);
  EXPECT_TRUE(input.pressed.empty());
  EXPECT_TRUE(adapter.requests.empty());
  EXPECT_FALSE(keys.DoubleTimer.enabled()) << "no double binding: nothing waits";
}

TEST_F(DoublePressTest, ProgramTakesTheKeystrokesPlaceForSingleAndDouble) {
  settings.record().runs[FF] = L"\"C:\\Program Files\\Nav\\nav.exe\" --map";
  settings.record().doubleRuns[FF] = L"C:\\player.exe";
  Press(kTrackNext);
  AdvanceTo(1000);
  Press(kTrackNext);
  Press(kTrackNext);
  EXPECT_TRUE(input.pressed.empty());
  EXPECT_EQ(platform.brought_up, (std::vector<FakePlatform::BringUp>{{L"C:\\Program Files\\Nav\\nav.exe", L"--map"},
                                                                     {L"C:\\player.exe", L""}}));
  // Blanks alone name no program: the keystroke again.
  settings.record().runs[FF] = L"  ";
  Press(kTrackNext);
  AdvanceTo(2000);
  EXPECT_EQ(input.pressed, (std::vector<std::string>{"1400:A"}));
}

TEST_F(DoublePressTest, MissingProgramIsReportedOncePerBindingAndCommandLine) {
  std::vector<std::wstring> notices;
  keys.OnProgramFailed([&](const std::wstring& path) { notices.push_back(path); });
  settings.record().runs[FS] = L"C:\\gone.exe";
  settings.record().bindings[MAP].enabled = 1;
  settings.record().doubles[MAP].enabled = 0;
  settings.record().runs[MAP] = L"C:\\gone.exe";
  platform.missing_programs = {L"C:\\gone.exe", L"C:\\gone2.exe"};
  for (int i = 0; i < 3; ++i) Press(kSeekForward);
  Press(kMap);
  settings.record().runs[FS] = L"C:\\gone2.exe";
  Press(kSeekForward);
  EXPECT_EQ(platform.brought_up.size(), 5u) << "every press tries again";
  EXPECT_EQ(notices, (std::vector<std::wstring>{L"C:\\gone.exe", L"C:\\gone.exe", L"C:\\gone2.exe"}));
  int lines = 0;
  for (const std::string& line : platform.LogLines()) lines += line.find("cannot be started") != std::string::npos;
  EXPECT_EQ(lines, 3);
  EXPECT_EQ(adapter.requests.size(), 1u) << "the function button's press was taken: it beeps";
}

}  // namespace
}  // namespace zx
