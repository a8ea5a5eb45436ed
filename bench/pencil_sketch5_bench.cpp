// Effect 24 at full size on 12 megapixels, default parameters.
#include "bench/support/effect_bench.h"

static void BM_PencilSketchFive(benchmark::State& state) { RunFullSizeChain(state, 24); }
BENCHMARK(BM_PencilSketchFive)->Unit(benchmark::kMillisecond);
