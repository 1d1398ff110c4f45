// TForm4: the calibration screen. One borderless white window, created hidden
// after the main window and shown and hidden for the whole run. Each showing
// covers the selected monitor exactly, so points on it count from that
// monitor's top-left corner. The touch pointer's AdjustTouch takes the two
// points and draws the crosses through DrawXX, outside a paint.
#pragma once

#include <cstdint>

#include "core/texts.h"
#include "framework/forms.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace zx {

class TForm4 : public fw::Form {
 public:
  // `calib_step` is the touch pointer's: every new showing asks for the first point.
  // The caption and the words follow `texts`; shown, the screen re-draws its
  // words at once when the language changes.
  TForm4(fw::Application& app, Platform& platform, const SettingsRecord& settings, std::uint8_t& calib_step,
         Texts& texts);

  void FormCreate();
  void FormShow();
  void FormPaint();
  void FormClose();
  void FormKeyDown(std::uint16_t& key, fw::ShiftState shift);

  // One target cross of `size` with its circle, pen `width`, in `color`.
  // Drawn again in white on the white screen, it is gone.
  void DrawXX(int x, int y, int width, int size, fw::Color color);

  // The monitor the screen covers: MCount's, or the first when MCount names none.
  MonitorRect Monitor() const;
  // The words in the middle: which cross to touch, and how to leave. Drawn
  // over a white box, so it also replaces the words of the step before.
  void DrawPrompt();
  // A touch has come: the screen stays for another kIdleCloseMs.
  void Touched();
  // Closes the screen after this long without a touch, changing nothing: a
  // touch-only user who cannot reach the crosses is never stuck behind it.
  static constexpr std::uint32_t kIdleCloseMs = 30000;
  void IdleTimerTimer();

  fw::Timer IdleTimer;

  bool Calibrating = false;
  std::int32_t Cross1X = 0;
  std::int32_t Cross1Y = 0;
  std::int32_t Cross2X = 0;
  std::int32_t Cross2Y = 0;

 private:
  // Where the two crosses of a showing on monitor `m` lie.
  void PlaceCrosses(const MonitorRect& m);
  Platform& platform_;
  const SettingsRecord& settings_;
  std::uint8_t& calib_step_;
  Texts& texts_;
};

}  // namespace zx
