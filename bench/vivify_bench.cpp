// Vivify photo (effect 12) at full size on a 12-megapixel photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Vivify12MP(benchmark::State& state) { BenchFullSizeEffect(state, 12, LargePhoto()); }
BENCHMARK(BM_Vivify12MP)->Unit(benchmark::kSecond)->Iterations(1);
