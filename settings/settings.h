// The settings record: everything the running program consults, changed in
// place by the settings window and the calibration, stored by the registry
// store (settings/store.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zx {

// One head-unit button's key binding.
struct ButtonBinding {
  std::uint8_t enabled = 0;  // 0 or 1: the button produces its keystroke
  std::uint8_t key = 0;      // Windows virtual-key code
  std::uint8_t mods = 0;     // ModCtrl | ModShift | ModAlt (core/keys.h)
  bool operator==(const ButtonBinding&) const = default;
};

// The ten bindings, in the record's and the registry's order.
enum Binding : int { MAP, DEST, MENU, MAINT, CALENDAR, LANGUAGE, FF, RR, FS, RS, kBindingCount };

// The double-press time in milliseconds: what the window offers, and what a
// stored value outside it is held to.
constexpr std::int32_t kDoubleTimeMin = 250;
constexpr std::int32_t kDoubleTimeMax = 800;
constexpr std::int32_t kDoubleTimeDefault = 400;

struct SettingsRecord {
  std::array<ButtonBinding, kBindingCount> bindings{};
  double XRez = 0;
  double YRez = 0;
  std::int32_t XError = 0;
  std::int32_t YError = 0;
  std::int32_t MCount = 0;
  std::uint8_t RB_Enable = 0;
  std::int32_t RBTime = 0;  // the load gives 1 when absent; 0 only until the first load
  std::uint8_t RGB_Ena = 0;
  // Beside the 38 values of the record (settings/extra_values.h): the double
  // press's bindings, the programs that take a keystroke's place, and the
  // double-press time. A program's command line (its path, quoted where it
  // holds blanks, then its arguments) replaces the keystroke of the same
  // binding when it is not empty; the binding's enable flag governs both.
  std::array<ButtonBinding, kBindingCount> doubles{};
  std::array<std::wstring, kBindingCount> runs{};
  std::array<std::wstring, kBindingCount> doubleRuns{};
  std::int32_t DoubleTime = kDoubleTimeDefault;
  bool operator==(const SettingsRecord&) const = default;
};

}  // namespace zx
