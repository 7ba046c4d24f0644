// The good path of an index-tested access and the cost of formatting.
#include <benchmark/benchmark.h>

#include <numeric>

#include "foundation/containers.h"
#include "foundation/text.h"

// Sums the same 4096 ints through cVector and std::vector, so the difference between the two rates
// is what cVector's indexing adds, and separately times one FormatString call.
static void BM_cVectorIndexedSum(benchmark::State& state) {
  cVector<int> v(static_cast<size_t>(state.range(0)));
  std::iota(v.begin(), v.end(), 0);
  for (auto _ : state) {
    long long sum = 0;
    for (int i = 0; i < static_cast<int>(v.size()); ++i) sum += v[i];
    // Without this use of the sum the compiler could drop the loop as dead code.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_cVectorIndexedSum)->Arg(4096);

static void BM_StdVectorIndexedSum(benchmark::State& state) {
  std::vector<int> v(static_cast<size_t>(state.range(0)));
  std::iota(v.begin(), v.end(), 0);
  for (auto _ : state) {
    long long sum = 0;
    for (size_t i = 0; i < v.size(); ++i) sum += v[i];
    benchmark::DoNotOptimize(sum);
  }
  // Counts elements, 4096 an iteration, so the rate reads as items per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorIndexedSum)->Arg(4096);

static void BM_FormatString(benchmark::State& state) {
  // Made once outside the loop, so its construction and destruction are not timed.
  std::string out;
  for (auto _ : state) {
    FormatString(out, "err V[%d] ( %d , %d )", 3, 3, 4);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatString);
