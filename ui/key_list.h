// The keys the key picker offers, in the order it offers them. Pure: the
// keyboard layout comes in as the character each layout key gives.
#pragma once

#include <cstdint>
#include <vector>

#include "core/key_names.h"

namespace zx {

enum class KeyOrder {
  kFunctionRows,  // the function keys, letters and digits first
  kCdRows,        // the media and volume keys first, then as kFunctionRows
};

// Every key that has a name (KeyName) exactly once, and nothing else: so Tab
// and the modifiers, which have none, are never offered. Left out as well are
// the codes 0x3A to 0x40 and 0x5E, which have names only so that bindings
// stored by earlier versions show, but which no key sends (offered, ";" would
// stand twice on a US layout).
std::vector<std::uint8_t> PickableKeys(KeyOrder order, const LayoutCharacterFn& layout_char);

}  // namespace zx
