#include <gtest/gtest.h>

#include "world/float_rules.h"

// The world's flags keep every operation rounded on its own and in the
// written order: (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1, so the
// sum with -1 is 0 (a fused multiply-add, or 80-bit intermediates, give
// -2^-60); 1 + 2^53 rounds to 2^53, so taking 2^53 away leaves 0 (a
// reassociated sum gives 1). A build whose flags let the compiler do
// either (-ffast-math, contraction on a processor with FMA under -march,
// x87 arithmetic) fails here.
TEST(FloatRules, TheWorldRoundsEveryOperationInTheWrittenOrder) {
  volatile double a = 1 + 0x1p-30, b = 1 - 0x1p-30, c = -1;
  EXPECT_EQ(WorldProductThenSum(a, b, c), 0.0);
  volatile double one = 1, big = 0x1p53;
  EXPECT_EQ(WorldSumInOrder(one, big), 0.0);
}
