// The adapter's reports as the main window acts on them, the button table,
// and the requests the event side places in the link's slot. Frames are put
// into RxBuf by hand and ThreadMessage is called on this thread, as the link's
// hand-over does; the fake platform has no driver, so the link never sends and
// the slot keeps what was placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/keys.h"
#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"
#include "tests/unit/keystrokes.h"

namespace zx {
namespace {

using Event = FakePlatform::InputEvent;
using Bytes = std::vector<std::uint8_t>;

Event Down(std::uint8_t vk) { return {Event::Kind::kKey, vk, 0, 0, 0}; }
Event Up(std::uint8_t vk) { return {Event::Kind::kKey, vk, 0, kKeyEventKeyUp, 0}; }
Event Pause() { return {Event::Kind::kSleep, 300, 0, 0, 0}; }

constexpr std::uint8_t kCtrl = 0x11, kShift = 0x10;

// Lets a test look at the request slot at the moment each key event is made.
class ObservedPlatform : public FakePlatform {
 public:
  void SendKey(std::uint8_t vk, std::uint16_t scan, std::uint32_t flags) override {
    if (on_key) on_key();
    FakePlatform::SendKey(vk, scan, flags);
  }
  std::function<void()> on_key;
};

class DispatchFixture {
 protected:
  DispatchFixture() {
    form.Create();
    platform.on_key = [this] { pending_at_key.push_back(form.adapter().Link().RequestWaiting() ? -1 : 0); };
  }

  void Deliver(std::initializer_list<std::uint8_t> body) {
    SetBody(body);
    form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf);
    test::RunKeystrokes(form.injector(), platform);
  }
  void SetBody(std::initializer_list<std::uint8_t> body) {
    auto& rx = form.adapter().Link().RxBuf;
    rx.fill(0);
    std::copy(body.begin(), body.end(), rx.begin());
  }

  // What the link would send next; empty while nothing waits.
  Bytes Slot() {
    const std::vector<link::Request> waiting = form.adapter().Link().WaitingRequests();
    if (waiting.empty()) return {};
    return Bytes{waiting.back().code, waiting.back().arg};
  }
  // Plays the link taking the waiting request.
  void Sent() { form.adapter().Link().TakeRequests(); }

  // 1 to 5 for the selected mode button, 0 for none; fails on more than one.
  int SelectedMode() {
    fw::RadioButton* buttons[] = {&form.window().device.RadioButton1, &form.window().device.RadioButton2, &form.window().device.RadioButton3,
                                  &form.window().device.RadioButton4, &form.window().device.RadioButton5};
    int selected = 0;
    for (int i = 0; i < 5; ++i) {
      if (!buttons[i]->checked()) continue;
      EXPECT_EQ(selected, 0) << "two mode buttons selected";
      selected = i + 1;
    }
    return selected;
  }

  // Every binding on, each with its own key, so a report that hit the wrong
  // row (or two rows) shows in the injected keys.
  void EnableAllBindings() {
    for (int i = 0; i < kBindingCount; ++i) {
      form.settings().bindings[i] = {1, static_cast<std::uint8_t>(0x41 + i), ModShift};
    }
  }

  ObservedPlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  std::vector<std::int32_t> pending_at_key;
};

class DispatchTest : public DispatchFixture, public ::testing::Test {};

// --- the dispatcher on its own, its targets recorded ---

TEST(DispatcherAlone, EachTypeReachesItsTargetsInOrder) {
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  std::vector<std::string> calls;
  Dispatcher dispatcher(
      app, {[&](std::uint8_t x, std::uint8_t y) { calls.push_back("touch " + std::to_string(x) + "," + std::to_string(y)); },
            [&](std::uint8_t g, std::uint8_t c) { calls.push_back("button " + std::to_string(g) + "," + std::to_string(c)); },
            [&](std::span<const std::uint8_t> body) { calls.push_back("forward " + std::to_string(body[0])); },
            [&](std::uint8_t major, std::uint8_t minor, std::uint8_t mode) {
              calls.push_back("version " + std::to_string(major) + "." + std::to_string(minor) + " " +
                              std::to_string(mode));
            }});
  const auto frame = [&](Bytes body, std::size_t length) {
    body.resize(251);
    dispatcher.ThreadMessage(body, length);
  };
  frame({0xA0, 5, 6, 0x4D}, 4);
  frame({0xA1, 0x84, 0x02, 0xD9}, 4);
  frame({0xA9, 1, 2, 3}, 8);
  frame({0xAF, 1, 5, 0x43}, 5);
  frame({0x9F, 1, 2, 3}, 4);
  EXPECT_EQ(calls, (std::vector<std::string>{"touch 5,6", "forward 161", "button 132,2", "forward 169",
                                             "version 1.5 67", "forward 175"}));
}

// --- message types ---

class IgnoredTypeTest : public DispatchFixture, public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(IgnoredTypeTest, ActsOnNothing) {
  EnableAllBindings();
  // Data that would press MAP, or select a mode, if read under another type.
  Deliver({GetParam(), 0x84, 0x02, 0x43, 0x01, 0x02, 0x03});

