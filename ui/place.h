// The one way the window's layout code places a control.
#pragma once

#include <string>
#include <utility>

#include "framework/controls.h"

namespace zx {

// Bounds in 96-DPI units (see fw::Rect); an empty caption leaves the caption.
inline void Place(fw::Control& control, int left, int top, int width, int height,
                  std::wstring caption = {}) {
  control.SetBounds({left, top, width, height});
  if (!caption.empty()) control.SetCaption(std::move(caption));
}

}  // namespace zx
