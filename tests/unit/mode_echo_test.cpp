// The adapter's mode report echoed back: one mode request per change of the
// selection, whether a report or the user's click changed it. The settings
// window on its own, a fake adapter recording every request.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/texts.h"
#include "framework/headless.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/component_fakes.h"
#include "ui/settings_window.h"

namespace zx {
namespace {

TEST(ModeEcho, EachChangeOfTheSelectionPlacesOneModeRequest) {
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  fw::Form form{app, "Form1", L"TForm1"};
  test::FakeSettings settings;
  test::FakeAdapter adapter;
  Texts texts;
  SettingsWindow window{form, platform, settings, adapter, texts, {[](std::int32_t) {}, [] {}}};
  using Requests = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
  auto placed = [&] { return std::exchange(adapter.requests, {}); };
  window.SelectMode('C');
  EXPECT_EQ(placed(), (Requests{{CmdMode, 1}}));
  window.SelectMode('C');
  EXPECT_EQ(placed(), Requests{});
  window.SelectMode('d');
  EXPECT_EQ(placed(), (Requests{{CmdMode, 4}}));
  window.device.RadioButton2.Click();
  EXPECT_EQ(placed(), (Requests{{CmdMode, 2}}));
}

}  // namespace
}  // namespace zx