  EXPECT_TRUE(platform.input.empty());
  EXPECT_EQ(Slot(), Bytes{});
  EXPECT_EQ(form.window().about.Label14.caption(), L"X.X");
  EXPECT_EQ(SelectedMode(), 0);
  EXPECT_EQ(form.tray().AVC_LAN.image_index(), kTrayRed);
  EXPECT_TRUE(backend.errors().empty());
}

// Unknown types, and the types that without a client have nothing to do.
INSTANTIATE_TEST_SUITE_P(Types, IgnoredTypeTest,
                         ::testing::Values(0xA2, 0x9F, 0xB0, 0x00, 0xFF, 0xA5, 0xAE, 0xF0, 0xA3, 0xA4,
                                           0xA8, 0xA9, 0xAA));

TEST_F(DispatchTest, ShortBodiesReadZerosBeyondTheirEnd) {
  EnableAllBindings();
  Deliver({0xA1});
  Deliver({0xA1, 0x84});
  EXPECT_TRUE(platform.input.empty());
  EXPECT_EQ(Slot(), Bytes{});

  Deliver({0xAF, 0x01});
  EXPECT_EQ(form.window().about.Label14.caption(), L"1.0");
  EXPECT_EQ(SelectedMode(), 0);
  EXPECT_EQ(form.tray().AVC_LAN.image_index(), kTrayGreen);
  EXPECT_EQ(Slot(), Bytes{});

  Deliver({0xAF});
  EXPECT_EQ(form.window().about.Label14.caption(), L"0.0");
}

// A touch report needs both coordinates: the checksum of a short one would be
// read as x, and the zeros after it as a release.
TEST_F(DispatchTest, TouchReportWithoutBothCoordinatesIsNoTouch) {
  form.settings().XRez = form.settings().YRez = 1;
  for (std::size_t length : {std::size_t{2}, std::size_t{3}}) {
    SetBody({0xA0, 0x33, 0x44});
    form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf, length);
    EXPECT_TRUE(platform.input.empty()) << "length " << length;
    EXPECT_EQ(Slot(), Bytes{}) << "length " << length;
  }
  SetBody({0xA0, 0x33, 0x44});
  form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf, 4);
  EXPECT_FALSE(platform.input.empty());
}

// Nor is a version report without its three data bytes one: its checksum
// would show as the minor version or the mode, the zeros after it as the rest.
TEST_F(DispatchTest, VersionReportWithoutItsThreeDataBytesChangesNothingAndIsNotForwarded) {
  EXPECT_TRUE(form.bridge().WndProc({form.bridge().client_messages().WM_AVC_Request, 0x4321, 0}));
  for (std::size_t length : {std::size_t{2}, std::size_t{3}, std::size_t{4}}) {
    SetBody({0xAF, 0x01, 0x05, 'C'});
    form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf, length);
    EXPECT_EQ(form.window().about.Label14.caption(), L"X.X") << "length " << length;
    EXPECT_EQ(SelectedMode(), 0) << "length " << length;
    EXPECT_EQ(form.tray().AVC_LAN.image_index(), kTrayRed) << "length " << length;
    EXPECT_TRUE(platform.copies.empty()) << "length " << length;
  }
  SetBody({0xAF, 0x01, 0x05, 'C'});
  form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf, 5);
  EXPECT_EQ(form.window().about.Label14.caption(), L"1.5");
  ASSERT_EQ(platform.copies.size(), 1u);
  EXPECT_EQ(platform.copies[0].data, "04AF0105");
}

TEST_F(DispatchTest, WaitingMessagesRunBeforeTheBodyIsRead) {
  EnableAllBindings();
  SetBody({0x9F});
  // A message already queued: a mode click (its request), and it rewrites the
  // body, which only counts if the body is read after it.
  backend.Post([this] {
    form.window().device.RadioButton4.Click();
    SetBody({0xA1, 0x84, 0x02});
  });
  form.dispatcher().ThreadMessage(form.adapter().Link().RxBuf);
  test::RunKeystrokes(form.injector(), platform);

  EXPECT_EQ(SelectedMode(), 4);
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kShift), Pause(), Down(0x41), Up(0x41), Up(kShift)}));
  // Both requests wait, in the order placed: the click's mode, then the
  // frame's beep. Neither replaces the other.
  EXPECT_EQ(form.adapter().Link().WaitingRequests(), (std::vector<link::Request>{{0xFA, 0x04}, {0xF0, 0x01}}));
}

