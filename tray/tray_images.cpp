// The tray icon's three status balls, drawn in code so that they scale to any
// size and need no image files: a shaded disc with a soft highlight at the
// upper left and an anti-aliased rim.
#include <algorithm>
#include <cmath>

#include "tray/tray_status.h"

namespace zx {

namespace {

struct Rgb {
  double r, g, b;
};

fw::Bitmap Ball(Rgb base, int size) {
  fw::Bitmap bmp;
  bmp.width = size;
  bmp.height = size;
  bmp.argb.assign(static_cast<size_t>(size * size), 0);
  const double radius = size / 2.0 - 0.5;
  const double cx = size / 2.0;
  const double cy = size / 2.0;
  // Highlight centre, up and left of the middle.
  const double hx = cx - radius * 0.35;
  const double hy = cy - radius * 0.4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double d = std::hypot(px - cx, py - cy);
      const double coverage = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (coverage <= 0) continue;
      // Darker towards the rim, lighter at the highlight.
      const double shade = 0.55 + 0.45 * (1.0 - std::min(1.0, d / radius));
      const double light = std::max(0.0, 1.0 - std::hypot(px - hx, py - hy) / (radius * 0.8));
      auto channel = [&](double c) {
        const double v = c * shade + (255.0 - c * shade) * light * light * 0.85;
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0));
      };
      const auto a = static_cast<std::uint32_t>(coverage * 255.0);
      bmp.argb[static_cast<size_t>(y * size + x)] =
          (a << 24) | (channel(base.r) << 16) | (channel(base.g) << 8) | channel(base.b);
    }
  }
  return bmp;
}

}  // namespace

std::vector<fw::Bitmap> TrayImages() {
  constexpr int kSize = 16;
  return {Ball({0, 200, 40}, kSize), Ball({240, 200, 0}, kSize), Ball({220, 20, 20}, kSize)};
}

}  // namespace zx
