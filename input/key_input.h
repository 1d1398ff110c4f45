// Key events as a keyboard gives them: the key code together with the scan
// code the layout gives the key, and the extended-key flag exactly for the keys
// whose scan code comes with the 0xE0 prefix. Console hosts drop key
// events without a scan code, programs that read scan codes ignore them, and
// without the flag some take the arrows for the numeric keypad's.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace zx {

enum class KeyMotion { kPress, kRelease };

// One key event as Platform::SendKey takes it.
struct KeyInput {
  std::uint8_t vk = 0;
  std::uint16_t scan = 0;   // the scan code without its prefix
  std::uint32_t flags = 0;  // kKeyEventExtendedKey, kKeyEventKeyUp
  bool operator==(const KeyInput&) const = default;
};

// The event for `vk` whose scan code, as Platform::ScanCode gives it, is
// `scan`. A key without a scan code (0) goes with its key code alone. The keys
// a PC keyboard sends with 0xE0 are extended with their own scan code even
// where the layout gives it without the prefix, or none; Pause goes as the
// keyboard reports it, the unextended 0x45.
KeyInput KeyboardEvent(std::uint8_t vk, std::uint16_t scan, KeyMotion motion);

// Injects one press or release of `vk` with its scan code in the layout of
// the window that gets it.
void InjectKey(Platform& platform, std::uint8_t vk, KeyMotion motion);

}  // namespace zx
