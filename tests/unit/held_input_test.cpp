// What the program holds pressed, and what it does with it when the adapter
// goes or the program ends: the input injector on its own, then the whole
// program on the headless framework with a real link thread over the fake
// driver, where the link's posted close reaches the injector.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/keys.h"
#include "framework/headless.h"
#include "input/input_injector.h"
#include "link/codec.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"
#include "tests/unit/eventually.h"
#include "tests/unit/fake_d2xx.h"

namespace zx {
namespace {

using Event = FakePlatform::InputEvent;
using test::Eventually;
using test::FakeD2xx;
using test::Hex;

Event Key(std::uint8_t vk, bool up) { return {Event::Kind::kKey, vk, 0, up ? kKeyEventKeyUp : 0u, 0}; }
Event Mouse(std::uint32_t flags) { return {Event::Kind::kMouse, flags, 0, 0, 0}; }

int Count(const std::vector<Event>& input, const Event& e) {
  return static_cast<int>(std::count(input.begin(), input.end(), e));
}

TEST(InputInjector, ReleaseAllLetsGoOfWhatIsHeldOnceAndTellsTheListeners) {
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector injector(app, platform);
  int told = 0;
  injector.OnRelease([&] { ++told; });

  injector.KeyDown(kVkControl);
  injector.KeyDown(kVkMenu);
  injector.KeyDown(kVkControl);  // a second press of a held key is held once
  injector.LeftDown();
  platform.input.clear();
  injector.ReleaseAll("test");
  // In the order they went down, the button last.
  EXPECT_EQ(platform.input, (std::vector<Event>{Key(kVkControl, true), Key(kVkMenu, true), Mouse(kMouseLeftUp)}));
  EXPECT_EQ(told, 1);
  const std::vector<std::string> log = platform.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "input released (test): key 17, key 18, left button"), log.end());

  // Nothing held: nothing sent, the listeners are still told.
  platform.input.clear();
  injector.ReleaseAll("again");
  EXPECT_TRUE(platform.input.empty());
  EXPECT_EQ(told, 2);

  // What was let go of in the ordinary way is not let go of again.
  injector.KeyDown(0x41);
  injector.KeyUp(0x41);
  injector.LeftDown();
  injector.LeftUp();
  platform.input.clear();
  injector.ReleaseAll("after");
  EXPECT_TRUE(platform.input.empty());
}

// Windows drops input to a program with higher rights without a word: the
// user is told once per run, and the input goes out all the same.
TEST(InputInjector, InputForAnElevatedProgramIsToldOnceAndInjectedAnyway) {
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector injector(app, platform);
  int notices = 0;
  injector.OnElevatedTarget([&] { ++notices; });
  injector.KeyDown(0x41);
  injector.KeyUp(0x41);
  EXPECT_EQ(notices, 0);
  platform.foreground_elevated = true;
  injector.KeyDown(kVkControl);
  injector.KeyDown(0x41);
  injector.KeyUp(0x41);
  injector.KeyUp(kVkControl);
  injector.LeftDown();
  injector.LeftUp();
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Count(platform.input, Key(0x41, false)), 2);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftDown)), 1);
  const std::vector<std::string> log = platform.LogLines();
  EXPECT_EQ(std::count(log.begin(), log.end(), "input goes to a program that runs as administrator; Windows drops it"),
            1);
}

// The whole program with its link thread on the fake driver.
class HeldInputTest : public ::testing::Test {
 protected:
  HeldInputTest() {
    platform.driver = FakeD2xx::table();
    // A right click after 1 s of holding; identity mapping: raw x is the
    // pixel x, 255 - raw y the pixel y.
    auto& values = platform.registry.keys[kSettingsKey].values;
    for (const auto& [name, text] : {std::pair{L"RB_Enable", L"1"}, {L"RBTime", L"1"}, {L"XRez", L"1"},
                                     {L"YRez", L"1"}, {L"MAP_Enable", L"1"}, {L"mapKey", L"65"},
                                     {L"mapStat", L"1"}})
      values[name] = {RegValue::Type::kString, text};
    form.adapter().SetLinkExitWait(std::chrono::seconds(60));
    form.Create();
    form.CreateCalibrationScreen();
    Open();
  }
  ~HeldInputTest() override {
    if (form.created()) form.Destroy();
  }

