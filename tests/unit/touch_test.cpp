// The touch panel's arithmetic: where a report puts the pointer, the hold
// window, the two-point calibration and a target cross's geometry.
#include <gtest/gtest.h>

#include <limits>

#include "touch/touch.h"

namespace zx {
namespace {

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbourAndExtremesAreHeld) {
  struct Case {
    double v;
    int want;
  };
  const Case cases[] = {{2.5, 2},          {3.5, 4},    {-0.5, 0},   {-1.5, -2}, {-2.5, -2},
                        {0.49999, 0},      {16.67, 17}, {-12.5, -12}, {253.5, 254}, {1e300, std::numeric_limits<int>::max()},
                        {-1e300, std::numeric_limits<int>::min()}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << c.v;
}

TEST(MapTouchTest, RawPointsLandWhereTheCalibrationPutsThem) {
  const TouchMapping none{};
  const TouchMapping worked{700.0 / 210.0, 1.9, 17, -12};
  const MonitorRect at_origin{0, 0, 800, 480};
  const MonitorRect right_of_1024{1024, 0, 800, 480};
  struct Case {
    const char* what;
    TouchMapping mapping;
    MonitorRect monitor;
    std::uint8_t x, y;
    ScreenPoint want;
  };
  const Case cases[] = {
      {"no calibration: top-left pixel", none, at_origin, 200, 17, {0, 0}},
      {"no calibration, monitor at 1024", none, right_of_1024, 255, 255, {1024, 0}},
      {"first cross", worked, at_origin, 20, 235, {50, 50}},
      {"second cross", worked, at_origin, 230, 35, {750, 430}},
      {"middle", worked, at_origin, 128, 128, {410, 253}},
      {"monitor at 1024 adds its left edge", worked, right_of_1024, 20, 235, {1074, 50}},
      {"monitor below adds its top edge", worked, {0, 480, 800, 480}, 230, 35, {750, 910}},
      // 5 x 0.5 = 2.5 and 255 - 248 = 7, 7 x 0.5 = 3.5: halves to even.
      {"halves", {0.5, 0.5, 0, 0}, at_origin, 5, 248, {2, 4}},
      {"negative half", {0.5, 1, 3, 0}, at_origin, 5, 255, {0, 0}},  // 2.5 - 3 = -0.5
      {"negative scale leaves the monitor as computed", {-1, 1, 0, 0}, at_origin, 10, 255, {-10, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(MapTouch(c.x, c.y, c.mapping, c.monitor), c.want) << c.what;
}

TEST(MapTouchTest, DamagedScaleIsHeldAtTheIntegerRange) {
  const ScreenPoint p = MapTouch(255, 0, {1e300, -1e300, 0, 0}, {100, 100, 800, 480});
  EXPECT_EQ(p.x, std::numeric_limits<int>::max());
  EXPECT_EQ(p.y, std::numeric_limits<int>::min() + 100);
}

TEST(SelectedMonitorTest, AnIndexThatNamesNoMonitorGivesTheFirst) {
  const std::vector<MonitorRect> two{{0, 0, 800, 480}, {800, 0, 1024, 768}};
  EXPECT_EQ(SelectedMonitor(two, 1).left, 800);
  EXPECT_EQ(SelectedMonitor(two, 0).left, 0);
  for (int index : {2, 5, -1}) EXPECT_EQ(SelectedMonitor(two, index).left, 0) << index;
  EXPECT_EQ(SelectedMonitor({}, 0).width, 0);
}

TEST(HoldWindowTest, ThirtyNineIsStillAndFortyIsAMove) {
  const ScreenPoint anchor{100, 200};
  struct Case {
    ScreenPoint p;
    bool still;
  };
  const Case cases[] = {{{100, 200}, true},  {{139, 239}, true},  {{61, 161}, true},  {{140, 200}, false},
                        {{100, 240}, false}, {{60, 200}, false},  {{100, 160}, false}, {{139, 240}, false}};
  for (const Case& c : cases) EXPECT_EQ(InHoldWindow(anchor, c.p), c.still) << c.p.x << "," << c.p.y;
  // Far apart near the limits of int: no wrap-around into the window.
  EXPECT_FALSE(InHoldWindow({std::numeric_limits<int>::min(), 0}, {std::numeric_limits<int>::max(), 0}));
}

TEST(HoldIntervalTest, SecondsBecomeMillisecondsAndNegativeNeverExpires) {
  EXPECT_EQ(HoldInterval(3), 3000u);
  EXPECT_EQ(HoldInterval(0), 0u);
  EXPECT_EQ(HoldInterval(-2), 0u);
}

TEST(CalibrateTest, TwoPointsGiveScalesAndCeilingOffsets) {
  const auto m = Calibrate({50, 50}, {750, 430}, {20, 20}, {230, 220});
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->XRez, 700.0 / 210.0);
  EXPECT_DOUBLE_EQ(m->YRez, 1.9);
  EXPECT_EQ(m->XError, 17);
  EXPECT_EQ(m->YError, -12);
  // And the mapping puts the touched points back on the crosses.
  EXPECT_EQ(MapTouch(20, 235, *m, {0, 0, 800, 480}), (ScreenPoint{50, 50}));
  EXPECT_EQ(MapTouch(230, 35, *m, {0, 0, 800, 480}), (ScreenPoint{750, 430}));
}

TEST(CalibrateTest, PointsInTheOtherOrderGiveNegativeScales) {
  const auto m = Calibrate({50, 50}, {750, 430}, {230, 220}, {20, 20});
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->XRez, -700.0 / 210.0);
  EXPECT_DOUBLE_EQ(m->YRez, -1.9);
  EXPECT_EQ(m->XError, -816);  // ceil(230 x -3.333 - 50) = ceil(-816.67)
  EXPECT_EQ(m->YError, -468);  // ceil(220 x -1.9 - 50) = ceil(-468)
}

TEST(CalibrateTest, ASharedXOrYIsRefused) {
  EXPECT_FALSE(Calibrate({50, 50}, {750, 430}, {20, 20}, {20, 220}));
  EXPECT_FALSE(Calibrate({50, 50}, {750, 430}, {20, 20}, {230, 20}));
  EXPECT_FALSE(Calibrate({50, 50}, {750, 430}, {20, 20}, {20, 20}));
}

TEST(CalibrateTest, ImplausiblePointsAreRefusedWithTheirReason) {
  using F = CalibrationFault;
  struct Case {
    const char* what;
    RawPoint p1, p2;
    int width, height;
    F fault;
  };
  const Case cases[] = {
      {"a good pair", {20, 20}, {230, 220}, 800, 480, F::kNone},
      {"just a quarter apart", {20, 20}, {84, 84}, 800, 480, F::kNone},
      {"a shared x", {20, 20}, {20, 220}, 800, 480, F::kSharedAxis},
      {"a shared y", {20, 20}, {230, 20}, 800, 480, F::kSharedAxis},
      {"the points swapped", {230, 220}, {20, 20}, 800, 480, F::kNotLowerRight},
      {"the second above the first", {20, 220}, {230, 20}, 800, 480, F::kNotLowerRight},
      {"one short of a quarter in x", {20, 20}, {83, 220}, 800, 480, F::kNotLowerRight},
      {"one short of a quarter in y", {20, 20}, {230, 83}, 800, 480, F::kNotLowerRight},
      {"crosses beyond a smaller monitor", {20, 20}, {230, 220}, 600, 400, F::kOffMonitor},
      // The second cross maps to exactly (750, 430): on the last column and
      // row of a monitor one pixel larger, one past the edge of this one.
      {"second cross on the last column", {20, 20}, {230, 220}, 751, 480, F::kNone},
      {"second cross one past the right edge", {20, 20}, {230, 220}, 750, 480, F::kOffMonitor},
      {"second cross on the last row", {20, 20}, {230, 220}, 800, 431, F::kNone},
      {"second cross one past the bottom edge", {20, 20}, {230, 220}, 800, 430, F::kOffMonitor},
  };
  for (const Case& c : cases) {
    const CheckedCalibration r = CalibrateChecked({50, 50}, {750, 430}, c.p1, c.p2, c.width, c.height);
    EXPECT_EQ(r.fault, c.fault) << c.what;
    EXPECT_EQ(r.mapping.has_value(), c.fault == F::kNone) << c.what;
  }
}

TEST(CrossOfTest, HalfAndRadiusRoundHalfToEven) {
  EXPECT_EQ(CrossOf(80), (CrossGeometry{40, 17}));
  EXPECT_EQ(CrossOf(5), (CrossGeometry{2, 1}));    // 2.5 -> 2, 1.06 -> 1
  EXPECT_EQ(CrossOf(7), (CrossGeometry{4, 1}));    // 3.5 -> 4
  EXPECT_EQ(CrossOf(47), (CrossGeometry{24, 10})); // 23.5 -> 24, 10
}

}  // namespace
}  // namespace zx
