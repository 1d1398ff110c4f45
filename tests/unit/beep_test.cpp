// Adapter::Beep, the beep every component and the client ask for: its text is
// read as a number and its low byte goes to the adapter, against a fake
// adapter's request path.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/messages.h"
#include "settings/convert.h"
#include "tests/unit/component_fakes.h"

namespace zx {
namespace {

using Requests = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

TEST(BeepTest, QueuesTheLowByteOfTheValue) {
  const std::pair<const char*, std::uint8_t> cases[] = {{"$01", 0x01}, {"2", 0x02},   {"$02", 0x02},
                                                        {"$1FF", 0xFF}, {"$0a", 0x0A}, {"$0A", 0x0A},
                                                        {"256", 0x00},  {"-1", 0xFF}};
  for (const auto& [text, code] : cases) {
    test::FakeAdapter adapter;
    adapter.Beep(text);
    EXPECT_EQ(adapter.requests, (Requests{{CmdBeep, code}})) << text;
  }
}

TEST(BeepTest, ATextThatIsNoNumberRaisesAndPlacesNothing) {
  for (const std::string text : {"$G1", "", "$", "1G", "$0x1", "0A"}) {
    test::FakeAdapter adapter;
    adapter.PlaceRequest(CmdMode, 0x02);
    try {
      adapter.Beep(text);
      ADD_FAILURE() << "no error for \"" << text << "\"";
    } catch (const ConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
    EXPECT_EQ(adapter.requests, (Requests{{CmdMode, 0x02}})) << text;
  }
}

}  // namespace
}  // namespace zx
