// Pencil sketches 2 and 3 (effects 1 and 2) at full size on a 12-megapixel
// photograph, default parameters.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_SobelSketch12MP(benchmark::State& state) { BenchFullSizeEffect(state, 1, LargePhoto()); }
BENCHMARK(BM_SobelSketch12MP)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_ColourSobel12MP(benchmark::State& state) { BenchFullSizeEffect(state, 2, LargePhoto()); }
BENCHMARK(BM_ColourSobel12MP)->Unit(benchmark::kSecond)->Iterations(1);
