#pragma once
// Timing an effect's whole full-size chain on the 12-megapixel photograph
// with the effect's default parameters, as render-effect runs it.
#include <benchmark/benchmark.h>

#include "bench/support/bench_run.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"

inline void RunFullSizeChain(benchmark::State& state, int effect) {
  BasicRenderContext ctx;
  ctx.currentEffect = effect;
  ctx.LoadSliders(EffectByNumber(effect).Defaults.data());
  ctx.source = BenchPhoto();
  ComputeAverageColour(ctx, ctx.source);
  for (auto _ : state) {
    state.PauseTiming();
    ctx.result = ctx.source;
    RandSeed = 0;
    state.ResumeTiming();
    RunFullSizeEffect(ctx, effect);
    benchmark::DoNotOptimize(ctx.result.Bits());
  }
  CountPixels(state);
}
