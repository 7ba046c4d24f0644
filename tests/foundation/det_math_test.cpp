#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "foundation/det_math.h"

namespace {

// The double nearest to the long double reference, or, where the reference
// cannot tell (it lies within a few of its own ulps of halfway between two
// doubles), either neighbour.
::testing::AssertionResult NearestTo(double got, long double want, const char* what, double arg) {
  const double rounded = static_cast<double>(want);
  if (got == rounded) return ::testing::AssertionSuccess();
  const long double mid = (static_cast<long double>(rounded) + got) / 2;
  const long double ulp = std::fabs(want) * 0x1p-63L;
  if (std::nextafter(rounded, got) == got && std::fabs(want - mid) <= 4 * ulp) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << "(" << std::hexfloat << arg << ") = " << got << ", nearest "
                                       << rounded << std::defaultfloat;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Whole degrees as the move commands and the formations turn them into
// radians, and random arguments of the sizes the world meets.
TEST(DetMath, SinAndCosAreTheNearestDoubleOfTheLongDoubleValue) {
  int failures = 0;
  auto check = [&](double x) {
    const auto s = NearestTo(det::Sin(x), sinl(x), "Sin", x);
    const auto c = NearestTo(det::Cos(x), cosl(x), "Cos", x);
    if ((!s || !c) && ++failures <= 10) ADD_FAILURE() << (!s ? s.message() : c.message());
  };
  for (int degrees = -3600; degrees <= 3600; ++degrees) check(degrees * kPi / 180.0);
  std::mt19937_64 random(28);
  std::uniform_real_distribution<double> small(-8, 8), large(-1e5, 1e5);
  for (int i = 0; i < 50000; ++i) {
    check(small(random));
    check(large(random));
  }
  for (double x : {1e-300, -1e-300, 0x1p-30, 1e-8, 0.785398163397448, 1e6, 1e9, 1e22}) check(x);
  EXPECT_EQ(failures, 0);
}

TEST(DetMath, Atan2IsTheNearestDoubleOfTheLongDoubleValue) {
  int failures = 0;
  auto check = [&](double y, double x) {
    const auto a = NearestTo(det::Atan2(y, x), atan2l(y, x), "Atan2", y);
    if (!a && ++failures <= 10) ADD_FAILURE() << a.message() << " x " << std::hexfloat << x;
  };
  // Every integer pair of a 401 x 401 square (the aiming of charas at
  // whole-pixel offsets) and random vectors.
  for (int y = -200; y <= 200; ++y)
    for (int x = -200; x <= 200; ++x) check(y, x);
  std::mt19937_64 random(28);
  std::uniform_real_distribution<double> v(-1000, 1000);
  for (int i = 0; i < 50000; ++i) check(v(random), v(random));
  for (double y : {1e-310, 1e300, 3.0, -7e-200})
    for (double x : {1e-300, -1e290, 2.5, -1e-320}) check(y, x);
  EXPECT_EQ(failures, 0);
}

// Zeros, infinities and NaN as the C library gives them.
TEST(DetMath, SpecialArguments) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double y, x;
  } cases[] = {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}, {0.0, -3}, {-0.0, -3}, {0.0, 3},  {2, 0.0},
               {-2, -0.0}, {inf, inf},  {inf, -inf}, {-inf, inf},  {inf, 5},  {5, -inf},  {-5, inf}, {-5, -inf}};
  for (const Case& c : cases) {
    const double got = det::Atan2(c.y, c.x), want = std::atan2(c.y, c.x);
    EXPECT_EQ(got, want) << c.y << ", " << c.x;
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << c.y << ", " << c.x;
  }
  EXPECT_TRUE(std::isnan(det::Atan2(nan, 1)));
  EXPECT_TRUE(std::isnan(det::Atan2(1, nan)));
  EXPECT_TRUE(std::isnan(det::Sin(inf)));
  EXPECT_TRUE(std::isnan(det::Cos(-inf)));
  EXPECT_TRUE(std::isnan(det::Sin(nan)));
  EXPECT_EQ(det::Sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(det::Sin(-0.0)));
  EXPECT_EQ(det::Cos(0.0), 1.0);
  EXPECT_EQ(det::Cos(-0.0), 1.0);
}
