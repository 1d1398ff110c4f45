// The framework's rules around the windows that need no window: where a form
// centred on the work area goes, which of the system's repeated power reports
// reach the form, when a tray balloon is shown, and which timer ticks run.
#include <gtest/gtest.h>

#include <vector>

#include "framework/headless.h"

namespace fw {
namespace {

TEST(CenteredInTest, CentresInTheAreaAndKeepsALargerWindowsCornerInIt) {
  struct Case {
    const char* what;
    Rect area;
    int width, height;
    Rect expected;
  };
  const Case cases[] = {
      {"fits", {0, 0, 1024, 768}, 335, 417, {344, 175, 335, 417}},
      {"taskbar at the bottom", {0, 0, 1920, 1040}, 500, 600, {710, 220, 500, 600}},
      {"taskbar at the top or left", {62, 40, 1858, 1040}, 500, 600, {741, 260, 500, 600}},
      {"monitor left of the primary's origin", {-1280, 0, 1280, 984}, 400, 300, {-840, 342, 400, 300}},
      {"as large as the area", {0, 0, 800, 480}, 800, 480, {0, 0, 800, 480}},
      {"taller than the area", {0, 30, 800, 450}, 300, 600, {250, 30, 300, 600}},
      {"wider than the area", {10, 0, 800, 480}, 900, 100, {10, 190, 900, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(CenteredIn(c.area, c.width, c.height), c.expected) << c.what;
}

TEST(FormPowerTest, EachSleepAndWakeReachesTheFormOnceAndEverySessionEndDoes) {
  using E = PowerEvent;
  struct Case {
    const char* what;
    std::vector<E> reported;
    std::vector<E> delivered;
  };
  const Case cases[] = {
      {"a cycle", {E::kSuspend, E::kResume}, {E::kSuspend, E::kResume}},
      {"told twice of each", {E::kSuspend, E::kSuspend, E::kResume, E::kResume}, {E::kSuspend, E::kResume}},
      {"a wake whose sleep was missed", {E::kResume, E::kResume}, {E::kResume}},
      {"two cycles", {E::kSuspend, E::kResume, E::kSuspend, E::kResume},
       {E::kSuspend, E::kResume, E::kSuspend, E::kResume}},
      {"session end, asleep or not", {E::kSessionEnding, E::kSuspend, E::kSessionEnding},
       {E::kSessionEnding, E::kSuspend, E::kSessionEnding}},
  };
  for (const Case& c : cases) {
    HeadlessBackend backend;
    Application app(backend);
    Form form(app, "Main", L"TMain");
    std::vector<E> delivered;
    form.OnPower = [&](E event) { delivered.push_back(event); };
    for (E event : c.reported) form.ReceivePower(event);
    EXPECT_EQ(delivered, c.delivered) << c.what;
  }
}

TEST(TrayBalloonTest, ShownAtOnceOnAShownIconAndOtherwiseWithItsShowing) {
  HeadlessBackend backend;
  Application app(backend);
  Form form(app, "Main", L"TMain");
  TrayIcon tray(app, "Tray");
  const Balloon first{L"Zarvex Interface", L"первое", BalloonIcon::kInfo};
  const Balloon last{L"Zarvex Interface", L"последнее", BalloonIcon::kWarning};
  tray.ShowBalloon(first.title, first.text, first.icon);
  tray.ShowBalloon(last.title, last.text, last.icon);
  EXPECT_TRUE(backend.balloons().empty()) << "no icon to show it beside";
  tray.Show(form);
  // Only the latest of those asked for while hidden.
  EXPECT_EQ(backend.balloons(), std::vector<Balloon>{last});
  tray.ShowBalloon(first.title, first.text);
  EXPECT_EQ(backend.balloons(), (std::vector<Balloon>{last, first}));
  // Shown again later, nothing is repeated.
  tray.Hide();
  tray.Show(form);
  EXPECT_EQ(backend.balloons().size(), 2u);
}

// A tick already queued when its timer was stopped (Windows keeps a posted
// WM_TIMER after KillTimer) runs nothing: the components rely on a stopped
// timer staying silent.
TEST(TimerTest, OnlyAnEnabledTimerWithAnIntervalRunsItsHandler) {
  HeadlessBackend backend;
  Application app{backend};
  Timer timer(app, "T");
  int ran = 0;
  timer.OnTimer = [&] { ++ran; };
  struct Case {
    const char* what;
    std::uint32_t interval;
    bool enabled;
    int runs;
  };
  const Case cases[] = {{"never enabled", 100, false, 0},
                        {"enabled", 100, true, 1},
                        {"stopped", 100, false, 0},
                        {"interval 0", 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ran = 0;
    timer.SetInterval(c.interval);
    timer.SetEnabled(c.enabled);
    timer.Fire();
    EXPECT_EQ(ran, c.runs);
  }
}

}  // namespace
}  // namespace fw