  void Open() {
    driver.Attach(link::kAdapterDescription);
    AwaitOpened();
  }
  // Runs the main thread until the link's open has been told: the notice
  // waits among the frames, ahead of the first one read after it.
  void AwaitOpened() {
    ASSERT_TRUE(Eventually([&] { return form.adapter().IsOpen(); }));
    ASSERT_TRUE(Eventually([&] {
      backend.ProcessMessages();
      return form.bridge().LinkReported == 1;
    }));
  }
  // One frame from the adapter, handled as the link hands it over.
  void Frame(const std::vector<std::uint8_t>& payload) {
    driver.Arrive(link::EncodeFrame(payload));
    ASSERT_TRUE(backend.RunOneHandOver(20000));
  }
  // Runs the main thread until the link's close has been told.
  void AwaitClosed() {
    ASSERT_TRUE(Eventually([&] {
      backend.ProcessMessages();
      return form.bridge().LinkReported == 0;
    }));
  }

  FakeD2xx driver;
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
};

struct LossCase {
  const char* name;
  void (*lose)(HeldInputTest& t);
  bool replug;  // the adapter has to be attached again afterwards
};

class LinkLossTest : public HeldInputTest, public ::testing::WithParamInterface<LossCase> {
 public:
  void Unplug() { driver.Unplug(); }
  void BadChecksum() { driver.Arrive(Hex("0F 0F A1 84 02 00 04")); }
  void ClientRelease() {
    constexpr std::uint64_t kClient = 0x4711;
    form.Message({form.bridge().client_messages().WM_AVC_Request, kClient, 0});
    const std::string text = "03B000";
    // The link lets go of the adapter at once, the bus silent.
    form.ReceiveCopyData({kClient, 0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
};

TEST_P(LinkLossTest, DuringATouchReleasesTheButtonOnceAndTheNextTouchPressesAnew) {
  Frame({MsgTouch, 100, 155});  // pressed at (100, 100)
  Frame({MsgTouch, 101, 155});  // held still: the hold timer is armed
  ASSERT_TRUE(form.touch().Timer2.enabled());
  GetParam().lose(*this);
  AwaitClosed();

  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftDown)), 1);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 1);
  // Stopped, a tick already on its way runs nothing (the framework's rule).
  EXPECT_FALSE(form.touch().Timer2.enabled());
  EXPECT_EQ(Count(platform.input, Mouse(kMouseRightDown)), 0);
  EXPECT_FALSE(form.touch().TouchDown);
  EXPECT_FALSE(form.touch().RightClicked);

  form.adapter().SetLinkEnabled(true);
  if (GetParam().replug) driver.Attach(link::kAdapterDescription);
  AwaitOpened();
  platform.input.clear();
  Frame({MsgTouch, 30, 225});
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftDown)), 1);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LinkLossTest,
    ::testing::Values(
        LossCase{"Unplug", [](HeldInputTest& t) { static_cast<LinkLossTest&>(t).Unplug(); }, true},
        LossCase{"BadChecksum", [](HeldInputTest& t) { static_cast<LinkLossTest&>(t).BadChecksum(); }, false},
        LossCase{"ClientRelease", [](HeldInputTest& t) { static_cast<LinkLossTest&>(t).ClientRelease(); }, false}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

TEST_F(HeldInputTest, ModifiersOfAKeystrokeCutOffByTheLinkAreReleasedOnce) {
  // The link goes while the keystroke waits for its modifiers to settle.
  Frame({MsgButton, 0x84, 0x02});  // MAP: Ctrl+A
  ASSERT_TRUE(form.injector().KeystrokeTimer.enabled());
  driver.Unplug();
  AwaitClosed();
  EXPECT_FALSE(form.injector().KeystrokeTimer.enabled());
  EXPECT_EQ(Count(platform.input, Key(kVkControl, false)), 1);
  EXPECT_EQ(Count(platform.input, Key(kVkControl, true)), 1);
  EXPECT_TRUE(form.injector().held_keys().empty());
}

// Touches read while the main thread was busy, then a bad checksum: the close
// is acted on after them, so the button it lets go of stays up. Told ahead of
// the frames, it found nothing to release and the touches pressed again.
TEST_F(HeldInputTest, ACloseWaitsForTheFramesReadBeforeIt) {
  driver.Arrive(link::EncodeFrame(std::vector<std::uint8_t>{MsgTouch, 100, 155}));
  driver.Arrive(link::EncodeFrame(std::vector<std::uint8_t>{MsgTouch, 101, 155}));
  driver.Arrive(Hex("0F 0F A1 84 02 00 04"));
  ASSERT_TRUE(Eventually([&] { return !form.adapter().IsOpen(); }));
  AwaitClosed();
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftDown)), 1);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 1);
  EXPECT_FALSE(form.touch().TouchDown);
  EXPECT_FALSE(form.touch().Timer2.enabled());
}

