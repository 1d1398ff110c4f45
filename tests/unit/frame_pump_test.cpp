// The link never waits for the main thread: frames that arrive while the main
// thread is held up (a modal loop, a slow handler) are queued and acted on in
// order, from inside a modal loop too, and the ends (sleep, session end, exit)
// let go of held input, close the adapter and act on no frame afterwards. The
// whole program on the headless framework with a real link thread over the
// fake driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/keys.h"
#include "framework/headless.h"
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

constexpr std::uint64_t kClient = 0x4711;

Event Mouse(std::uint32_t flags) { return {Event::Kind::kMouse, flags, 0, 0, 0}; }
Event Cursor(int x, int y) {
  return {Event::Kind::kCursor, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0, 0};
}

// Sees each mouse event as it is injected.
class WatchedPlatform : public FakePlatform {
 public:
  void MouseEvent(std::uint32_t flags) override {
    FakePlatform::MouseEvent(flags);
    if (on_mouse) on_mouse(flags);
  }
  std::function<void(std::uint32_t)> on_mouse;
};

// The program with the adapter open and the link's open told.
struct Program {
  Program() {
    platform.driver = FakeD2xx::table();
    // Identity mapping: raw x is the pixel x, 255 - raw y the pixel y; MAP is Ctrl+A.
    auto& values = platform.registry.keys[kSettingsKey].values;
    for (const auto& [name, text] : {std::pair{L"XRez", L"1"}, {L"YRez", L"1"}, {L"MAP_Enable", L"1"},
                                     {L"mapKey", L"65"}, {L"mapStat", L"1"}})
      values[name] = {RegValue::Type::kString, text};
    form.Create();
    form.CreateCalibrationScreen();
    driver.Attach(link::kAdapterDescription);
    EXPECT_TRUE(Eventually([&] { return form.adapter().IsOpen(); }));
    EXPECT_TRUE(Eventually([&] {
      backend.ProcessMessages();
      return form.bridge().LinkReported == 1;
    }));
    platform.input.clear();
  }
  ~Program() {
    if (form.created()) form.Destroy();
  }

  // Bytes of several frames in one read, as they come after a busy moment.
  void Arrive(std::initializer_list<std::vector<std::uint8_t>> payloads) {
    std::vector<std::uint8_t> bytes;
    for (const auto& p : payloads) {
      const std::vector<std::uint8_t> f = link::EncodeFrame(p);
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    driver.Arrive(bytes);
  }
  // The link has read everything: it did not wait for the main thread.
  bool AllRead() {
    return Eventually([&] { return driver.pending() == 0; });
  }
  int Closes() {
    const auto calls = driver.calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), "FT_Close()"));
  }
  int Count(const Event& e) { return static_cast<int>(std::count(platform.input.begin(), platform.input.end(), e)); }

  FakeD2xx driver;
  WatchedPlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  TForm1 form{app, platform};
};

class FramePumpTest : public ::testing::Test, public Program {};

TEST_F(FramePumpTest, TheLinkReadsAndWritesOnWhileTheMainThreadIsHeldUp) {
  // Nothing runs on the main thread meanwhile.
  Arrive({{MsgTouch, 10, 245}, {MsgTouch, 20, 235}, {MsgTouch, 0, 0}, {MsgButton, 0x84, 0x02}});
  ASSERT_TRUE(AllRead());
  form.adapter().PlaceRequest(CmdStatus, 0x01);
  EXPECT_TRUE(Eventually([&] { return !driver.writes().empty(); }));
  EXPECT_TRUE(platform.input.empty());

  ASSERT_TRUE(backend.RunOneHandOver(20000));
  EXPECT_EQ(platform.input, (std::vector<Event>{Cursor(10, 10), Mouse(kMouseLeftDown), Cursor(20, 20),
                                                Mouse(kMouseLeftUp), Event{Event::Kind::kKey, kVkControl, 0, 0, 0}}));
}

