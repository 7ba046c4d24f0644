// Prints the instructions one call of every effect takes at every renderer
// and depth, as callgrind counts them (bench/effect_calls.h), one line
// "renderer/depth/effect/size<TAB>instructions" each. Not built with the
// benchmarks: bench/effect_table builds it with the graphics library of
// each commit it compares.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/effect_calls.h"

int main() {
  if (const char* job = std::getenv("PLAYER_BENCH_JOB")) {
    const char* arg = std::getenv("PLAYER_BENCH_ARG");
    return std::strcmp(job, bench_effects::kJob) == 0 ? bench_effects::EffectInstructionsJob(arg ? arg : "") : 2;
  }
  int status = 0;
  for (const auto& [direct3D, bpp] : {std::pair{0, 8}, {0, 16}, {0, 32}, {1, 16}, {1, 32}}) {
    const auto counted = bench_effects::CountEffects(direct3D, bpp);
    if (counted.empty()) status = 1;
    for (const auto& [name, instructions] : counted)
      std::printf("%s/%d/%s\t%.0f\n", direct3D ? "scene" : "page", bpp, name.c_str(), instructions);
  }
  return status;
}
