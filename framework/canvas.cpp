#include "framework/canvas.h"

namespace fw {

void Canvas::MoveTo(int x, int y) {
  if (peer_) peer_->MoveTo(*this, x, y);
}

void Canvas::LineTo(int x, int y) {
  if (peer_) peer_->LineTo(*this, x, y);
}

void Canvas::Rectangle(int left, int top, int right, int bottom) {
  if (peer_) peer_->Rectangle(*this, left, top, right, bottom);
}

void Canvas::Ellipse(int left, int top, int right, int bottom) {
  if (peer_) peer_->Ellipse(*this, left, top, right, bottom);
}

void Canvas::TextBox(int left, int top, int right, int bottom, int height, const std::wstring& text) {
  if (peer_) peer_->TextBox(*this, left, top, right, bottom, height, text);
}

}  // namespace fw
