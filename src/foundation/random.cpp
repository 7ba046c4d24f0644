#include "foundation/random.h"

namespace {
thread_local uint32_t t_state = 1;
}

void SeedRandom(uint32_t seed) { t_state = seed; }

uint32_t RandomState() { return t_state; }

int NextRandom() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFF);
}

int RandRange(int a, int b) {
  int lo = a < b ? a : b;
  int hi = a < b ? b : a;
  // The span is taken in 32 bits as it always was: a span past INT_MAX wraps
  // to a negative divisor, and the full range (a span of 2^32) wraps to 0,
  // for which the drawn number is used as it is instead of dividing by 0.
  const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u);
  const int r = NextRandom();
  return static_cast<int>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(span == 0 ? r : r % span));
}
