#include "input/key_input.h"

namespace zx {

KeyInput KeyboardEvent(std::uint8_t vk, std::uint16_t scan, KeyMotion motion) {
  KeyInput input;
  input.vk = vk;
  input.scan = static_cast<std::uint16_t>(scan & 0xFF);
  const std::uint16_t prefix = scan >> 8;
  if (input.scan != 0 && (prefix == 0xE0 || prefix == 0xE1)) input.flags |= kKeyEventExtendedKey;
  if (motion == KeyMotion::kRelease) input.flags |= kKeyEventKeyUp;
  return input;
}

void InjectKey(Platform& platform, std::uint8_t vk, KeyMotion motion) {
  const KeyInput input = KeyboardEvent(vk, platform.ScanCode(vk), motion);
  platform.SendKey(input.vk, input.scan, input.flags);
}

}  // namespace zx
