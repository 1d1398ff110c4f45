// The key bindings on their own (the input injector over the fake platform,
// fakes for the adapter and the settings): the keystroke a binding injects and
// the buttons that press it; and the display texts of key codes and modifier
// bits.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/keys.h"
#include "framework/headless.h"
#include "input/input_injector.h"
#include "keys/key_bindings.h"
#include "link/messages.h"
#include "platform/fake/fake_platform.h"
#include "tests/unit/component_fakes.h"
#include "tests/unit/keystrokes.h"

namespace zx {
namespace {

using Event = FakePlatform::InputEvent;

Event Down(std::uint8_t vk) { return {Event::Kind::kKey, vk, 0, 0, 0}; }
Event Up(std::uint8_t vk) { return {Event::Kind::kKey, vk, 0, kKeyEventKeyUp, 0}; }
Event Pause() { return {Event::Kind::kSleep, 300, 0, 0, 0}; }
// A key a keyboard sends with E0: extended with its own scan code even where
// the layout (here: none) gives no prefix.
Event ExtDown(std::uint8_t vk, std::uint32_t scan) { return {Event::Kind::kKey, vk, scan, kKeyEventExtendedKey, 0}; }
Event ExtUp(std::uint8_t vk, std::uint32_t scan) {
  return {Event::Kind::kKey, vk, scan, kKeyEventExtendedKey | kKeyEventKeyUp, 0};
}

constexpr std::uint8_t kCtrl = 0x11, kShift = 0x10, kAlt = 0x12;

// With the layout's scan codes in force, every event carries its code and flags.
Event Key(std::uint8_t vk, std::uint32_t scan, std::uint32_t flags) { return {Event::Kind::kKey, vk, scan, flags, 0}; }
constexpr std::uint32_t kExt = kKeyEventExtendedKey, kUp = kKeyEventKeyUp;
using ScanCodes = std::map<std::uint8_t, std::uint16_t>;
const ScanCodes kLayout = {{0x10, 0x002A}, {0x11, 0x001D}, {0x12, 0x0038},
                           {0x41, 0x001E}, {0x27, 0xE04D}, {0xB0, 0xE019}};

struct StrokeCase {
  std::uint8_t mods;
  std::uint8_t key;
  std::vector<Event> expected;
  ScanCodes scan_codes = {};  // none: every key goes with its key code alone
};

class KeysFixture {
 protected:
  FakePlatform platform;
  fw::HeadlessBackend backend;
  fw::Application app{backend};
  InputInjector input{app, platform};
  test::FakeSettings settings;
  test::FakeAdapter adapter;
  KeyBindings keys{app, platform, settings, adapter, input, [this] { return now; }};
  std::uint64_t now = 1000;
};

class PressBindingTest : public KeysFixture, public ::testing::TestWithParam<StrokeCase> {};

TEST_P(PressBindingTest, ModifiersPauseKeyThenModifiersInPressOrder) {
  const StrokeCase& c = GetParam();
  platform.scan_codes = c.scan_codes;
  keys.PressBinding(c.mods, c.key);
  test::RunKeystrokes(input, platform);
  EXPECT_EQ(platform.input, c.expected);
  EXPECT_TRUE(input.held_keys().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ByModifierBits, PressBindingTest,
    ::testing::Values(
        // No modifier: the pause still comes before the key.
        StrokeCase{0, 0x41, {Pause(), Down(0x41), Up(0x41)}},
        StrokeCase{3, 0x41,
                   {Down(kCtrl), Down(kShift), Pause(), Down(0x41), Up(0x41), Up(kCtrl), Up(kShift)}},
        StrokeCase{5, 0x70, {Down(kCtrl), Down(kAlt), Pause(), Down(0x70), Up(0x70), Up(kCtrl), Up(kAlt)}},
        StrokeCase{6, 0x26,
                   {Down(kShift), Down(kAlt), Pause(), ExtDown(0x26, 0x48), ExtUp(0x26, 0x48), Up(kShift), Up(kAlt)}},
        StrokeCase{7, 0x1B,
                   {Down(kCtrl), Down(kShift), Down(kAlt), Pause(), Down(0x1B), Up(0x1B), Up(kCtrl),
                    Up(kShift), Up(kAlt)}},
        // A hand-edited 9: the bit above Alt has no effect.
        StrokeCase{9, 0x31, {Down(kCtrl), Pause(), Down(0x31), Up(0x31), Up(kCtrl)}},
        StrokeCase{0xF8, 0x5A, {Pause(), Down(0x5A), Up(0x5A)}},
        // A binding whose key was never set still injects code 0.
        StrokeCase{2, 0, {Down(kShift), Pause(), Down(0), Up(0), Up(kShift)}},
        StrokeCase{0, 0xFF, {Pause(), Down(0xFF), Up(0xFF)}}));

INSTANTIATE_TEST_SUITE_P(
    WithTheLayoutsScanCodes, PressBindingTest,
    ::testing::Values(
        // A plain key with Ctrl.
        StrokeCase{1, 0x41, {Key(0x11, 0x1D, 0), Pause(), Key(0x41, 0x1E, 0), Key(0x41, 0x1E, kUp), Key(0x11, 0x1D, kUp)},
                   kLayout},
        // An arrow with Shift and Alt.
        StrokeCase{6, 0x27,
                   {Key(0x10, 0x2A, 0), Key(0x12, 0x38, 0), Pause(), Key(0x27, 0x4D, kExt), Key(0x27, 0x4D, kExt | kUp),
                    Key(0x10, 0x2A, kUp), Key(0x12, 0x38, kUp)},
                   kLayout},
        // A media key.
        StrokeCase{0, 0xB0, {Pause(), Key(0xB0, 0x19, kExt), Key(0xB0, 0x19, kExt | kUp)}, kLayout},
        // A code the layout has no scan code for.
        StrokeCase{0, 0xFF, {Pause(), Key(0xFF, 0, 0), Key(0xFF, 0, kUp)}, kLayout}));

class PressButtonTest : public KeysFixture, public ::testing::Test {};

// MENU (84 01) and MAINT (80 01) share a code byte; the CD buttons act
// without a beep.
TEST_F(PressButtonTest, EachEnabledRowOfItsGroupAndCodePressesAndTheFunctionButtonsBeep) {
  auto& b = settings.record().bindings;
  b[MENU] = {1, 0x4D, 0};
  b[MAINT] = {1, 0x54, 0};
  b[FF] = {1, 0xB0, 0};
  b[DEST] = {0, 0x44, 0};
  keys.PressButton(0x84, 0x01);
  keys.PressButton(0x40, 0x94);
  keys.PressButton(0x84, 0x04);  // DEST, switched off
  keys.PressButton(0x84, 0x99);  // no such button
  test::RunKeystrokes(input, platform);
  EXPECT_EQ(platform.input,
            (std::vector<Event>{Pause(), Down(0x4D), Up(0x4D), Pause(), ExtDown(0xB0, 0x19), ExtUp(0xB0, 0x19)}));
  EXPECT_EQ(adapter.requests, (std::vector<std::pair<std::uint8_t, std::uint8_t>>{{CmdBeep, 0x01}}));
}

TEST(StatToStrTest, PartsInFixedOrderEachEndingInPlus) {
  struct Case {
    std::uint8_t mods;
    const wchar_t* text;
  };
  const Case cases[] = {
      {0, L""},
      {1, L"CTRL+"},
      {2, L"SHIFT+"},
      {3, L"CTRL+SHIFT+"},
      {4, L"ALT+"},
      {5, L"CTRL+ALT+"},
      {6, L"SHIFT+ALT+"},
      {7, L"CTRL+SHIFT+ALT+"},
      {8, L""},
      {9, L"CTRL+"},
      {0xFE, L"SHIFT+ALT+"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatToStr(c.mods), c.text) << "mods " << int(c.mods);
}

TEST(ShiftStatTest, KeepsCtrlShiftAltAndIgnoresTheMouse) {
  struct Case {
    fw::ShiftState shift;
    std::uint8_t mods;
  };
  fw::ShiftState ctrl_alt;
  ctrl_alt.ctrl = ctrl_alt.alt = true;
  fw::ShiftState shift_left;
  shift_left.shift = shift_left.left = true;
  fw::ShiftState mouse_only;
  mouse_only.left = mouse_only.right = mouse_only.middle = mouse_only.dbl = true;
  fw::ShiftState all_keys;
  all_keys.ctrl = all_keys.shift = all_keys.alt = true;
  fw::ShiftState only_shift;
  only_shift.shift = true;
  fw::ShiftState only_alt;
  only_alt.alt = true;

  const Case cases[] = {
      {fw::ShiftState{}, 0}, {ctrl_alt, 5}, {shift_left, 2}, {mouse_only, 0},
      {all_keys, 7},         {only_shift, 2}, {only_alt, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShiftStat(c.shift), c.mods)
        << "ctrl " << c.shift.ctrl << " shift " << c.shift.shift << " alt " << c.shift.alt;
  }
}

}  // namespace
}  // namespace zx
