// Coloured dots (effect 11) at full size on a 12-megapixel photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_ColouredDots12MP(benchmark::State& state) { BenchFullSizeEffect(state, 11, LargePhoto()); }
BENCHMARK(BM_ColouredDots12MP)->Unit(benchmark::kSecond)->Iterations(1);
