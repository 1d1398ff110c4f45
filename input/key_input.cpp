#include "input/key_input.h"

#include <array>

namespace zx {

namespace {

// The keys a PC keyboard sends with the 0xE0 prefix, and their scan codes.
// Layouts are not to be trusted here: Wine's leaves the prefix out for all but
// the right Ctrl and Alt, and some Windows layouts do for a few keys, and a
// program that reads the flag then takes an arrow for the keypad's.
struct ExtendedKey {
  std::uint8_t vk;
  std::uint8_t scan;
};
constexpr std::array<ExtendedKey, 38> kExtendedKeys{{
    {0x03, 0x46},  // Ctrl+Break
    {0x21, 0x49},  // Page Up
    {0x22, 0x51},  // Page Down
    {0x23, 0x4F},  // End
    {0x24, 0x47},  // Home
    {0x25, 0x4B},  // arrows: left, up, right, down
    {0x26, 0x48},
    {0x27, 0x4D},
    {0x28, 0x50},
    {0x2C, 0x37},  // Print Screen
    {0x2D, 0x52},  // Insert
    {0x2E, 0x53},  // Delete
    {0x5B, 0x5B},  // left and right Windows keys, the menu key
    {0x5C, 0x5C},
    {0x5D, 0x5D},
    {0x5F, 0x5F},  // Sleep
    {0x6F, 0x35},  // Num /
    {0xA3, 0x1D},  // right Ctrl
    {0xA5, 0x38},  // right Alt
    {0xA6, 0x6A},  // browser: back, forward, refresh, stop, search, favourites, home
    {0xA7, 0x69},
    {0xA8, 0x67},
    {0xA9, 0x68},
    {0xAA, 0x65},
    {0xAB, 0x66},
    {0xAC, 0x32},
    {0xAD, 0x20},  // volume: mute, down, up
    {0xAE, 0x2E},
    {0xAF, 0x30},
    {0xB0, 0x19},  // media: next, previous, stop, play/pause
    {0xB1, 0x10},
    {0xB2, 0x24},
    {0xB3, 0x22},
    {0xB4, 0x6C},  // launch: mail, media, application 1 and 2
    {0xB5, 0x6D},
    {0xB6, 0x6B},
    {0xB7, 0x21},
    {0x90, 0x45},  // Num Lock: no prefix on the wire, but marked extended, since
                   // an unextended 0x45 is Pause
}};

constexpr std::uint8_t kVkPause = 0x13;
// Pause comes as E1 1D 45 from the keyboard; Windows reports it as the
// unextended 0x45. Sent as the layout's E1 1D it would read as the right Ctrl.
constexpr std::uint8_t kPauseScan = 0x45;

}  // namespace

KeyInput KeyboardEvent(std::uint8_t vk, std::uint16_t scan, KeyMotion motion) {
  KeyInput input;
  input.vk = vk;
  input.scan = static_cast<std::uint16_t>(scan & 0xFF);
  const std::uint16_t prefix = scan >> 8;
  if (input.scan != 0 && (prefix == 0xE0 || prefix == 0xE1)) input.flags |= kKeyEventExtendedKey;
  if (vk == kVkPause) {
    input.scan = kPauseScan;
    input.flags = 0;
  } else if (!(input.flags & kKeyEventExtendedKey)) {
    for (const ExtendedKey& key : kExtendedKeys) {
      if (key.vk != vk) continue;
      input.scan = key.scan;
      input.flags |= kKeyEventExtendedKey;
      break;
    }
  }
  if (motion == KeyMotion::kRelease) input.flags |= kKeyEventKeyUp;
  return input;
}

void InjectKey(Platform& platform, std::uint8_t vk, KeyMotion motion) {
  const KeyInput input = KeyboardEvent(vk, platform.ScanCode(vk), motion);
  platform.SendKey(input.vk, input.scan, input.flags);
}

}  // namespace zx
