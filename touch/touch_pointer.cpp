// The touch pointer: reports, the hold timer's right click and AdjustTouch.
//
// A touch that stays less than kHoldWindow pixels from the anchor in both axes
// for the hold time gives a right click; the anchor moves only when a report
// leaves that window, so slow drift inside it does not restart the period.
#include "touch/touch_pointer.h"

#include "touch/touch.h"

namespace zx {

namespace {

TextId FaultText(CalibrationFault fault) {
  switch (fault) {
    case CalibrationFault::kSharedAxis: return TextId::kCalibrationSharedAxis;
    case CalibrationFault::kNotLowerRight: return TextId::kCalibrationNotLowerRight;
    case CalibrationFault::kOffMonitor:
    case CalibrationFault::kNone:  // never asked: a sound calibration shows no box
      break;
  }
  return TextId::kCalibrationOffMonitor;
}

}  // namespace

TouchPointer::TouchPointer(fw::Application& app, Platform& platform, Settings& settings, Adapter& adapter,
                           Input& input, Texts& texts)
    : Timer2(app, "Timer2"),
      Form4(app, platform, settings.record(), CalibStep, texts),
      app_(app),
      platform_(platform),
      settings_(settings),
      adapter_(adapter),
      input_(input),
      texts_(texts) {
  Timer2.SetInterval(3000);
  Timer2.OnTimer = [this] { Timer2Timer(); };
  input_.OnRelease([this] { Released(); });
}

void TouchPointer::HandleTouch(std::uint8_t raw_x, std::uint8_t raw_y) {
  if (Form4.Calibrating) Form4.Touched();
  // The first report of a touch on the calibration screen, the release
  // report included, is a point and nothing else.
  if (Form4.Calibrating && !TouchDown) {
    AdjustTouch(raw_x, raw_y);
    adapter_.Beep("$01");
    TouchDown = true;
    PointFinger = true;
    return;
  }
  if (raw_x == 0 && raw_y == 0) {
    // After a right click the left button is already up. A release with no
    // touch in progress still sends one: a button left down by a lost report
    // comes up.
    if (!RightClicked) input_.LeftUp();
    Released();
    return;
  }
  // The finger that made a calibration point rests on its cross: held there
  // it must not right-click, and once the second point has closed the screen
  // it must not move or press whatever lies under it (the error box's button
  // among others) until it is lifted.
  if (PointFinger) return;
  const SettingsRecord& s = settings_.record();
  const MonitorRect monitor = SelectedMonitor(platform_.Monitors(), s.MCount);
  // Scales of 0 are the defaults of a program never calibrated: every touch
  // would land in the corner, out of reach of the calibration's own button.
  const bool calibrated = s.XRez != 0 || s.YRez != 0;
  const TouchMapping mapping =
      calibrated ? TouchMapping{s.XRez, s.YRez, s.XError, s.YError} : WholeMonitorMapping(monitor);
  const ScreenPoint p = MapTouch(raw_x, raw_y, mapping, monitor);
  input_.MoveTo(p.x, p.y);
  // Tested against the anchor the previous touch left, before the press.
  // A hold that has given its right click gives no other: holding on does
  // not click again after every period. Leaving the window starts a new hold.
  if (InHoldWindow({HoldX, HoldY}, p)) {
    if (s.RB_Enable && !HoldSpent) Timer2.SetEnabled(true);
  } else {
    Timer2.SetEnabled(false);
    HoldSpent = false;
    HoldX = p.x;
    HoldY = p.y;
  }
  if (!TouchDown) {
    input_.LeftDown();
    adapter_.Beep("$01");
    HoldX = p.x;
    HoldY = p.y;
    TouchDown = true;
  }
}

void TouchPointer::Timer2Timer() {
  Timer2.SetEnabled(false);
  adapter_.Beep("$02");
  input_.LeftUp();
  RightClicked = true;
  HoldSpent = true;
  input_.RightClick();
}

void TouchPointer::SetHoldTime(std::int32_t seconds) { Timer2.SetInterval(HoldInterval(seconds)); }

void TouchPointer::StartCalibration() {
  // Without the adapter no touch reaches us: the screen could not be left by
  // touch, nor its crosses touched.
  if (!adapter_.IsOpen()) {
    app_.ShowError(texts_[TextId::kCalibrationNoAdapter]);
    return;
  }
  Form4.Show();
}

void TouchPointer::Released() {
  Timer2.SetEnabled(false);
  TouchDown = false;
  PointFinger = false;
  RightClicked = false;
  HoldSpent = false;
}

void TouchPointer::AdjustTouch(std::uint8_t raw_x, std::uint8_t raw_y) {
  switch (CalibStep) {
    case 0:
      CalX1 = raw_x;
      CalY1 = InvertedY(raw_y);
      Form4.DrawXX(Form4.Cross1X, Form4.Cross1Y, 5, 80, fw::kClWhite);
      Form4.DrawXX(Form4.Cross2X, Form4.Cross2Y, 5, 80, fw::kClRed);
      CalibStep = 1;
      Form4.DrawPrompt();
      return;
    case 1: {
      Form4.DrawXX(Form4.Cross2X, Form4.Cross2Y, 5, 80, fw::kClWhite);
      Form4.Close();
      CalX2 = raw_x;
      CalY2 = InvertedY(raw_y);
      const MonitorRect m = Form4.Monitor();
      const CheckedCalibration checked = CalibrateChecked({Form4.Cross1X, Form4.Cross1Y},
                                                          {Form4.Cross2X, Form4.Cross2Y}, {CalX1, CalY1},
                                                          {CalX2, CalY2}, m.width, m.height);
      CalibStep = 0;
      const std::optional<TouchMapping>& mapping = checked.mapping;
      if (!mapping) {
        // Shown once the adapter's hand-over has returned, so touches keep
        // working (and can press the box's button) while it is up.
        const TextId text = FaultText(checked.fault);
        app_.Post([this, text] { app_.ShowError(texts_[text]); });
        return;
      }
      SettingsRecord& s = settings_.record();
      s.XRez = mapping->XRez;
      s.YRez = mapping->YRez;
      s.XError = mapping->XError;
      s.YError = mapping->YError;
      settings_.SaveSetting(kSettingsKey);
      return;
    }
    default:
      return;
  }
}

}  // namespace zx
