// Pen & ink sketch 1 (effect 3) at full size on a 12-megapixel photograph,
// default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_PenAndInk12MP(benchmark::State& state) { BenchFullSizeEffect(state, 3, LargePhoto()); }
BENCHMARK(BM_PenAndInk12MP)->Unit(benchmark::kSecond)->Iterations(1);
