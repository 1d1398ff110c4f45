// TForm1's pointer emulation and calibration points: what a touch report does,
// the hold timer's right click, and AdjustTouch.
//
// A touch is a run of reports with coordinates ended by a release report
// (0, 0). Its first report presses the left button, or, while the calibration
// screen shows, is a calibration point instead. A touch that stays less than
// kHoldWindow pixels from the anchor in both axes for the hold time gives a
// right click; the anchor moves only when a report leaves that window, so slow
// drift inside it does not restart the period.
#include "events/touch.h"
#include "shell/main_form.h"

namespace zx {

namespace {
constexpr wchar_t kCalibrationFailed[] =
    L"Юстировка не выполнена: две точки касания совпали по горизонтали или по вертикали. "
    L"Настройки не изменены. Повторите юстировку.";
}  // namespace

void TForm1::HandleTouch(std::uint8_t raw_x, std::uint8_t raw_y) {
  // The first report of a touch on the calibration screen, the release
  // report included, is a point and nothing else.
  if (Form4.Calibrating && !TouchDown) {
    AdjustTouch();
    Beep("$01");
    TouchDown = true;
    return;
  }
  if (raw_x == 0 && raw_y == 0) {
    // After a right click the left button is already up. A release with no
    // touch in progress still sends one: a button left down by a lost report
    // comes up.
    if (!RightClicked) platform_.MouseEvent(kMouseLeftUp);
    Timer2.SetEnabled(false);
    RightClicked = false;
    TouchDown = false;
    return;
  }
  const TouchMapping mapping{settings_.XRez, settings_.YRez, settings_.XError, settings_.YError};
  const ScreenPoint p = MapTouch(raw_x, raw_y, mapping, SelectedMonitor(platform_.Monitors(), settings_.MCount));
  platform_.SetCursorPos(p.x, p.y);
  // Tested against the anchor the previous touch left, before the press.
  if (InHoldWindow({HoldX, HoldY}, p)) {
    if (settings_.RB_Enable) Timer2.SetEnabled(true);
  } else {
    Timer2.SetEnabled(false);
    HoldX = p.x;
    HoldY = p.y;
  }
  if (!TouchDown) {
    platform_.MouseEvent(kMouseLeftDown);
    Beep("$01");
    HoldX = p.x;
    HoldY = p.y;
    TouchDown = true;
  }
}

void TForm1::Timer2Timer() {
  Timer2.SetEnabled(false);
  Beep("$02");
  platform_.MouseEvent(kMouseLeftUp);
  platform_.MouseEvent(kMouseRightDown);
  RightClicked = true;
  platform_.MouseEvent(kMouseRightUp);
}

void TForm1::AdjustTouch() {
  const auto& body = Link().RxBuf;
  switch (CalibStep) {
    case 0:
      CalX1 = body[1];
      CalY1 = InvertedY(body[2]);
      Form4.DrawXX(Form4.Cross1X, Form4.Cross1Y, 5, 80, fw::kClWhite);
      Form4.DrawXX(Form4.Cross2X, Form4.Cross2Y, 5, 80, fw::kClRed);
      CalibStep = 1;
      return;
    case 1: {
      Form4.DrawXX(Form4.Cross2X, Form4.Cross2Y, 5, 80, fw::kClWhite);
      Form4.Close();
      CalX2 = body[1];
      CalY2 = InvertedY(body[2]);
      const auto mapping = Calibrate({Form4.Cross1X, Form4.Cross1Y}, {Form4.Cross2X, Form4.Cross2Y},
                                     {CalX1, CalY1}, {CalX2, CalY2});
      CalibStep = 0;
      if (!mapping) {
        // Shown once the adapter's hand-over has returned, so touches keep
        // working (and can press the box's button) while it is up.
        app().Post([this] { app().backend().ShowError(app().title(), kCalibrationFailed); });
        return;
      }
      settings_.XRez = mapping->XRez;
      settings_.YRez = mapping->YRez;
      settings_.XError = mapping->XError;
      settings_.YError = mapping->YError;
      SaveSetting(kSettingsKey);
      return;
    }
    default:
      return;
  }
}

}  // namespace zx
