#include "framework/win32/win32_canvas.h"

#include "framework/win32/win32_backend.h"

namespace fw::win32 {

template <typename Draw>
void GdiCanvas::WithDc(const Canvas& canvas, Draw draw) {
  HDC dc = paint_dc_ ? paint_dc_ : GetDC(hwnd_);
  if (!dc) return;
  zx::win::ScopedPen pen(CreatePen(PS_SOLID, canvas.pen().width, Win32Backend::ColorRef(canvas.pen().color)));
  zx::win::ScopedBrush brush(canvas.brush().style == BrushStyle::kSolid
                                 ? CreateSolidBrush(Win32Backend::ColorRef(canvas.brush().color))
                                 : nullptr);
  HGDIOBJ old_pen = SelectObject(dc, pen.get());
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush.get()) : GetStockObject(NULL_BRUSH));
  draw(dc);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  if (dc != paint_dc_) ReleaseDC(hwnd_, dc);
}

void GdiCanvas::MoveTo(const Canvas&, int x, int y) { position_ = {x, y}; }

void GdiCanvas::LineTo(const Canvas& canvas, int x, int y) {
  WithDc(canvas, [&](HDC dc) {
    MoveToEx(dc, position_.x, position_.y, nullptr);
    ::LineTo(dc, x, y);
  });
  position_ = {x, y};
}

void GdiCanvas::Rectangle(const Canvas& canvas, int left, int top, int right, int bottom) {
  WithDc(canvas, [&](HDC dc) { ::Rectangle(dc, left, top, right, bottom); });
}

void GdiCanvas::Ellipse(const Canvas& canvas, int left, int top, int right, int bottom) {
  WithDc(canvas, [&](HDC dc) { ::Ellipse(dc, left, top, right, bottom); });
}

}  // namespace fw::win32
