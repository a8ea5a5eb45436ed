// Cartoon 1 (effect 17) at full size on 12-megapixel photographs, default
// parameters: a camera-like picture, and the deep-field photograph whose
// dark, even ground lets thousands of seeds grow rings far past what they
// paint (the case the patch stage has to bound).
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"

static void BM_Cartoon12MP(benchmark::State& state) { BenchFullSizeEffect(state, 17, LargePhoto()); }
BENCHMARK(BM_Cartoon12MP)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_CartoonDeepField12MP(benchmark::State& state) {
  BenchFullSizeEffect(state, 17, LargePhoto("hubble_deep_field.jpg"));
}
BENCHMARK(BM_CartoonDeepField12MP)->Unit(benchmark::kSecond)->Iterations(1);
