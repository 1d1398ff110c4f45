#include "ui/key_list.h"

#include <array>
#include <string>

namespace zx {

namespace {

// Track and volume keys, in the order a CD button most likely wants them.
constexpr std::array<std::uint8_t, 7> kMediaKeys{0xB0, 0xB1, 0xB3, 0xB2, 0xAD, 0xAE, 0xAF};

bool SentByNoKey(int key) { return (key >= 0x3A && key <= 0x40) || key == 0x5E; }

}  // namespace

std::vector<std::uint8_t> PickableKeys(KeyOrder order, const LayoutCharacterFn& layout_char) {
  std::vector<int> preferred;
  if (order == KeyOrder::kCdRows) preferred.assign(kMediaKeys.begin(), kMediaKeys.end());
  for (int key = 0x70; key <= 0x87; ++key) preferred.push_back(key);  // F1 to F24
  for (int key = 'A'; key <= 'Z'; ++key) preferred.push_back(key);
  for (int key = '0'; key <= '9'; ++key) preferred.push_back(key);
  // Then every other named key by its code.
  for (int key = 1; key <= 0xFF; ++key) preferred.push_back(key);

  std::array<bool, 256> offered{};
  std::vector<std::uint8_t> keys;
  for (int key : preferred) {
    if (offered[static_cast<std::size_t>(key)] || SentByNoKey(key)) continue;
    if (KeyName(static_cast<std::uint16_t>(key), layout_char).empty()) continue;
    offered[static_cast<std::size_t>(key)] = true;
    keys.push_back(static_cast<std::uint8_t>(key));
  }
  return keys;
}

}  // namespace zx
