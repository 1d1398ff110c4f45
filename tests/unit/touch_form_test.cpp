// The main window's touch handling on the headless framework with the fake
// platform: report sequences and the input and beeps they give, the hold
// timer's right click, the calibration screen and its two points, and the
// touch tab's filling and handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/headless.h"
#include "framework/text.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "core/texts.h"
#include "input/input_injector.h"
#include "shell/main_form.h"
#include "tests/unit/component_fakes.h"
#include "tests/unit/stopped_link.h"
#include "touch/touch_pointer.h"

namespace zx {
namespace {

using Event = FakePlatform::InputEvent;
using DrawCall = fw::HeadlessBackend::DrawCall;
using Op = DrawCall::Op;

Event Cursor(int x, int y) {
  return {Event::Kind::kCursor, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0};
}
Event Mouse(std::uint32_t flags) { return {Event::Kind::kMouse, flags, 0, 0, 0}; }
const Event kLeftDown = Mouse(kMouseLeftDown);
const Event kLeftUp = Mouse(kMouseLeftUp);
const Event kRightDown = Mouse(kMouseRightDown);
const Event kRightUp = Mouse(kMouseRightUp);

constexpr const wchar_t* kKey = L"Software\\Velmora\\Zarvex Adapter";

class TouchFixture {
 protected:
  // Seeds the stored settings, then starts the program as main.cpp does.
  void Start(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> stored = {}) {
    for (const auto& [name, text] : stored) platform.registry.keys[kKey].values[name] = {RegValue::Type::kString, text};
    form.Create();
    form.CreateCalibrationScreen();
    // The adapter counts as open: the calibration screen needs it.
    EXPECT_TRUE(test::StopLink(form, test::AdapterState::kOpen));
  }