// The ignition goes off in the middle of a touch: the button comes up, the
// adapter is closed before the sleep and opened again after the wake.
TEST_F(HeldInputTest, SleepReleasesHeldInputAndClosesTheAdapterAndTheWakeOpensItAgain) {
  Frame({MsgTouch, 100, 155});
  const auto closes = [&] {
    const auto calls = driver.calls();
    return std::count(calls.begin(), calls.end(), "FT_Close()");
  };
  form.ReceivePower(fw::PowerEvent::kSuspend);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 1);
  EXPECT_FALSE(form.adapter().IsOpen());
  EXPECT_EQ(closes(), 1);
  AwaitClosed();
  form.ReceivePower(fw::PowerEvent::kResume);
  AwaitOpened();
  platform.input.clear();
  Frame({MsgTouch, 30, 225});
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftDown)), 1);
  EXPECT_TRUE(backend.errors().empty());
}

TEST_F(HeldInputTest, EndOfTheSessionReleasesTheButtonClosesTheAdapterAndStoresNothing) {
  Frame({MsgTouch, 100, 155});
  const auto stored = platform.registry.keys[kSettingsKey].values;
  form.settings().RGB_Ena = 1;  // changed, never saved
  form.ReceivePower(fw::PowerEvent::kSessionEnding);
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 1);
  EXPECT_FALSE(driver.open());
  EXPECT_EQ(platform.registry.keys[kSettingsKey].values, stored);
}

// A keystroke for an elevated program: a balloon from the tray says why it
// goes nowhere, once.
TEST_F(HeldInputTest, InputForAnElevatedProgramBringsOneBalloon) {
  platform.foreground_elevated = true;
  Frame({MsgButton, 0x84, 0x02});
  Frame({MsgButton, 0x84, 0x02});
  ASSERT_EQ(backend.balloons().size(), 1u);
  EXPECT_NE(backend.balloons()[0].text.find(L"администратора"), std::wstring::npos);
}

TEST_F(HeldInputTest, EndOfTheProgramDuringATouchReleasesTheButton) {
  Frame({MsgTouch, 100, 155});
  form.Destroy();
  EXPECT_EQ(Count(platform.input, Mouse(kMouseLeftUp)), 1);
  EXPECT_FALSE(form.touch().Timer2.enabled());
}

// An error raised while a frame is handled must wait until the link is free:
// a box inside the hand-over would hold the link, and with it every touch
// that could press the box's button.
class BoxBackend : public fw::HeadlessBackend {
 public:
  void ShowError(const std::wstring& caption, const std::wstring& text) override {
    fw::HeadlessBackend::ShowError(caption, text);
    shown_inside_hand_over = shown_inside_hand_over || handling;
    // The box is up: the link must hand over its next frame meanwhile.
    if (auto up = std::exchange(while_up, nullptr)) up();
  }
  bool handling = false;
  bool shown_inside_hand_over = false;
  std::function<void()> while_up;
};

TEST(HandOverErrors, ABoxRaisedByAFrameComesAfterTheHandOverAndTheLinkReadsOnMeanwhile) {
  FakeD2xx driver;
  FakePlatform platform;
  platform.driver = FakeD2xx::table();
  platform.registry.refuse_write = L"XRez";  // the calibration cannot be stored
  BoxBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
  form.adapter().SetLinkExitWait(std::chrono::seconds(60));
  form.Create();
  form.CreateCalibrationScreen();
  driver.Attach(link::kAdapterDescription);
  ASSERT_TRUE(Eventually([&] { return form.adapter().IsOpen(); }));

  auto frame = [&](const std::vector<std::uint8_t>& payload) {
    driver.Arrive(link::EncodeFrame(payload));
    backend.handling = true;
    const bool delivered = backend.RunOneHandOver(20000);
    backend.handling = false;
    return delivered;
  };
  form.touch().StartCalibration();
  ASSERT_TRUE(frame({MsgTouch, 20, 230}));
  ASSERT_TRUE(frame({MsgTouch, 0, 0}));
  ASSERT_TRUE(frame({MsgTouch, 230, 20}));  // the second point: its save is refused
  EXPECT_TRUE(backend.errors().empty());

  bool next_frame = false;
  backend.while_up = [&] {
    next_frame = frame({0xA3, 0x07});
  };
  ASSERT_TRUE(Eventually([&] {
    backend.ProcessMessages();
    return !backend.errors().empty();
  }));
  EXPECT_FALSE(backend.shown_inside_hand_over);
  EXPECT_TRUE(next_frame);
  form.Destroy();
}

}  // namespace
}  // namespace zx
