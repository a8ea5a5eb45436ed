#include "bench/support/bench_effects.h"

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"

void BenchFullSizeEffect(benchmark::State& state, int effect, const TBitmap& photo) {
  for (auto _ : state) {
    state.PauseTiming();
    BasicRenderContext ctx;
    ChooseEffect(ctx, EffectByNumber(effect));
    ctx.source = photo;
    ctx.result = photo;
    RandSeed = 0;
    state.ResumeTiming();
    RunFullSizeEffect(ctx, effect);
    benchmark::DoNotOptimize(ctx.result.Bits());
  }
  state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
}
