// Effect 23 at full size on 12 megapixels, default parameters.
#include "bench/support/effect_bench.h"

static void BM_PencilSketchFour(benchmark::State& state) { RunFullSizeChain(state, 23); }
BENCHMARK(BM_PencilSketchFour)->Unit(benchmark::kMillisecond);
