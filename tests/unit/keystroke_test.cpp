// Keystrokes on the injector's timer: whole and in order, touches passing
// during the pause, and what a release or the end does to one under way.
#include <gtest/gtest.h>

#include <vector>

#include "framework/headless.h"
#include "input/input_injector.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/keystrokes.h"

namespace zx {
namespace {

using Event = FakePlatform::InputEvent;

constexpr auto Down = test::KeyDown;
constexpr auto Up = test::KeyUp;
constexpr auto Pause = test::SettlingPause;
Event Cursor(int x, int y) {
  return {Event::Kind::kCursor, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0};
}
Event Mouse(std::uint32_t flags) { return {Event::Kind::kMouse, flags, 0, 0, 0}; }

constexpr std::uint8_t kCtrl = 0x11, kShift = 0x10;

class KeystrokeTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector input{app, platform};
  std::vector<int> done;
};

TEST_F(KeystrokeTest, ASecondKeystrokeWaitsForTheFirstsLastEvent) {
  // Two buttons 50 ms apart: Ctrl+A, then Shift+B.
  input.Keystroke({kCtrl}, 0x41, 300, [&] { done.push_back(1); });
  input.Keystroke({kShift}, 0x42, 300, [&] { done.push_back(2); });
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl)}));
  EXPECT_EQ(input.keystrokes(), 2u);
  test::RunKeystrokes(input, platform);
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl), Pause(), Down(0x41), Up(0x41), Up(kCtrl), Down(kShift),
                                                Pause(), Down(0x42), Up(0x42), Up(kShift)}));
  EXPECT_EQ(done, (std::vector<int>{1, 2}));
  EXPECT_TRUE(input.held_keys().empty());
}

TEST_F(KeystrokeTest, ATouchDuringThePauseMovesAndPressesAtOnce) {
  input.Keystroke({kCtrl}, 0x41, 300, {});
  input.MoveTo(120, 80);
  input.LeftDown();
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl), Cursor(120, 80), Mouse(kMouseLeftDown)}));
  input.LeftUp();
  test::RunKeystrokes(input, platform);
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl), Cursor(120, 80), Mouse(kMouseLeftDown),
                                                Mouse(kMouseLeftUp), Pause(), Down(0x41), Up(0x41), Up(kCtrl)}));
}

TEST_F(KeystrokeTest, ADoneThatAsksForAnotherKeystrokeQueuesItBehind) {
  input.Keystroke({}, 0x41, 300, [&] { input.Keystroke({}, 0x43, 300, {}); });
  input.Keystroke({}, 0x42, 300, {});
  test::RunKeystrokes(input, platform);
  EXPECT_EQ(platform.input, (std::vector<Event>{Pause(), Down(0x41), Up(0x41), Pause(), Down(0x42), Up(0x42), Pause(),
                                                Down(0x43), Up(0x43)}));
}

// A release in the pause (the adapter goes, the system sleeps, the program
// ends): the modifiers come up, the key never goes down, nothing that waited
// follows, and no beep is asked for.
TEST_F(KeystrokeTest, AReleaseDuringThePauseCutsTheKeystrokeOff) {
  enum class End { kRelease, kAsleep, kStop };
  for (End end : {End::kRelease, End::kAsleep, End::kStop}) {
    SCOPED_TRACE(static_cast<int>(end));
    platform.input.clear();
    done.clear();
    input.Keystroke({kCtrl, kShift}, 0x41, 300, [&] { done.push_back(1); });
    input.Keystroke({}, 0x42, 300, [&] { done.push_back(2); });
    switch (end) {
      case End::kRelease: input.ReleaseAll("test"); break;
      case End::kAsleep: input.SetAsleep(true, "test"); break;
      case End::kStop: input.Stop("test"); break;
    }
    EXPECT_FALSE(input.KeystrokeTimer.enabled());
    EXPECT_EQ(input.keystrokes(), 0u);
    EXPECT_EQ(platform.input, (std::vector<Event>{Down(kCtrl), Down(kShift), Up(kCtrl), Up(kShift)}));
    EXPECT_TRUE(done.empty());
    // What comes later injects nothing while asleep or after the end.
    platform.input.clear();
    input.Keystroke({}, 0x43, 300, {});
    input.MoveTo(1, 2);
    input.LeftDown();
    test::RunKeystrokes(input, platform);
    if (end == End::kRelease) {
      EXPECT_EQ(platform.input, (std::vector<Event>{Cursor(1, 2), Mouse(kMouseLeftDown), Pause(), Down(0x43), Up(0x43)}));
      input.LeftUp();
    } else {
      EXPECT_TRUE(platform.input.empty());
    }
    input.SetAsleep(false, "test");
  }
}

TEST_F(KeystrokeTest, AWakeInjectsAgain) {
  input.SetAsleep(true, "test");
  input.SetAsleep(false, "test");
  input.Keystroke({}, 0x41, 0, {});
  EXPECT_EQ(platform.input, (std::vector<Event>{Down(0x41), Up(0x41)}));
}

}  // namespace
}  // namespace zx
