// A form's drawing surface: a pen, a brush and four drawing calls, in the
// manner of the system's own (a line leaves out its end point; a rectangle
// and an ellipse are drawn with the pen and filled with the brush unless the
// brush is clear). The state lives here; a backend's CanvasPeer draws: GDI on
// the form's window in the Win32 backend, a recording in the headless one.
// Drawing works inside a paint handler and outside one, on a shown form.
// Coordinates are device pixels of the form's client area.
#pragma once

#include <memory>
#include <string>

#include "framework/controls.h"

namespace fw {

constexpr Color kClBlack = Rgb(0, 0, 0);
constexpr Color kClWhite = Rgb(255, 255, 255);
constexpr Color kClRed = Rgb(255, 0, 0);

struct Pen {
  Color color = kClBlack;
  int width = 1;
  bool operator==(const Pen&) const = default;
};

enum class BrushStyle { kSolid, kClear };

struct Brush {
  Color color = kClWhite;
  BrushStyle style = BrushStyle::kSolid;
  bool operator==(const Brush&) const = default;
};

class Canvas;

class CanvasPeer {
 public:
  virtual ~CanvasPeer() = default;
  virtual void MoveTo(const Canvas& canvas, int x, int y) = 0;
  virtual void LineTo(const Canvas& canvas, int x, int y) = 0;
  // Bounding box from (left, top) to (right, bottom), the latter outside it.
  virtual void Rectangle(const Canvas& canvas, int left, int top, int right, int bottom) = 0;
  virtual void Ellipse(const Canvas& canvas, int left, int top, int right, int bottom) = 0;
  // `text` in the pen's colour, in an Arial of `height` pixels, centred in the
  // box and broken into lines at its width; the background is left alone.
  virtual void TextBox(const Canvas& canvas, int left, int top, int right, int bottom, int height,
                       const std::wstring& text) = 0;
};

class Canvas {
 public:
  const Pen& pen() const { return pen_; }
  void SetPenColor(Color color) { pen_.color = color; }
  void SetPenWidth(int width) { pen_.width = width; }
  const Brush& brush() const { return brush_; }
  // A new colour makes the brush solid again, as with the system's brushes.
  void SetBrushColor(Color color) { brush_ = {color, BrushStyle::kSolid}; }
  void SetBrushStyle(BrushStyle style) { brush_.style = style; }

  // Without a peer (a form without its window) these draw nothing.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  void TextBox(int left, int top, int right, int bottom, int height, const std::wstring& text);

  CanvasPeer* peer() const { return peer_.get(); }
  void AttachPeer(std::unique_ptr<CanvasPeer> peer) { peer_ = std::move(peer); }
  void DetachPeer() { peer_.reset(); }

 private:
  Pen pen_;
  Brush brush_;
  std::unique_ptr<CanvasPeer> peer_;
};

}  // namespace fw
