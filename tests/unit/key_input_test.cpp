// Key events as a keyboard gives them: scan codes from the layout and the
// extended-key flag, event by event and in a binding's whole keystroke.
#include <gtest/gtest.h>

#include <vector>

#include "input/key_input.h"
#include "framework/headless.h"
#include "platform/fake/fake_platform.h"
#include "shell/main_form.h"
#include "tests/unit/keystrokes.h"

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

using Event = FakePlatform::InputEvent;

Event Key(std::uint8_t vk, std::uint32_t scan, std::uint32_t flags) { return {Event::Kind::kKey, vk, scan, flags, 0}; }
Event Pause() { return {Event::Kind::kSleep, 300, 0, 0, 0}; }

constexpr std::uint32_t kExt = kKeyEventExtendedKey, kUp = kKeyEventKeyUp;

TEST(PressBindingScanCodeTest, EveryEventCarriesTheLayoutsScanCodeAndFlags) {
  struct Case {
    const char* what;
    std::uint8_t mods;
    std::uint8_t key;
    std::vector<Event> expected;
  };
  const Case cases[] = {
      {"plain key with Ctrl", 1, 0x41,
       {Key(0x11, 0x1D, 0), Pause(), Key(0x41, 0x1E, 0), Key(0x41, 0x1E, kUp), Key(0x11, 0x1D, kUp)}},
      {"arrow with Shift and Alt", 6, 0x27,
       {Key(0x10, 0x2A, 0), Key(0x12, 0x38, 0), Pause(), Key(0x27, 0x4D, kExt), Key(0x27, 0x4D, kExt | kUp),
        Key(0x10, 0x2A, kUp), Key(0x12, 0x38, kUp)}},
      {"media key", 0, 0xB0, {Pause(), Key(0xB0, 0x19, kExt), Key(0xB0, 0x19, kExt | kUp)}},
      {"a code the layout has no scan code for", 0, 0xFF, {Pause(), Key(0xFF, 0, 0), Key(0xFF, 0, kUp)}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.scan_codes = {{0x10, 0x002A}, {0x11, 0x001D}, {0x12, 0x0038},
                           {0x41, 0x001E}, {0x27, 0xE04D}, {0xB0, 0xE019}};
    fw::HeadlessBackend backend;
    fw::Application app{backend};
    TForm1 form{app, platform};
    form.keys().PressBinding(c.mods, c.key);
    test::RunKeystrokes(form.injector(), platform);
    EXPECT_EQ(platform.input, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace zx
