// GDI behind a form's Canvas: inside a paint it draws on the paint's DC,
// outside one on a DC of the window taken for the one call. Each call makes
// its pen and brush from the canvas's state and leaves the DC as it found it.
#pragma once

#include <windows.h>

#include "framework/canvas.h"

namespace fw::win32 {

class GdiCanvas : public CanvasPeer {
 public:
  explicit GdiCanvas(HWND hwnd) : hwnd_(hwnd) {}
  // The DC of the paint in progress, or null after it.
  void SetPaintDc(HDC dc) { paint_dc_ = dc; }

  void MoveTo(const Canvas& canvas, int x, int y) override;
  void LineTo(const Canvas& canvas, int x, int y) override;
  void Rectangle(const Canvas& canvas, int left, int top, int right, int bottom) override;
  void Ellipse(const Canvas& canvas, int left, int top, int right, int bottom) override;
  void TextBox(const Canvas& canvas, int left, int top, int right, int bottom, int height,
               const std::wstring& text) override;

 private:
  template <typename Draw>
  void WithDc(const Canvas& canvas, Draw draw);

  HWND hwnd_;
  HDC paint_dc_ = nullptr;
  // A DC taken for one call forgets its current position, so the pen's lives here.
  POINT position_{0, 0};
};

}  // namespace fw::win32