// The press of a touch starts a modal loop (the caption's move loop, a menu):
// the loop takes the main thread, and the frames that follow are acted on
// inside it; the release's left-up ends it.
TEST_F(FramePumpTest, FramesAreActedOnInsideAModalLoopAndTheReleaseEndsIt) {
  bool loop_ended = false, moved_in_loop = false;
  platform.on_mouse = [&](std::uint32_t flags) {
    if (flags != kMouseLeftDown) return;
    // The system queues the click; its handling enters the loop, which runs
    // until the button is up, while the finger moves on and is lifted.
    backend.Post([&] {
      // The move read with the press is acted on in the loop first.
      moved_in_loop = backend.RunOneHandOver(20000) && platform.input.back() == Cursor(11, 11);
      Arrive({{MsgTouch, 12, 243}, {MsgTouch, 0, 0}});
      while (form.injector().left_held() && backend.RunOneHandOver(20000)) {
      }
      loop_ended = !form.injector().left_held();
    });
  };
  // The press and a move in one read: the move waits while the loop starts.
  Arrive({{MsgTouch, 10, 245}, {MsgTouch, 11, 244}});
  ASSERT_TRUE(AllRead());
  ASSERT_TRUE(backend.RunOneHandOver(20000));
  EXPECT_TRUE(moved_in_loop);
  EXPECT_TRUE(loop_ended);
  EXPECT_EQ(platform.input, (std::vector<Event>{Cursor(10, 10), Mouse(kMouseLeftDown), Cursor(11, 11),
                                                Cursor(12, 12), Mouse(kMouseLeftUp)}));
  // The next touch works as any other.
  platform.on_mouse = nullptr;
  platform.input.clear();
  Arrive({{MsgTouch, 30, 225}});
  ASSERT_TRUE(backend.RunOneHandOver(20000));
  EXPECT_EQ(Count(Mouse(kMouseLeftDown)), 1);
}

// The ends met with frames waiting and inside a frame's handling (the end
// arrives while a button report is sent to a client that does not answer).
TEST(FramePump, EveryEndReleasesClosesAndActsOnNoFrameAfterwards) {
  enum class End { kSuspend, kSessionEnding, kExit };
  struct Case {
    const char* name;
    End end;
    bool inside_frame;
  };
  const Case cases[] = {
      {"suspend with frames waiting", End::kSuspend, false},
      {"session end with frames waiting", End::kSessionEnding, false},
      {"exit with frames waiting", End::kExit, false},
      {"suspend inside a frame", End::kSuspend, true},
      {"session end inside a frame", End::kSessionEnding, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Program t;
    auto end = [&] {
      const auto start = std::chrono::steady_clock::now();
      switch (c.end) {
        case End::kSuspend: t.form.ReceivePower(fw::PowerEvent::kSuspend); break;
        case End::kSessionEnding: t.form.ReceivePower(fw::PowerEvent::kSessionEnding); break;
        case End::kExit: t.form.Destroy(); break;
      }
      // The end does not wait on the main thread, which is here.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
      EXPECT_EQ(t.Closes(), 1);
      EXPECT_FALSE(t.form.injector().left_held());
    };
    t.Arrive({{MsgTouch, 10, 245}});
    ASSERT_TRUE(t.backend.RunOneHandOver(20000));
    ASSERT_TRUE(t.form.injector().left_held());
    const std::size_t before_end = t.platform.input.size();
    if (c.inside_frame) {
      t.form.Message({t.form.bridge().client_messages().WM_AVC_Request, kClient, 0});
      t.platform.on_copy = [&](const FakePlatform::CopySent&) {
        t.platform.on_copy = nullptr;
        end();
      };
      t.Arrive({{MsgButton, 0x84, 0x02}, {MsgTouch, 40, 215}});
      ASSERT_TRUE(t.AllRead());
      ASSERT_TRUE(t.backend.RunOneHandOver(20000));
    } else {
      t.Arrive({{MsgTouch, 20, 235}, {MsgTouch, 0, 0}, {MsgButton, 0x84, 0x02}, {MsgTouch, 40, 215}});
      ASSERT_TRUE(t.AllRead());
      end();
      t.backend.RunOneHandOver(0);
    }
    t.backend.ProcessMessages();
    // After the end: only the left-up of the release for it.
    EXPECT_EQ(std::vector<Event>(t.platform.input.begin() + static_cast<long>(before_end), t.platform.input.end()),
              (std::vector<Event>{Mouse(kMouseLeftUp)}));
    EXPECT_FALSE(t.form.injector().KeystrokeTimer.enabled());
    EXPECT_FALSE(t.driver.open());
  }
}

}  // namespace
}  // namespace zx