  // One touch report, handed over as the link does; then the beep it
  // requested, if any, is taken from the slot.
  void Touch(std::uint8_t x, std::uint8_t y) {
    auto& rx = form.adapter().Link().RxBuf;
    rx.fill(0);
    rx[0] = MsgTouch;
    rx[1] = x;
    rx[2] = y;
    form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf);
    TakeBeep();
  }
  void Hold() {
    form.touch().Timer2.Fire();
    TakeBeep();
  }
  void TakeBeep() {
    for (const link::Request& r : form.adapter().Link().TakeRequests()) {
      EXPECT_EQ(r.code, CmdBeep);
      beeps.push_back(r.arg);
    }
  }
  // What was drawn since the last call, the prompt in the middle left out
  // (its white box and its text; PromptShowsWhichCrossAndHowToLeave has them).
  std::vector<DrawCall> TakeDrawn() {
    std::vector<DrawCall> calls;
    for (const DrawCall& call : TakeDrawnAll()) {
      const bool prompt = call.op == Op::kText ||
                          (call.op == Op::kRectangle && call.brush == fw::Brush{fw::kClWhite, fw::BrushStyle::kSolid});
      if (!prompt) calls.push_back(call);
    }
    return calls;
  }
  std::vector<DrawCall> TakeDrawnAll() {
    auto calls = backend.Drawn(form.touch().Form4);
    backend.ClearDrawn(form.touch().Form4);
    return calls;
  }
  std::vector<std::wstring> Texts(const std::vector<DrawCall>& calls) {
    std::vector<std::wstring> texts;
    for (const DrawCall& call : calls)
      if (call.op == Op::kText) texts.push_back(call.text);
    return texts;
  }
  // A mapping where raw x is the pixel x and 255 - raw y the pixel y.
  void IdentityMapping() {
    form.settings().XRez = 1;
    form.settings().YRez = 1;
    form.settings().XError = 0;
    form.settings().YError = 0;
  }
  std::map<std::wstring, FakeRegistry::Value>& Stored() { return platform.registry.keys[kKey].values; }

  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  std::vector<int> beeps;
};

class TouchTest : public TouchFixture, public ::testing::Test {};

// --- reports and the hold timer ---

struct Step {
  enum Kind { kReport, kHold } kind;
  std::uint8_t x = 0, y = 0;
};
Step At(std::uint8_t x, std::uint8_t y) { return {Step::kReport, x, y}; }
const Step kRelease = {Step::kReport, 0, 0};
const Step kHoldExpires = {Step::kHold, 0, 0};

struct SequenceCase {
  const char* name;
  bool right_click;
  std::vector<Step> steps;
  std::vector<Event> input;
  std::vector<int> beeps;
  bool timer_on_at_end;
};

// The touch pointer on its own: the input injector over the fake platform,
// fakes for the adapter and the settings.
class PointerFixture {
 protected:
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector input{app, platform};
  test::FakeSettings settings;
  test::FakeAdapter adapter;
  Texts texts;
  TouchPointer pointer{app, platform, settings, adapter, input, texts};
};

class TouchSequenceTest : public PointerFixture, public ::testing::TestWithParam<SequenceCase> {};
class TouchPointerTest : public PointerFixture, public ::testing::Test {};

TEST_P(TouchSequenceTest, GivesItsInputAndBeeps) {
  const SequenceCase& c = GetParam();
  SettingsRecord& r = settings.record();
  r.RB_Enable = c.right_click ? 1 : 0;
  r.XRez = r.YRez = 1;  // raw x is the pixel x, 255 - raw y the pixel y
  pointer.SetHoldTime(2);
  for (const Step& s : c.steps) {
    if (s.kind == Step::kReport) pointer.HandleTouch(s.x, s.y);
    else pointer.Timer2.Fire();
  }
  std::vector<int> beeps;
  for (const auto& [code, arg] : adapter.requests) {
    EXPECT_EQ(code, CmdBeep);
    beeps.push_back(arg);
  }
  EXPECT_EQ(platform.input, c.input);
  EXPECT_EQ(beeps, c.beeps);
  EXPECT_EQ(pointer.Timer2.enabled(), c.timer_on_at_end);
  EXPECT_EQ(pointer.Timer2.interval(), 2000u);
}

// With the identity mapping raw (x, y) is the pixel (x, 255 - y); the anchor
// starts at (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Sequences, TouchSequenceTest,
    ::testing::Values(
        SequenceCase{"TapPressesMovesAndReleases", true,
                     {At(100, 100), At(150, 100), kRelease},
                     {Cursor(100, 155), kLeftDown, Cursor(150, 155), kLeftUp},
                     {1},
                     false},
        SequenceCase{"ThirtyNineFromTheAnchorKeepsTheHoldRunning", true,
                     {At(100, 100), At(139, 61)},
                     {Cursor(100, 155), kLeftDown, Cursor(139, 194)},
                     {1},
                     true},
        SequenceCase{"FortyAwayStopsItAndMovesTheAnchor", true,
                     // Still against (100,155), then 40 away, then still against the new anchor.
                     {At(100, 100), At(101, 100), At(140, 100), At(170, 100)},
                     {Cursor(100, 155), kLeftDown, Cursor(101, 155), Cursor(140, 155), Cursor(170, 155)},
                     {1},
                     true},
        SequenceCase{"DriftInsideTheWindowDoesNotMoveTheAnchor", true,
                     // 39, then 60 from the first report: the window stays on the anchor.
                     {At(100, 100), At(139, 100), At(160, 100)},
                     {Cursor(100, 155), kLeftDown, Cursor(139, 155), Cursor(160, 155)},
                     {1},
                     false},
        SequenceCase{"FirstReportIsTestedAgainstThePreviousTouchsAnchor", true,
                     {At(100, 100), kRelease, At(110, 100)},
                     {Cursor(100, 155), kLeftDown, kLeftUp, Cursor(110, 155), kLeftDown},
                     {1, 1},
                     true},
        SequenceCase{"HeldTouchRightClicksOnceHoweverLongItIsHeld", true,
                     {At(100, 100), At(100, 100), kHoldExpires, At(101, 100), kHoldExpires, kRelease},
                     {Cursor(100, 155), kLeftDown, Cursor(100, 155), kLeftUp, kRightDown, kRightUp,
                      Cursor(101, 155)},
                     {1, 2},
                     false},
        SequenceCase{"LeavingTheHoldWindowAfterARightClickStartsANewHold", true,
                     {At(100, 100), At(100, 100), kHoldExpires, At(150, 100), At(151, 100), kHoldExpires},
                     {Cursor(100, 155), kLeftDown, Cursor(100, 155), kLeftUp, kRightDown, kRightUp,
                      Cursor(150, 155), Cursor(151, 155), kLeftUp, kRightDown, kRightUp},
                     {1, 2, 2},
                     false},
        SequenceCase{"ReleaseDisarmsTheTimerThatATapAtTheSameSpotArmed", true,
                     {At(100, 100), kRelease, At(100, 100), kRelease, kHoldExpires},
                     {Cursor(100, 155), kLeftDown, kLeftUp, Cursor(100, 155), kLeftDown, kLeftUp},
                     {1, 1},
                     false},
        SequenceCase{"NextTouchAfterARightClickPressesAgain", true,
                     {At(100, 100), At(100, 100), kHoldExpires, kRelease, At(200, 100), kRelease},
                     {Cursor(100, 155), kLeftDown, Cursor(100, 155), kLeftUp, kRightDown, kRightUp,
                      Cursor(200, 155), kLeftDown, kLeftUp},
                     {1, 2, 1},
                     false},
        SequenceCase{"WithoutRightClickTheTimerNeverRuns", false,
                     {At(100, 100), At(100, 100), kHoldExpires, kRelease},
                     {Cursor(100, 155), kLeftDown, Cursor(100, 155), kLeftUp},
                     {1},
                     false},
        SequenceCase{"ReleaseWithNoTouchStillLiftsTheButton", true,
                     {kRelease, kRelease},
                     {kLeftUp, kLeftUp},
                     {},
                     false},
        SequenceCase{"ZeroOneAndOneZeroArePositions", true,
                     {At(0, 1), At(1, 0)},
                     {Cursor(0, 254), kLeftDown, Cursor(1, 255)},
                     {1},
                     true}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// Never calibrated (both scales 0, the defaults): the panel is laid over the
// whole chosen monitor, and nothing is stored for it.
TEST_F(TouchPointerTest, UncalibratedTouchesSpanTheWholeMonitor) {
  platform.monitors = {{0, 0, 800, 480}, {800, 0, 1024, 768}};
  settings.record().MCount = 1;
  pointer.HandleTouch(0, 255);
  pointer.HandleTouch(128, 128);
  pointer.HandleTouch(255, 0);
  EXPECT_EQ(platform.input, (std::vector<Event>{Cursor(800, 0), kLeftDown, Cursor(800 + 514, 382), Cursor(800 + 1023, 767)}));
  EXPECT_EQ(settings.saves, 0);
  // A stored calibration with one scale 0 is a calibration all the same.
  settings.record().XRez = 0;
  settings.record().YRez = 1;
  platform.input.clear();
  pointer.HandleTouch(10, 245);
  EXPECT_EQ(platform.input.front(), Cursor(800, 10));
}

TEST_F(TouchPointerTest, ReportsGoToTheSelectedMonitorOrTheFirstWhenItIsGone) {
  platform.monitors = {{0, 0, 800, 480}, {800, 0, 1024, 768}};
  SettingsRecord& r = settings.record();
  r.MCount = 1;
  r.XRez = r.YRez = 1;  // raw x is the pixel x, 255 - raw y the pixel y
  pointer.HandleTouch(10, 255);
  EXPECT_EQ(platform.input.front(), Cursor(810, 0));

  // Index 3 with two monitors: the record kept as it is, and the pointer on
  // the first monitor.
  r.MCount = 3;
  platform.input.clear();
  pointer.HandleTouch(10, 255);
  EXPECT_EQ(platform.input.front(), Cursor(10, 0));
  EXPECT_EQ(r.MCount, 3);
}

// --- the calibration screen ---

std::vector<DrawCall> Cross(int x, int y, fw::Color color) {
  const fw::Pen pen{color, 5};
  const fw::Brush before = {fw::kClWhite, fw::BrushStyle::kSolid};
  const fw::Brush clear = {color, fw::BrushStyle::kClear};
  return {{Op::kMoveTo, x, y - 40, 0, 0, pen, before},
          {Op::kLineTo, x, y + 40, 0, 0, pen, before},
          {Op::kMoveTo, x - 40, y, 0, 0, pen, before},
          {Op::kLineTo, x + 40, y, 0, 0, pen, before},
          {Op::kEllipse, x - 17, y - 17, x + 17, y + 17, pen, clear}};
}

// The brush of the calls before the ellipse is whatever the previous cross left.
std::vector<DrawCall> After(std::vector<DrawCall> calls, fw::Brush brush) {
  for (size_t i = 0; i + 1 < calls.size(); ++i) calls[i].brush = brush;
  return calls;
}

TEST_F(TouchTest, DrawXXDrawsTheCrossAndAnUnfilledCircle) {
  Start();
  form.touch().Form4.DrawXX(100, 200, 5, 80, fw::kClRed);
  EXPECT_EQ(TakeDrawn(), Cross(100, 200, fw::kClRed));
}

TEST_F(TouchTest, ShowingCoversTheMonitorAndPaintsTheFirstCrossAndTheFrame) {
  platform.monitors = {{0, 0, 800, 480}, {1024, 0, 640, 400}};
  Start({{L"MCount", L"1"}});
  EXPECT_FALSE(form.touch().Form4.visible());
  EXPECT_EQ(form.touch().Form4.caption(), L"Юстировка дисплея");
  EXPECT_EQ(form.touch().Form4.border(), fw::BorderStyle::kNone);
  EXPECT_EQ(form.touch().Form4.color(), fw::kClWhite);

  form.window().touch.Button3.Click();
  EXPECT_TRUE(form.touch().Form4.visible());
  EXPECT_TRUE(form.touch().Form4.Calibrating);
  EXPECT_EQ(form.touch().Form4.bounds(), (fw::Rect{1024, 0, 640, 400}));

  form.touch().Form4.Paint();
  auto want = Cross(50, 50, fw::kClRed);
  want.push_back({Op::kRectangle, 5, 5, 635, 395, {fw::kClRed, 5}, {fw::kClRed, fw::BrushStyle::kClear}});
  EXPECT_EQ(TakeDrawn(), want);
  EXPECT_EQ(form.touch().Form4.Cross2X, 590);
  EXPECT_EQ(form.touch().Form4.Cross2Y, 350);
}

// A repaint while the screen waits for the second point shows the second
// cross: drawing the first again would send the user back to it.
TEST_F(TouchTest, RepaintAfterTheFirstPointDrawsTheSecondCross) {
  Start();
  form.window().touch.Button3.Click();
  form.touch().Form4.Paint();
  Touch(20, 235);
  TakeDrawn();
  form.touch().Form4.Paint();
  auto want = After(Cross(750, 430, fw::kClRed), {fw::kClRed, fw::BrushStyle::kClear});
  want.push_back({Op::kRectangle, 5, 5, 795, 475, {fw::kClRed, 5}, {fw::kClRed, fw::BrushStyle::kClear}});
  EXPECT_EQ(TakeDrawn(), want);
}

// The screen says which cross to touch and how to leave, over a white box
// that the next step's words replace; it closes by itself after 30 s without
// a touch, and only with the adapter open does it come up at all.
TEST_F(TouchTest, PromptShowsWhichCrossAndHowToLeave) {
  Start();
  form.window().touch.Button3.Click();
  form.touch().Form4.Paint();
  const auto first = TakeDrawnAll();
  ASSERT_EQ(Texts(first).size(), 1u);
  EXPECT_NE(Texts(first)[0].find(L"вверху слева"), std::wstring::npos);
  EXPECT_NE(Texts(first)[0].find(L"Esc"), std::wstring::npos);
  const DrawCall& text = first.back();
  EXPECT_EQ((std::vector<int>{text.a, text.b, text.c, text.d}), (std::vector<int>{133, 160, 667, 320}));
  // The box that clears the words of the step before lies under them.
  const DrawCall& box = first[first.size() - 2];
  EXPECT_EQ(box.op, Op::kRectangle);
  EXPECT_EQ((std::vector<int>{box.a, box.b, box.c, box.d}), (std::vector<int>{133, 160, 667, 320}));
  EXPECT_EQ(box.brush, (fw::Brush{fw::kClWhite, fw::BrushStyle::kSolid}));

  Touch(20, 235);
  const auto second = Texts(TakeDrawnAll());
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].find(L"внизу справа"), std::wstring::npos);

