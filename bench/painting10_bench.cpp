// Painting 10 (effect 28) through its full-size chain on a 12-megapixel
// photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Painting10_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 28, LargePhoto()); }
BENCHMARK(BM_Painting10_12MP)->Unit(benchmark::kSecond)->Iterations(1);
