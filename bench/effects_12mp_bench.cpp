// Every effect's full-size chain at its default parameters on the
// 12-megapixel photograph, at every core (argument threads 0) and at one.
// Run with --benchmark_filter=threads:0 for the usual table.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_run.h"
#include "effects/registry.h"
#include "imaging/parallel.h"

namespace {

void BM_Effect(benchmark::State& state) {
  SetWorkerThreads(static_cast<int>(state.range(1)));
  BenchFullSizeEffect(state, static_cast<int>(state.range(0)), BenchPhoto());
  SetWorkerThreads(0);
}

const bool registered = [] {
  for (int threads : {0, 1})
    for (int effect = 0; effect < EffectCount(); ++effect)
      RegisterFullSizeRun("Effect", BM_Effect)->Args({effect, threads})->ArgNames({"effect", "threads"});
  return true;
}();

}  // namespace