// --- version and mode report ---

TEST_F(DispatchTest, VersionCaptionIsPlainDecimal) {
  struct Case {
    std::uint8_t major, minor;
    const wchar_t* caption;
  };
  const Case cases[] = {{1, 5, L"1.5"}, {2, 10, L"2.10"}, {3, 10, L"3.10"}, {0, 0, L"0.0"}, {255, 7, L"255.7"}};
  for (const Case& c : cases) {
    form.tray().AVC_LAN.SetImageIndex(kTrayRed);
    Deliver({0xAF, c.major, c.minor, 0x61});
    EXPECT_EQ(form.window().about.Label14.caption(), c.caption);
    EXPECT_EQ(form.tray().AVC_LAN.image_index(), kTrayGreen);
  }
}

// A report still naming the mode before the user's click is the answer to an
// earlier poll: the click stands until the adapter reports it, a third mode
// comes, or the hold time is over.
TEST_F(DispatchTest, UsersModeChoiceIsNotUndoneByAReportOfTheModeBefore) {
  struct Case {
    const char* what;
    std::uint8_t next_report;  // after the stale one
    bool timer_expires_first;
    int selected_after;
    Bytes echo;
  };
  const Case cases[] = {
      {"the adapter reports the chosen mode", 0x62, false, 2, {}},
      {"a third mode", 0x64, false, 4, {0xFA, 0x04}},
      {"the mode before, after the hold time", 0x43, true, 1, {0xFA, 0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver({0xAF, 0x01, 0x05, 0x43});  // the adapter runs CD CH
    Sent();
    form.window().device.RadioButton2.Click();
    EXPECT_EQ(Slot(), (Bytes{0xFA, 0x02}));
    Sent();
    ASSERT_TRUE(form.mode().Timer4.enabled());
    EXPECT_EQ(form.mode().Timer4.interval(), 2000u);
    // The answer to the poll before the click.
    Deliver({0xAF, 0x01, 0x05, 0x43});
    EXPECT_EQ(SelectedMode(), 2);
    EXPECT_EQ(Slot(), Bytes{});
    if (c.timer_expires_first) form.mode().Timer4.Fire();
    Deliver({0xAF, 0x01, 0x05, c.next_report});
    EXPECT_EQ(SelectedMode(), c.selected_after);
    EXPECT_EQ(Slot(), c.echo);
    EXPECT_FALSE(form.mode().Timer4.enabled());
    Sent();
  }
}

// The adapter's mode reports, one after another: a character of the mode
// table selects its button and echoes the mode once per change of the
// selection; any other keeps the selection and echoes nothing. Every report
// also shows its version and turns the icon green.
struct ModeStep {
  std::uint8_t character;
  int selected;
  bool echoes;
};
struct ModeReportCase {
  const char* what;
  int clicked;  // the mode button clicked before the reports; 0: none
  std::uint8_t major, minor;
  std::vector<ModeStep> steps;
};
std::ostream& operator<<(std::ostream& os, const ModeReportCase& c) { return os << c.what; }

class ModeReportTest : public DispatchFixture, public ::testing::TestWithParam<ModeReportCase> {};

TEST_P(ModeReportTest, SelectsItsButtonAndEchoesOnlyOnAChange) {
  const ModeReportCase& c = GetParam();
  EXPECT_EQ(SelectedMode(), 0);
  fw::RadioButton* buttons[] = {&form.window().device.RadioButton1, &form.window().device.RadioButton2,
                                &form.window().device.RadioButton3, &form.window().device.RadioButton4,
                                &form.window().device.RadioButton5};
  if (c.clicked != 0) {
    buttons[c.clicked - 1]->Click();
    Sent();
  }
  const std::wstring version = std::to_wstring(c.major) + L"." + std::to_wstring(c.minor);
  for (const ModeStep& step : c.steps) {
    SCOPED_TRACE(::testing::Message() << "character 0x" << std::hex << int(step.character));
    form.tray().AVC_LAN.SetImageIndex(kTrayRed);
    Deliver({0xAF, c.major, c.minor, step.character});
    EXPECT_EQ(SelectedMode(), step.selected);
    const Bytes echo = step.echoes ? Bytes{0xFA, static_cast<std::uint8_t>(step.selected)} : Bytes{};
    EXPECT_EQ(Slot(), echo);
    EXPECT_EQ(form.window().about.Label14.caption(), version);
    EXPECT_EQ(form.tray().AVC_LAN.image_index(), kTrayGreen);
    Sent();
  }
  EXPECT_EQ(form.window().device.RadioButton1.caption(), L"CD CH");  // the button 'C' selects
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ModeReportTest,
    ::testing::Values(
        ModeReportCase{"a repeat echoes nothing", 0, 0x01, 0x05, {{0x43, 1, true}, {0x43, 1, false}, {0x65, 5, true}}},
        ModeReportCase{"each character selects its button",
                       0,
                       0x01,
                       0x05,
                       {{0x43, 1, true}, {0x62, 2, true}, {0x63, 3, true}, {0x64, 4, true}, {0x65, 5, true}, {0x43, 1, true}}},
        ModeReportCase{"characters outside the table keep the clicked mode",
                       3,
                       0x03,
                       0x0A,
                       {{0x61, 3, false},
                        {0x41, 3, false},
                        {0x42, 3, false},
                        {0x45, 3, false},
                        {0x66, 3, false},
                        {0x00, 3, false},
                        {0x01, 3, false},
                        {0xC3, 3, false}}}));

TEST_F(DispatchTest, ModeButtonsSendTheirNumberOnlyWhenTheyBecomeSelected) {
  fw::RadioButton* buttons[] = {&form.window().device.RadioButton1, &form.window().device.RadioButton2, &form.window().device.RadioButton3,
                                &form.window().device.RadioButton4, &form.window().device.RadioButton5};
  for (int n = 1; n <= 5; ++n) {
    buttons[n - 1]->Click();
    EXPECT_EQ(Slot(), (Bytes{0xFA, static_cast<std::uint8_t>(n)}));
    Sent();
    buttons[n - 1]->Click();
    EXPECT_EQ(Slot(), Bytes{}) << "second click on " << n;
  }
}

// --- button table ---

struct RowCase {
  std::uint8_t group, code;
  Binding binding;
  bool beep;
};

class ButtonRowTest : public DispatchFixture, public ::testing::TestWithParam<RowCase> {};

TEST_P(ButtonRowTest, PressesItsOwnBindingOnly) {
  const RowCase& c = GetParam();
  EnableAllBindings();
  const std::uint8_t key = static_cast<std::uint8_t>(0x41 + c.binding);
  Deliver({0xA1, c.group, c.code});

  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kShift), Pause(), Down(key), Up(key), Up(kShift)}));
  EXPECT_EQ(Slot(), (c.beep ? Bytes{0xF0, 0x01} : Bytes{}));
  // The beep is placed only once the keystroke is complete.
  EXPECT_EQ(pending_at_key, std::vector<std::int32_t>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Rows, ButtonRowTest,
                         ::testing::Values(RowCase{0x84, 0x02, MAP, true}, RowCase{0x84, 0x04, DEST, true},
                                           RowCase{0x84, 0x01, MENU, true}, RowCase{0x80, 0x01, MAINT, true},
                                           RowCase{0x80, 0x08, CALENDAR, true},
                                           RowCase{0x80, 0x40, LANGUAGE, true}, RowCase{0x40, 0x94, FF, false},
                                           RowCase{0x40, 0x95, RR, false}, RowCase{0x40, 0x98, FS, false},
                                           RowCase{0x40, 0x99, RS, false}));

