// Pure arithmetic of the touch panel: where a raw report puts the pointer, the
// hold window of the right click, the two-point calibration and the geometry
// of a target cross. No framework or platform here; the main window's touch
// handler (touch/touch.handler.cpp) and the calibration screen
// (touch/calibration_form.h) build on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace zx {

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The scales and offsets that map raw panel units to monitor pixels.
struct TouchMapping {
  double XRez = 0;
  double YRez = 0;
  std::int32_t XError = 0;
  std::int32_t YError = 0;
  bool operator==(const TouchMapping&) const = default;
};

// v rounded to the nearest integer, halves to the even neighbour; held within
// the int range (a damaged stored scale can make any value), NaN gives 0.
int RoundHalfEven(double v);

// The panel's y axis runs the other way from the screen's.
constexpr int InvertedY(std::uint8_t raw_y) { return 255 - raw_y; }

// Before any calibration has been stored: the panel laid linearly over the
// whole of `monitor`, so that a touch lands roughly where it was made and a
// touch-only user can reach the calibration.
TouchMapping WholeMonitorMapping(const MonitorRect& monitor);

// Desktop position of raw (x, y) on `monitor`.
ScreenPoint MapTouch(std::uint8_t raw_x, std::uint8_t raw_y, const TouchMapping& mapping,
                     const MonitorRect& monitor);

// The monitor that `index` names, or the first when it names none: an index
// left over from a removed monitor must not send the pointer off the desktop.
// An empty list gives an empty rectangle at the origin.
MonitorRect SelectedMonitor(const std::vector<MonitorRect>& monitors, std::int32_t index);

// Half the side of the hold window: a report less than this many pixels from
// the anchor in both axes counts as the finger held still.
constexpr int kHoldWindow = 40;
bool InHoldWindow(ScreenPoint anchor, ScreenPoint p);

// The hold timer's interval for a hold time in seconds. A negative time from
// a damaged value never expires, like 0, rather than wrapping into weeks.
constexpr std::uint32_t HoldInterval(std::int32_t seconds) {
  return seconds > 0 ? static_cast<std::uint32_t>(seconds) * 1000u : 0u;
}

// One calibration point: raw x and inverted raw y.
struct RawPoint {
  int x = 0;
  int y = 0;
};

// The mapping that puts raw point `p1` on `cross1` and `p2` on `cross2`
// (cross centres in monitor pixels). Nothing when the two points share an x or
// a y, or when the result would not be finite or its offsets would not fit a
// 32-bit integer: such a calibration cannot be used.
std::optional<TouchMapping> Calibrate(ScreenPoint cross1, ScreenPoint cross2, RawPoint p1, RawPoint p2);

// Why a calibration is refused.
enum class CalibrationFault {
  kNone,
  kSharedAxis,     // the two points share an x or a y
  kNotLowerRight,  // the second point is not clearly to the lower right of the first
  kOffMonitor,     // the mapping would put a cross off the monitor
};
// How far apart, in raw units on each axis, the two points must lie: a
// quarter of the panel's range. Closer points come from a touch beside the
// crosses and would give a mapping that throws the pointer off the screen.
constexpr int kMinCalibrationSpan = 64;

struct CheckedCalibration {
  std::optional<TouchMapping> mapping;  // set exactly when fault is kNone
  CalibrationFault fault = CalibrationFault::kNone;
};
// Calibrate, and the checks that keep an implausible mapping from being
// stored: the second point clearly to the lower right of the first, and both
// crosses mapped onto a monitor of `width` x `height`.
CheckedCalibration CalibrateChecked(ScreenPoint cross1, ScreenPoint cross2, RawPoint p1, RawPoint p2, int width,
                                    int height);

// Half the arm and radius of the circle of a target cross of `size` pixels.
struct CrossGeometry {
  int half = 0;
  int radius = 0;
  bool operator==(const CrossGeometry&) const = default;
};
CrossGeometry CrossOf(int size);

}  // namespace zx
