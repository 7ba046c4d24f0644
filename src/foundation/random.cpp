#include "foundation/random.h"

namespace {
thread_local uint32_t t_state = 1;
}

void SeedRandom(uint32_t seed) { t_state = seed; }

int NextRandom() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFF);
}

int RandRange(int a, int b) {
  int lo = a < b ? a : b;
  int hi = a < b ? b : a;
  return lo + NextRandom() % (hi - lo + 1);
}
