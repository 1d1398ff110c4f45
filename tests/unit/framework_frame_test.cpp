// The framework's rules around the windows that need no window: when a tray
// balloon is shown.
#include <gtest/gtest.h>

#include <vector>

#include "framework/headless.h"

namespace fw {
namespace {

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

}  // namespace
}  // namespace fw
