// Paintings 2, 3 and 4 (effects 5, 6 and 7) through their full-size chains
// on a 12-megapixel photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Painting2_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 5, LargePhoto()); }
static void BM_Painting3_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 6, LargePhoto()); }
static void BM_Painting4_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 7, LargePhoto()); }
BENCHMARK(BM_Painting2_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting3_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting4_12MP)->Unit(benchmark::kSecond)->Iterations(1);