TEST_F(DispatchTest, PairsOutsideTheTableMatchNothing) {
  EnableAllBindings();
  const std::pair<std::uint8_t, std::uint8_t> pairs[] = {
      {0x84, 0x08}, {0x80, 0x02}, {0x84, 0x40}, {0x40, 0x01}, {0x80, 0x94},
      {0x00, 0x94}, {0x41, 0x94}, {0x40, 0x96}, {0x00, 0x00}, {0xFF, 0xFF}};
  for (auto [group, code] : pairs) {
    Deliver({0xA1, group, code});
    EXPECT_TRUE(platform.input.empty()) << int(group) << " " << int(code);
    EXPECT_EQ(Slot(), Bytes{}) << int(group) << " " << int(code);
  }
}

TEST_F(DispatchTest, MapWithCtrlShiftPressesThenBeeps) {
  form.settings().bindings[MAP] = {1, 0x41, 3};
  Deliver({0xA1, 0x84, 0x02});
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl), Down(kShift), Pause(), Down(0x41), Up(0x41),
                                                Up(kCtrl), Up(kShift)}));
  EXPECT_EQ(Slot(), (Bytes{0xF0, 0x01}));
}

TEST_F(DispatchTest, DisabledBindingInjectsNothingAndDoesNotBeep) {
  EnableAllBindings();
  form.settings().bindings[MAP].enabled = 0;
  form.settings().bindings[FF].enabled = 0;
  form.window().device.RadioButton2.Click();  // a request already waiting
  Deliver({0xA1, 0x84, 0x02});
  Deliver({0xA1, 0x40, 0x94});
  EXPECT_TRUE(platform.input.empty());
  EXPECT_EQ(Slot(), (Bytes{0xFA, 0x02}));
}

}  // namespace
}  // namespace zx
