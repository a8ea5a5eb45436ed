// Effect 21 at full size on 12 megapixels, default parameters.
#include "bench/support/effect_bench.h"

static void BM_PenAndInkTwo(benchmark::State& state) { RunFullSizeChain(state, 21); }
BENCHMARK(BM_PenAndInkTwo)->Unit(benchmark::kMillisecond);
