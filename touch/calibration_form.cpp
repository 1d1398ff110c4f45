#include "touch/calibration_form.h"

#include "touch/touch.h"

namespace zx {

namespace {
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr int kCrossInset = 50;
constexpr int kFrameInset = 5;
constexpr int kCrossPen = 5;
constexpr int kCrossSize = 80;
}  // namespace

TForm4::TForm4(fw::Application& app, Platform& platform, const SettingsRecord& settings, std::uint8_t& calib_step)
    : fw::Form(app, "Form4", L"TForm4"), platform_(platform), settings_(settings), calib_step_(calib_step) {
  SetCaption(L"Юстировка дисплея");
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
}

void TForm4::FormClose() { Calibrating = false; }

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
