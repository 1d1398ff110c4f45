// Key events as a keyboard gives them: scan codes from the layout and the
// extended-key flag, event by event (a binding's whole keystroke: keys_test).
#include <gtest/gtest.h>

#include <vector>

#include "input/key_input.h"
#include "platform/fake/fake_platform.h"

namespace zx {
namespace {

TEST(KeyboardEventTest, ScanCodeWithoutPrefixAndTheExtendedFlagExactlyForPrefixedKeys) {
  struct Case {
    const char* what;
    std::uint8_t vk;
    std::uint16_t scan;  // as the layout gives it
    KeyInput press;
  };
  const Case cases[] = {
      {"letter", 0x41, 0x001E, {0x41, 0x1E, 0}},
      {"arrow", 0x25, 0xE04B, {0x25, 0x4B, kKeyEventExtendedKey}},
      {"next track", 0xB0, 0xE019, {0xB0, 0x19, kKeyEventExtendedKey}},
      {"right Ctrl", 0xA3, 0xE01D, {0xA3, 0x1D, kKeyEventExtendedKey}},
      {"keypad 4 shares the arrow's code", 0x64, 0x004B, {0x64, 0x4B, 0}},
      {"left Ctrl shares the right one's code", 0xA2, 0x001D, {0xA2, 0x1D, 0}},
      {"no scan code: the key code alone", 0x87, 0x0000, {0x87, 0, 0}},
      {"a prefix without a code is none", 0x87, 0xE000, {0x87, 0, 0}},
      {"an unknown prefix is not extended", 0x41, 0x121E, {0x41, 0x1E, 0}},
      // A layout table without prefixes, as Wine's: the keys a keyboard sends
      // with E0 are extended all the same, with their own code.
      {"arrow, layout without prefix", 0x25, 0x004B, {0x25, 0x4B, kKeyEventExtendedKey}},
      {"arrow, layout without a code", 0x28, 0x0000, {0x28, 0x50, kKeyEventExtendedKey}},
      {"Delete, layout without prefix", 0x2E, 0x0053, {0x2E, 0x53, kKeyEventExtendedKey}},
      {"right Alt, layout without prefix", 0xA5, 0x0038, {0xA5, 0x38, kKeyEventExtendedKey}},
      {"Num /, layout without prefix", 0x6F, 0x0035, {0x6F, 0x35, kKeyEventExtendedKey}},
      {"volume up, layout without prefix", 0xAF, 0x0030, {0xAF, 0x30, kKeyEventExtendedKey}},
      {"play/pause, prefix without a code", 0xB3, 0xE000, {0xB3, 0x22, kKeyEventExtendedKey}},
      // Pause comes as E1 1D 45 from a keyboard, and Windows reports it as the
      // unextended 0x45 (extended 1D is the right Ctrl).
      {"Pause, E1 prefix", 0x13, 0xE11D, {0x13, 0x45, 0}},
      {"Pause, layout without prefix", 0x13, 0x0045, {0x13, 0x45, 0}},
      {"Pause, layout without a code", 0x13, 0x0000, {0x13, 0x45, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyboardEvent(c.vk, c.scan, KeyMotion::kPress), c.press) << c.what;
    KeyInput release = c.press;
    release.flags |= kKeyEventKeyUp;
    EXPECT_EQ(KeyboardEvent(c.vk, c.scan, KeyMotion::kRelease), release) << c.what;
  }
}

}  // namespace
}  // namespace zx
