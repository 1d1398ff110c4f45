// The adapter's mode report echoed back: one mode request per change of the
// selection, whether a report or the user's click changed it, placed before
// the window is told to show the mode. The changer mode on its own, a fake
// adapter recording every request.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/headless.h"
#include "link/messages.h"
#include "mode/changer_mode.h"
#include "tests/unit/component_fakes.h"

namespace zx {
namespace {

TEST(ModeEcho, EachChangeOfTheSelectionPlacesOneModeRequest) {
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  test::FakeAdapter adapter;
  using Requests = std::vector<std::pair<std::uint8_t, std::uint8_t>>;
  Requests placed_when_shown;
  ChangerMode mode{app, adapter, [&](std::uint8_t) { placed_when_shown = adapter.requests; }};
  auto placed = [&] { return std::exchange(adapter.requests, {}); };
  mode.SelectMode('C');
  EXPECT_EQ(placed_when_shown, (Requests{{CmdMode, 1}})) << "the echo waits for the redraw";
  EXPECT_EQ(placed(), (Requests{{CmdMode, 1}}));
  mode.SelectMode('C');
  EXPECT_EQ(placed(), Requests{});
  mode.SelectMode('d');
  EXPECT_EQ(placed(), (Requests{{CmdMode, 4}}));
  mode.Clicked(2);
  EXPECT_EQ(placed(), (Requests{{CmdMode, 2}}));
}

}  // namespace
}  // namespace zx
