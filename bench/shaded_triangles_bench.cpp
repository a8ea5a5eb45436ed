// Emergence 2 (effect 25) at full size on a 12-megapixel photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_ShadedTriangles12MP(benchmark::State& state) { BenchFullSizeEffect(state, 25, LargePhoto()); }
BENCHMARK(BM_ShadedTriangles12MP)->Unit(benchmark::kSecond)->Iterations(1);
