#include "mode/changer_mode.h"

#include <array>
#include <utility>

#include "link/messages.h"

namespace zx {

namespace {

// The report's mode character for each mode. Mode 1 is reported as an
// upper-case 'C'; the lower-case 'a' is not a mode.
constexpr std::array<std::uint8_t, 5> kModeCharacters{0x43, 0x62, 0x63, 0x64, 0x65};

}  // namespace

ChangerMode::ChangerMode(fw::Application& app, Adapter& adapter, std::function<void(std::uint8_t mode)> show)
    : Timer4(app, "Timer4"), adapter_(adapter), show_(std::move(show)) {
  Timer4.SetInterval(kModeChoiceHoldMs);
  Timer4.OnTimer = [this] { Timer4Timer(); };
}

void ChangerMode::SelectMode(std::uint8_t character) {
  std::uint8_t mode = 0;
  for (std::size_t i = 0; i < kModeCharacters.size(); ++i) {
    if (kModeCharacters[i] == character) mode = static_cast<std::uint8_t>(i + 1);
  }
  if (mode == 0) return;
  if (chosen_mode_ != 0) {
    // The answer to a poll sent before the click neither brings back the mode
    // it replaced nor sends it to the adapter again.
    if (mode == replaced_mode_ && mode != chosen_mode_) return;
    chosen_mode_ = 0;
    Timer4.SetEnabled(false);
  }
  // A repeated report is quiet.
  if (mode == mode_) return;
  Become(mode);
  if (show_) show_(mode);
}

void ChangerMode::Clicked(std::uint8_t mode) {
  if (mode < 1 || mode > kModeCharacters.size()) return;
  chosen_mode_ = mode;
  replaced_mode_ = mode_;
  Timer4.SetEnabled(false);
  Timer4.SetEnabled(true);
  Become(mode);
}

void ChangerMode::Timer4Timer() {
  Timer4.SetEnabled(false);
  chosen_mode_ = 0;
}

void ChangerMode::Become(std::uint8_t mode) {
  mode_ = mode;
  adapter_.PlaceRequest(CmdMode, mode);
}

}  // namespace zx
