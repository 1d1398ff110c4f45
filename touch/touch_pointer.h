// The touch pointer: what the head unit's touch reports do to the PC's pointer
// and buttons, the hold timer's right click, and the two-point calibration on
// the calibration screen TForm4, which it owns.
//
// A touch is a run of reports with coordinates ended by a release report
// (0, 0). Its first report presses the left button, or, while the calibration
// screen shows, is a calibration point instead; the rest of a touch that made
// a point does nothing until its release. Everything runs on the main
// thread; HandleTouch inside the link's hand-over.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "core/texts.h"
#include "framework/forms.h"
#include "platform/platform.h"
#include "touch/calibration_form.h"

namespace zx {

class TouchPointer {
 public:
  // Its boxes and the calibration screen speak the language of `texts`.
  TouchPointer(fw::Application& app, Platform& platform, Settings& settings, Adapter& adapter, Input& input,
               Texts& texts);

  // A touch report (type MsgTouch) with its raw x and y.
  void HandleTouch(std::uint8_t raw_x, std::uint8_t raw_y);
  // The hold timer's expiry: the right click.
  void Timer2Timer();
  // Takes one calibration point: raw x and y of a touch report.
  void AdjustTouch(std::uint8_t raw_x, std::uint8_t raw_y);

  // The hold time in seconds (the touch tab's bar).
  void SetHoldTime(std::int32_t seconds);
  // Shows the calibration screen (the touch tab's "OK").
  void StartCalibration();
  // The touch in progress is over (its release report, or the injector's
  // release of held input): the hold timer disarmed, the next report a new touch.
  void Released();

  fw::Timer Timer2;
  // Created hidden after the main window, lives as long as it.
  TForm4 Form4;

  // Touch state.
  bool TouchDown = false;
  bool RightClicked = false;
  bool HoldSpent = false;  // this hold has given its right click
  bool PointFinger = false;  // this touch made a calibration point: inert until lifted
  std::int32_t HoldX = 0;
  std::int32_t HoldY = 0;
  std::uint8_t CalibStep = 0;
  std::int32_t CalX1 = 0;
  std::int32_t CalY1 = 0;
  std::int32_t CalX2 = 0;
  std::int32_t CalY2 = 0;

 private:
  fw::Application& app_;
  Platform& platform_;
  Settings& settings_;
  Adapter& adapter_;
  Input& input_;
  Texts& texts_;
};

}  // namespace zx
