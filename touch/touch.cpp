#include "touch/touch.h"

#include <cmath>
#include <limits>

namespace zx {

namespace {
bool FitsInt32(double v) {
  return v >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         v <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}
}  // namespace

int RoundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);  // halves away from zero
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (r <= lo) return std::numeric_limits<int>::min();
  if (r >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

namespace {
// Edge plus offset, held within the int range like the offset itself.
int Add(int edge, int offset) {
  const long long sum = static_cast<long long>(edge) + offset;
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(sum);
}
}  // namespace

ScreenPoint MapTouch(std::uint8_t raw_x, std::uint8_t raw_y, const TouchMapping& m, const MonitorRect& monitor) {
  const double x = static_cast<double>(raw_x) * m.XRez - static_cast<double>(m.XError);
  const double y = static_cast<double>(InvertedY(raw_y)) * m.YRez - static_cast<double>(m.YError);
  return {Add(monitor.left, RoundHalfEven(x)), Add(monitor.top, RoundHalfEven(y))};
}

TouchMapping WholeMonitorMapping(const MonitorRect& monitor) {
  TouchMapping m;
  m.XRez = monitor.width > 1 ? (monitor.width - 1) / 255.0 : 0.0;
  m.YRez = monitor.height > 1 ? (monitor.height - 1) / 255.0 : 0.0;
  return m;
}

MonitorRect SelectedMonitor(const std::vector<MonitorRect>& monitors, std::int32_t index) {
  if (monitors.empty()) return {};
  if (index < 0 || static_cast<std::size_t>(index) >= monitors.size()) return monitors.front();
  return monitors[static_cast<std::size_t>(index)];
}

bool InHoldWindow(ScreenPoint anchor, ScreenPoint p) {
  // In 64 bits: positions near the int limits must not wrap into the window.
  const long long dx = static_cast<long long>(p.x) - anchor.x;
  const long long dy = static_cast<long long>(p.y) - anchor.y;
  return dx > -kHoldWindow && dx < kHoldWindow && dy > -kHoldWindow && dy < kHoldWindow;
}

std::optional<TouchMapping> Calibrate(ScreenPoint cross1, ScreenPoint cross2, RawPoint p1, RawPoint p2) {
  if (p2.x == p1.x || p2.y == p1.y) return std::nullopt;
  TouchMapping m;
  m.XRez = static_cast<double>(cross2.x - cross1.x) / static_cast<double>(p2.x - p1.x);
  m.YRez = static_cast<double>(cross2.y - cross1.y) / static_cast<double>(p2.y - p1.y);
  const double x_error = std::ceil(static_cast<double>(p1.x) * m.XRez - cross1.x);
  const double y_error = std::ceil(static_cast<double>(p1.y) * m.YRez - cross1.y);
  if (!std::isfinite(m.XRez) || !std::isfinite(m.YRez) || !FitsInt32(x_error) || !FitsInt32(y_error)) {
    return std::nullopt;
  }
  m.XError = static_cast<std::int32_t>(x_error);
  m.YError = static_cast<std::int32_t>(y_error);
  return m;
}

CheckedCalibration CalibrateChecked(ScreenPoint cross1, ScreenPoint cross2, RawPoint p1, RawPoint p2, int width,
                                    int height) {
  CheckedCalibration result;
  if (p2.x == p1.x || p2.y == p1.y) {
    result.fault = CalibrationFault::kSharedAxis;
    return result;
  }
  if (p2.x - p1.x < kMinCalibrationSpan || p2.y - p1.y < kMinCalibrationSpan) {
    result.fault = CalibrationFault::kNotLowerRight;
    return result;
  }
  const std::optional<TouchMapping> mapping = Calibrate(cross1, cross2, p1, p2);
  const MonitorRect monitor{0, 0, width, height};
  const auto on_monitor = [&](RawPoint p) {
    if (!mapping) return false;
    const ScreenPoint s = MapTouch(static_cast<std::uint8_t>(p.x), static_cast<std::uint8_t>(255 - p.y), *mapping, monitor);
    return s.x >= 0 && s.x < width && s.y >= 0 && s.y < height;
  };
  if (!on_monitor(p1) || !on_monitor(p2)) {
    result.fault = CalibrationFault::kOffMonitor;
    return result;
  }
  result.mapping = mapping;
  return result;
}

CrossGeometry CrossOf(int size) {
  return {RoundHalfEven(static_cast<double>(size) / 2.0), RoundHalfEven(static_cast<double>(size) / 4.7)};
}

}  // namespace zx