  // Each touch gives the screen another 30 s; then it closes, storing nothing.
  fw::Timer& idle = form.touch().Form4.IdleTimer;
  EXPECT_TRUE(idle.enabled());
  EXPECT_EQ(idle.interval(), 30000u);
  idle.Fire();
  EXPECT_FALSE(form.touch().Form4.visible());
  EXPECT_FALSE(form.touch().Form4.Calibrating);
  EXPECT_FALSE(idle.enabled());
  EXPECT_TRUE(Stored().empty());

  // No adapter: a box says so, and no screen that no touch could leave.
  form.adapter().Link().DeviceOpen.store(0);
  form.window().touch.Button3.Click();
  EXPECT_FALSE(form.touch().Form4.visible());
  ASSERT_EQ(backend.errors().size(), 1u);
  EXPECT_NE(backend.errors()[0].text.find(L"Адаптер не подключён"), std::wstring::npos);
}

TEST_F(TouchTest, TwoPointsCloseTheScreenAndStoreTheMapping) {
  Start();
  form.window().touch.Button3.Click();
  form.touch().Form4.Paint();
  TakeDrawn();
  const fw::Brush red_clear{fw::kClRed, fw::BrushStyle::kClear};
  const fw::Brush white_clear{fw::kClWhite, fw::BrushStyle::kClear};

  // The first point, and the rest of its touch: the later reports do nothing,
  // the release lifts a button never pressed.
  Touch(20, 235);
  auto want = After(Cross(50, 50, fw::kClWhite), red_clear);
  for (const DrawCall& call : After(Cross(750, 430, fw::kClRed), white_clear)) want.push_back(call);
  EXPECT_EQ(TakeDrawn(), want);
  EXPECT_TRUE(form.touch().Form4.visible());
  Touch(21, 235);
  Touch(0, 0);
  EXPECT_EQ(platform.input, (std::vector<Event>{kLeftUp}));
  EXPECT_TRUE(Stored().empty());

  platform.input.clear();
  Touch(230, 35);
  EXPECT_EQ(TakeDrawn(), After(Cross(750, 430, fw::kClWhite), red_clear));
  EXPECT_FALSE(form.touch().Form4.visible());
  EXPECT_FALSE(form.touch().Form4.Calibrating);
  EXPECT_EQ(form.touch().CalibStep, 0);
  EXPECT_TRUE(platform.input.empty());
  EXPECT_DOUBLE_EQ(form.settings().XRez, 700.0 / 210.0);
  EXPECT_EQ(Stored()[L"XRez"].text, L"3.33333333333333");
  EXPECT_EQ(Stored()[L"YRez"].text, L"1.9");
  EXPECT_EQ(Stored()[L"XError"].text, L"17");
  EXPECT_EQ(Stored()[L"YError"].text, L"-12");
  EXPECT_EQ(beeps, (std::vector<int>{1, 1}));

  // In force for the very next report.
  Touch(0, 0);
  platform.input.clear();
  Touch(20, 235);
  Touch(0, 0);
  Touch(230, 35);
  EXPECT_EQ(platform.input, (std::vector<Event>{Cursor(50, 50), kLeftDown, kLeftUp, Cursor(750, 430), kLeftDown}));
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(TouchTest, OnlyTheFirstReportOfATouchIsAPointEvenTheRelease) {
  Start();
  form.window().touch.Button3.Click();
  form.touch().Form4.Paint();
  Touch(0, 0);  // a lone release is a point too
  EXPECT_EQ(form.touch().CalibStep, 1);
  EXPECT_TRUE(platform.input.empty());
  Touch(0, 0);
  Touch(20, 235);  // the second point
  EXPECT_FALSE(form.touch().Form4.visible());
  EXPECT_EQ(form.touch().CalibStep, 0);
  Touch(20, 236);  // same touch: nothing
  EXPECT_EQ(platform.input, (std::vector<Event>{kLeftUp}));
}

// The finger that made a point rests on a cross: held there it gives no right
// click, and after the second point, whether its mapping was stored or
// refused, it neither moves nor presses what the closed screen uncovered
// until it is lifted. The next touch is an ordinary one again.
class CalibrationFingerTest : public TouchFixture, public ::testing::TestWithParam<bool> {};

TEST_P(CalibrationFingerTest, DoesNothingUntilLifted) {
  const bool refused = GetParam();
  Start();
  form.settings().RB_Enable = 1;
  form.window().touch.Button3.Click();
  form.touch().Form4.Paint();
  platform.input.clear();
  Touch(20, 235);
  Touch(20, 235);
  Touch(21, 235);
  EXPECT_FALSE(form.touch().Timer2.enabled()) << "holding the first cross";
  Touch(0, 0);
  const std::uint8_t second_x = refused ? 20 : 230;  // a shared x is refused
  Touch(second_x, 35);
  EXPECT_FALSE(form.touch().Form4.visible());
  EXPECT_EQ(Stored().empty(), refused);
  Touch(second_x, 35);
  Touch(static_cast<std::uint8_t>(second_x + 1), 36);
  EXPECT_FALSE(form.touch().Timer2.enabled()) << "holding the second cross";
  app.ProcessMessages();
  EXPECT_EQ(backend.errors().empty(), !refused);
  Touch(second_x, 35);
  EXPECT_EQ(platform.input, (std::vector<Event>{kLeftUp})) << "only the first finger's release";
  Touch(0, 0);
  platform.input.clear();
  Touch(100, 100);
  ASSERT_EQ(platform.input.size(), 2u);
  EXPECT_EQ(platform.input[0].kind, Event::Kind::kCursor);
  EXPECT_EQ(platform.input[1], kLeftDown);
}
INSTANTIATE_TEST_SUITE_P(SecondPoint, CalibrationFingerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Refused" : "Stored");
                         });

