// The values the store keeps beside the record's 38, under the same key (and
// under the same names in every profile's subkey): a second binding per
// button for the double press, a program that takes a binding's keystroke's
// place, and the double-press time.
//
//   double binding   the row's three names with "2": "FF_Enable2", "FFKey2", "FFStat2"
//   program          the row's key name with "Key" made "Run": "FFRun", "mapRun";
//                    the double's with "2": "FFRun2"; REG_SZ, a command line
//   double time      "DoubleTime", milliseconds as text
//
// They load with the record's rules (absent: default; a number that is no
// number: default; another registry type: default, reported) and are written
// only where they differ from their default or are stored already, so that
// an older version, which ignores them, finds its 38 values as ever.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/settings.h"
#include "settings/store.h"

namespace zx {

// The bindings' values come first; a profile holds those (settings/profiles.h).
constexpr std::size_t kExtraBindingValueCount = 5 * kBindingCount;
constexpr std::size_t kExtraValueCount = kExtraBindingValueCount + 1;
// In the order they are read and written, after the record's.
const std::array<StoredValue, kExtraValueCount>& ExtraValues();

// The double-press time in force: the stored one held to 250..800 ms.
std::uint32_t DoubleTimeMs(const SettingsRecord& record);

}  // namespace zx
