#include "touch/calibration_form.h"

#include <algorithm>

#include "touch/touch.h"

namespace zx {

namespace {
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr int kCrossInset = 50;
constexpr int kFrameInset = 5;
constexpr int kCrossPen = 5;
constexpr int kCrossSize = 80;
}  // namespace

TForm4::TForm4(fw::Application& app, Platform& platform, const SettingsRecord& settings, std::uint8_t& calib_step,
               Texts& texts)
    : fw::Form(app, "Form4", L"TForm4"),  // not translated: the window's class
      IdleTimer(app, "IdleTimer"),
      platform_(platform),
      settings_(settings),
      calib_step_(calib_step),
      texts_(texts) {
  IdleTimer.SetInterval(kIdleCloseMs);
  IdleTimer.OnTimer = [this] { IdleTimerTimer(); };
  SetCaption(texts_[TextId::kCalibrationCaption]);
  texts_.OnChange([this] {
    SetCaption(texts_[TextId::kCalibrationCaption]);
    if (Calibrating) DrawPrompt();
  });
  SetBorder(fw::BorderStyle::kNone);
  SetColor(fw::kClWhite);
  SetKeyPreview(true);
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnPaint = [this] { FormPaint(); };
  OnClose = [this] { FormClose(); };
  OnKeyDown = [this](std::uint16_t& key, fw::ShiftState shift) { FormKeyDown(key, shift); };
}

MonitorRect TForm4::Monitor() const {
  return SelectedMonitor(platform_.Monitors(), settings_.MCount);
}

void TForm4::FormCreate() { Calibrating = false; }

void TForm4::PlaceCrosses(const MonitorRect& m) {
  Cross1X = kCrossInset;
  Cross1Y = kCrossInset;
  Cross2X = m.width - kCrossInset;
  Cross2Y = m.height - kCrossInset;
}

void TForm4::FormShow() {
  const MonitorRect m = Monitor();
  SetBounds({m.left, m.top, m.width, m.height});
  if (!Calibrating) {
    // Every showing asks for the first point: a point left over from a
    // showing closed half-way must not pair with one from this showing. A
    // touch that comes before the first paint finds the crosses in place.
    calib_step_ = 0;
    PlaceCrosses(m);
  }
  Calibrating = true;
  Touched();
}

void TForm4::Touched() {
  IdleTimer.SetEnabled(false);
  IdleTimer.SetEnabled(true);
}

void TForm4::IdleTimerTimer() { Close(); }

void TForm4::DrawPrompt() {
  const MonitorRect m = Monitor();
  // Between the crosses, clear of both.
  const int left = m.width / 6;
  const int right = m.width - m.width / 6;
  const int top = m.height / 2 - m.height / 6;
  const int bottom = m.height / 2 + m.height / 6;
  fw::Canvas& c = canvas();
  // The crosses are drawn with the pen and brush the canvas holds: they are
  // left as they were found.
  const fw::Pen pen = c.pen();
  const fw::Brush brush = c.brush();
  c.SetPenColor(fw::kClWhite);
  c.SetPenWidth(1);
  c.SetBrushColor(fw::kClWhite);
  c.Rectangle(left, top, right, bottom);
  c.SetPenColor(fw::kClBlack);
  c.TextBox(left, top, right, bottom, std::max(16, m.height / 24), 
            texts_[calib_step_ == 1 ? TextId::kCalibrationSecond : TextId::kCalibrationFirst]);
  c.SetPenColor(pen.color);
  c.SetPenWidth(pen.width);
  c.SetBrushColor(brush.color);
  c.SetBrushStyle(brush.style);
}

void TForm4::FormPaint() {
  const MonitorRect m = Monitor();
  PlaceCrosses(m);
  // The cross the screen waits for: after the first point, the second.
  if (calib_step_ == 1)
    DrawXX(Cross2X, Cross2Y, kCrossPen, kCrossSize, fw::kClRed);
  else
    DrawXX(Cross1X, Cross1Y, kCrossPen, kCrossSize, fw::kClRed);
  // The frame takes the pen and the clear brush the cross left.
  canvas().Rectangle(kFrameInset, kFrameInset, m.width - kFrameInset, m.height - kFrameInset);
  DrawPrompt();
}

void TForm4::FormClose() {
  Calibrating = false;
  IdleTimer.SetEnabled(false);
}

void TForm4::FormKeyDown(std::uint16_t& key, fw::ShiftState) {
  // A keyboard user is never stuck behind the white screen.
  if (key == kVkEscape) {
    key = 0;
    Close();
  }
}

void TForm4::DrawXX(int x, int y, int width, int size, fw::Color color) {
  const CrossGeometry g = CrossOf(size);
  fw::Canvas& c = canvas();
  c.SetPenColor(color);
  c.SetPenWidth(width);
  c.MoveTo(x, y - g.half);
  c.LineTo(x, y + g.half);
  c.MoveTo(x - g.half, y);
  c.LineTo(x + g.half, y);
  c.SetBrushColor(color);
  c.SetBrushStyle(fw::BrushStyle::kClear);
  c.Ellipse(x - g.radius, y - g.radius, x + g.radius, y + g.radius);
}

}  // namespace zx
