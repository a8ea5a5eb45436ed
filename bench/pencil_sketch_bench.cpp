// Pencil sketch 1 (effect 0) at full size on a 12-megapixel photograph,
// default parameters: both turns, the drawing, the cut and the soften.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_PencilSketch12MP(benchmark::State& state) { BenchFullSizeEffect(state, 0, LargePhoto()); }
BENCHMARK(BM_PencilSketch12MP)->Unit(benchmark::kSecond)->Iterations(1);
