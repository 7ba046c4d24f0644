/*
 * Checks the geometry helpers at their limits: truncation around the int32 range, rectangles that
 * just touch, and steps that would pass zero.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "world/geometry.h"

// The range applies after truncation: 2147483647.9 still fits, 2147483648.0 does not.
TEST(TruncToInt, TruncatesTowardZeroAndGivesIntMinOutsideTheRange) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-0.5, 0},
      {2147483647.9, 2147483647},
      {-2147483648.9, INT_MIN},
      {2147483648.0, INT_MIN},
      {-2147483649.0, INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
      {INFINITY, INT_MIN},
      {-INFINITY, INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(TruncToInt(c.in), c.out) << c.in;
}

TEST(DRect, TouchingEdgesOverlap) {
  const DRect a{0, 0, 31, 31};
  EXPECT_TRUE(a.Overlaps(DRect{31, 31, 40, 40}));
  EXPECT_FALSE(a.Overlaps(DRect{32, 0, 40, 31}));
  // Coordinates compare untruncated, so the half-pixel gap from 31 to 31.5 already separates.
  EXPECT_FALSE(a.Overlaps(DRect{0, 31.5, 31, 40}));
}

TEST(MoveToward0, NeverCrossesZero) {
  struct Case {
    double v, step, out;
  } cases[] = {{0.3, 0.5, 0}, {-0.3, 0.5, 0}, {0.8, 0.5, 0.3}, {-0.8, 0.5, -0.3}, {0, 0.5, 0}};
  for (const Case& c : cases) {
    // A copy, because MoveToward0 changes its argument in place.
    double v = c.v;
    MoveToward0(v, c.step);
    EXPECT_DOUBLE_EQ(v, c.out) << c.v;
  }
}
