// Effect 18 at full size on 12 megapixels, default parameters.
#include "bench/support/effect_bench.h"

static void BM_CartoonTwo(benchmark::State& state) { RunFullSizeChain(state, 18); }
BENCHMARK(BM_CartoonTwo)->Unit(benchmark::kMillisecond);
