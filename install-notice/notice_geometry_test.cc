#include "notice_geometry.h"

#include <gtest/gtest.h>

namespace install_notice {
namespace {

TEST(PercentOfTest, RoundsToNearestWithTiesToEven) {
  struct Case {
    int32_t value, percent, expected;
  };
  // clang-format off
  constexpr Case kCases[] = {
      {800, 40, 320}, {600, 40, 240},  // exact
      {854, 40, 342},                  // 341.6 goes up
      {480, 40, 192},
      {801, 40, 320}, {601, 40, 240},  // 320.4 and 240.4 go down
      {5, 50, 2},     {15, 50, 8},     // 2.5 and 7.5: to the even neighbour
      {1, 50, 0},     {3, 50, 2},
      {-5, 50, -2},   {7, 150, 10},    // -2.5 and 10.5
      {0, 40, 0},     {1920, 100, 1920},
  };
  // clang-format on
  for (const Case& c : kCases)
    EXPECT_EQ(c.expected, PercentOf(c.value, c.percent)) << c.value << " at " << c.percent << "%";
}

TEST(PercentOfTest, SaturatesInsteadOfOverflowing) {
  EXPECT_EQ(INT32_MAX, PercentOf(INT32_MAX, 200));
  EXPECT_EQ(INT32_MIN, PercentOf(INT32_MIN, 200));
}

TEST(CentredOriginTest, HalvesTheUnsignedDifferenceRoundingDown) {
  struct Case {
    int32_t size, screen_size, expected;
  };
  // clang-format off
  constexpr Case kCases[] = {
      {320, 800, 240}, {240, 600, 180},
      {342, 854, 256}, {192, 480, 144},
      {320, 801, 240}, {240, 601, 180},     // 240.5 and 180.5 go down
      {801, 800, 0x7FFFFFFF},               // a window larger than the screen wraps
  };
  // clang-format on
  for (const Case& c : kCases)
    EXPECT_EQ(c.expected, CentredOrigin(c.size, c.screen_size))
        << c.size << " on " << c.screen_size;
}

TEST(NoticeOuterRectTest, FortyPercentCentredOnTheMonitor) {
  struct Case {
    NoticeRect monitor, expected;
  };
  constexpr Case kCases[] = {
      {{0, 0, 800, 600}, {240, 180, 320, 240}},
      {{0, 0, 854, 480}, {256, 144, 342, 192}},
      {{0, 0, 801, 601}, {240, 180, 320, 240}},
      {{1920, 120, 800, 600}, {2160, 300, 320, 240}},  // a primary monitor right of another
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.expected, NoticeOuterRect(c.monitor))
        << c.monitor.width << "x" << c.monitor.height << "+" << c.monitor.left << "+"
        << c.monitor.top;
}

TEST(ClientRectWithinTest, FrameComesOffTheOuterRectangle) {
  const NoticeRect outer = {240, 180, 320, 240};
  EXPECT_EQ((NoticeRect{241, 201, 318, 214}), ClientRectWithin(outer, {1, 1, 21, 5}));
  EXPECT_EQ(outer, ClientRectWithin(outer, {0, 0, 0, 0}));
  // A frame as large as the window still leaves a window to create.
  EXPECT_EQ((NoticeRect{5, 5, 1, 1}), ClientRectWithin({0, 0, 10, 10}, {5, 5, 5, 5}));
}

}  // namespace
}  // namespace install_notice