TEST_F(TouchTest, ImplausiblePointsChangeNothingAndSayWhy) {
  Start({{L"XRez", L"2"}, {L"YRez", L"1.5"}, {L"XError", L"3"}, {L"YError", L"4"}});
  const SettingsRecord before = form.settings();
  const auto stored_before = Stored();
  struct Case {
    const char* what;
    std::pair<int, int> second;
    std::vector<MonitorRect> monitors;  // at the second point
    const wchar_t* why;                 // what sets this reason's text apart
  };
  const std::vector<MonitorRect> same{{0, 0, 800, 480}};
  const Case cases[] = {
      {"a shared x", {20, 35}, same, L"совпали"},
      {"a shared y", {230, 235}, same, L"совпали"},
      {"too little to the right", {60, 35}, same, L"правее и ниже"},
      {"above the first point", {230, 240}, same, L"правее и ниже"},
      // The display shrank while the screen showed: the crosses lie beyond it.
      {"off the monitor", {230, 35}, {{0, 0, 600, 400}}, L"за пределы монитора"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform.monitors = same;
    const size_t errors = backend.errors().size();
    form.window().touch.Button3.Click();
    form.touch().Form4.Paint();
    Touch(20, 235);
    Touch(0, 0);
    platform.monitors = c.monitors;
    Touch(static_cast<std::uint8_t>(c.second.first), static_cast<std::uint8_t>(c.second.second));
    EXPECT_FALSE(form.touch().Form4.visible());
    EXPECT_FALSE(form.touch().Form4.Calibrating);
    EXPECT_EQ(form.settings(), before);
    EXPECT_EQ(Stored(), stored_before);
    // The box comes once the hand-over is over, from the message loop.
    EXPECT_EQ(backend.errors().size(), errors);
    app.ProcessMessages();
    ASSERT_EQ(backend.errors().size(), errors + 1);
    const std::wstring& text = backend.errors().back().text;
    EXPECT_EQ(text.rfind(L"Юстировка не выполнена", 0), 0u);
    EXPECT_NE(text.find(c.why), std::wstring::npos) << fw::Narrow(text);
    Touch(0, 0);
    EXPECT_EQ(backend.errors().size(), errors + 1);
    EXPECT_EQ(form.touch().CalibStep, 0);
  }
}

TEST_F(TouchTest, EveryShowingStartsAtTheFirstPointWhateverClosedTheLastOne) {
  Start();
  for (bool escape : {false, true}) {
    form.window().touch.Button3.Click();
    form.touch().Form4.Paint();
    Touch(20, 235);
    Touch(0, 0);
    if (escape) {
      std::uint16_t key = 0x1B;
      form.touch().Form4.KeyDown(key, {});
      EXPECT_EQ(key, 0);
    } else {
      form.touch().Form4.Close();  // Alt+F4
    }
    EXPECT_FALSE(form.touch().Form4.visible());
    EXPECT_FALSE(form.touch().Form4.Calibrating);

    form.window().touch.Button3.Click();
    form.touch().Form4.Paint();
    TakeDrawn();
    Touch(230, 35);  // taken as a first point: the screen stays and shows the second cross
    EXPECT_TRUE(form.touch().Form4.visible());
    EXPECT_EQ(form.touch().CalibStep, 1);
    EXPECT_EQ(TakeDrawn().size(), 10u);
    Touch(0, 0);
    form.touch().Form4.Close();
  }
  EXPECT_TRUE(Stored().empty());
}

// --- the touch tab ---

// Their places and sizes are checked on the real window (tests/e2e).
TEST_F(TouchTest, TabControlsHaveTheirTextsRangeAndTooltip) {
  Start();
  const TouchTab& t = form.window().touch;
  EXPECT_EQ(t.ComboBox1.parent(), &form.window().TabSheet2);
  EXPECT_EQ(t.ComboBox1.items(), (std::vector<std::wstring>{L"Monitor 1", L"Monitor 2"}));
  EXPECT_FALSE(t.ComboBox1.editable());
  EXPECT_EQ(t.ComboBox1.hint(), L"Выбор активного монитора");
  EXPECT_EQ(t.Label16.caption(), L"Эмуляция правой  кнопки мыши");
  EXPECT_EQ(t.CheckBox7.caption(), L"");
  EXPECT_EQ(t.ScrollBar1.min(), 1);
  EXPECT_EQ(t.ScrollBar1.max(), 5);
  EXPECT_EQ(t.Label8.caption(), L"Время удержания");
  EXPECT_EQ(t.Label12.caption(), L"сек");
  EXPECT_EQ(t.Label10.caption(), L"Юстировка тач скрина");
  EXPECT_EQ(t.Button3.caption(), L"OK");
}

// The touch tab filled from the stored hold time, right-click switch and
// monitor choice, with one monitor or two.
struct FillCase {
  const wchar_t* stored_time;
  const wchar_t* right_click;
  int monitors;
  const wchar_t* stored_monitor;  // null: none stored
  int bar;
  const wchar_t* label;
  int time_after;
  std::uint32_t interval;
  bool enabled;
  bool choice_enabled;
  int item_index;
  int monitor_after;
};

class TouchFillTest : public TouchFixture, public ::testing::TestWithParam<FillCase> {};

TEST_P(TouchFillTest, BarLabelRecordTimerAndMonitorChoiceFollowTheStoredRecord) {
  const FillCase& c = GetParam();
  if (c.monitors == 2) platform.monitors = {{0, 0, 800, 480}, {800, 0, 800, 480}};
  if (c.stored_monitor) Stored()[L"MCount"] = {RegValue::Type::kString, c.stored_monitor};
  Start({{L"RBTime", c.stored_time}, {L"RB_Enable", c.right_click}});
  TouchTab& t = form.window().touch;
  // At start, and after "Отменить" with the bar already where the stored time
  // puts it (no move, so no ScrollBar1Change) and after one from elsewhere.
  for (const char* when : {"start", "Cancel, bar unmoved", "Cancel, bar moved"}) {
  SCOPED_TRACE(when);
  if (std::string(when) == "Cancel, bar moved") t.ScrollBar1.SetPosition(c.bar == 3 ? 4 : 3);
  if (std::string(when) != "start") form.window().buttons.Button2.Click();
  EXPECT_EQ(t.ScrollBar1.position(), c.bar);
  EXPECT_EQ(t.Label11.caption(), c.label);
  EXPECT_EQ(form.settings().RBTime, c.time_after);
  EXPECT_EQ(form.touch().Timer2.interval(), c.interval);
  EXPECT_FALSE(form.touch().Timer2.enabled());
  EXPECT_EQ(t.CheckBox7.checked(), c.enabled);
  for (const fw::Control* control : {static_cast<const fw::Control*>(&t.Label8), static_cast<const fw::Control*>(&t.Label11),
                                     static_cast<const fw::Control*>(&t.Label12), static_cast<const fw::Control*>(&t.ScrollBar1)}) {
    EXPECT_EQ(control->enabled(), c.enabled) << control->name();
  }
  EXPECT_EQ(t.ComboBox1.enabled(), c.choice_enabled);
  EXPECT_EQ(t.ComboBox1.item_index(), c.item_index);
  if (!c.choice_enabled) EXPECT_EQ(t.ComboBox1.caption(), L"Monitor 1");
  EXPECT_EQ(form.settings().MCount, c.monitor_after);
  // A correction on one monitor is the record's only, never stored.
  if (c.stored_monitor) EXPECT_EQ(Stored()[L"MCount"].text, c.stored_monitor);
  }
}

INSTANTIATE_TEST_SUITE_P(
    StoredTimes, TouchFillTest,
    ::testing::Values(FillCase{L"3", L"1", 1, nullptr, 3, L"3", 3, 3000, true, false, 0, 0},
                      FillCase{L"9", L"0", 1, nullptr, 5, L"5", 5, 5000, false, false, 0, 0},
                      // Outside the bar's range: the nearest it shows is in force.
                      FillCase{L"0", L"1", 1, nullptr, 1, L"1", 1, 1000, true, false, 0, 0},
                      FillCase{L"-4", L"1", 1, nullptr, 1, L"1", 1, 1000, true, false, 0, 0},
                      FillCase{L"1", L"1", 1, nullptr, 1, L"1", 1, 1000, true, false, 0, 0},
                      // One monitor: no choice, and the stored second one corrected to the first.
                      FillCase{L"3", L"1", 1, L"1", 3, L"3", 3, 3000, true, false, 0, 0},
                      FillCase{L"9", L"1", 1, L"1", 5, L"5", 5, 5000, true, false, 0, 0},
                      // Two monitors: the stored one is offered; a stray index selects nothing.
                      FillCase{L"0", L"1", 2, L"1", 1, L"1", 1, 1000, true, true, 1, 1},
                      FillCase{L"1", L"1", 2, L"2", 1, L"1", 1, 1000, true, true, -1, 2}));

TEST_F(TouchTest, ChoosingAmongTwoMonitorsSetsTheRecordAndAStrayIndexChangesNothing) {
  platform.monitors = {{0, 0, 800, 480}, {800, 0, 800, 480}};
  Start({{L"MCount", L"2"}});
  form.window().touch.ComboBox1.Select(1);
  EXPECT_EQ(form.settings().MCount, 1);
  form.window().touch.ComboBox1.Select(-1);
  EXPECT_EQ(form.settings().MCount, 1);
  form.window().touch.ComboBox1.Select(0);
  EXPECT_EQ(form.settings().MCount, 0);
}

TEST_F(TouchTest, SwitchAndBarChangeTheRecordAndTheTimerAtOnce) {
  Start();
  TouchTab& t = form.window().touch;
  t.CheckBox7.Click();
  EXPECT_EQ(form.settings().RB_Enable, 1);
  EXPECT_TRUE(t.ScrollBar1.enabled());
  EXPECT_TRUE(t.Label8.enabled());
  t.ScrollBar1.SetPosition(4);
  EXPECT_EQ(t.Label11.caption(), L"4");
  EXPECT_EQ(form.settings().RBTime, 4);
  EXPECT_EQ(form.touch().Timer2.interval(), 4000u);
  t.CheckBox7.Click();
  EXPECT_EQ(form.settings().RB_Enable, 0);
  EXPECT_FALSE(t.ScrollBar1.enabled());
  EXPECT_FALSE(t.Label11.enabled());
}

}  // namespace
}  // namespace zx
