// Cartoon 1 (effect 17) at full size on 12-megapixel photographs, default
// parameters: a camera-like picture, and the deep-field photograph whose
// dark, even ground keeps thousands of seeds growing rings over the whole
// picture (the case that makes the patch stage's cost).
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Cartoon12MP(benchmark::State& state) { BenchFullSizeEffect(state, 17, LargePhoto()); }
BENCHMARK(BM_Cartoon12MP)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_CartoonDeepField12MP(benchmark::State& state) {
  BenchFullSizeEffect(state, 17, LargePhoto("hubble_deep_field.jpg"));
}
BENCHMARK(BM_CartoonDeepField12MP)->Unit(benchmark::kSecond)->Iterations(1);
