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

void GdiCanvas::TextBox(const Canvas& canvas, int left, int top, int right, int bottom, int height,
                        const std::wstring& text) {
  WithDc(canvas, [&](HDC dc) {
    zx::win::ScopedFont font(CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                         DEFAULT_PITCH | FF_SWISS, L"Arial"));
    HGDIOBJ old_font = font ? SelectObject(dc, font.get()) : nullptr;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_color = SetTextColor(dc, Win32Backend::ColorRef(canvas.pen().color));
    RECT box{left, top, right, bottom};
    // Measured first, so that the lines sit in the middle of the box.
    RECT measured = box;
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int shift = ((bottom - top) - (measured.bottom - measured.top)) / 2;
    if (shift > 0) box.top += shift;
    DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SetTextColor(dc, old_color);
    SetBkMode(dc, old_mode);
    if (font) SelectObject(dc, old_font);
  });
}

}  // namespace fw::win32
