// Paintings 5 and 6 (effects 8 and 9, the region growing on the watercolour
// and the impasto paper) through their full-size chains on a 12-megapixel
// photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Painting5_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 8, LargePhoto()); }
static void BM_Painting6_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 9, LargePhoto()); }
BENCHMARK(BM_Painting5_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting6_12MP)->Unit(benchmark::kSecond)->Iterations(1);
