// Linear halftoning (effect 26) at full size, its two turns included, on a
// 12-megapixel photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_HalftoneLines12MP(benchmark::State& state) { BenchFullSizeEffect(state, 26, LargePhoto()); }
BENCHMARK(BM_HalftoneLines12MP)->Unit(benchmark::kSecond)->Iterations(1);
