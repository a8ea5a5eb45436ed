#include "bench/support/bench_effects.h"

#include "effects/effect_table.h"
#include "effects/full_size.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"

void BenchFullSizeEffect(benchmark::State& state, int effect, const TBitmap& photo) {
  for (auto _ : state) {
    state.PauseTiming();
    BasicRenderContext ctx;
    ctx.currentEffect = effect;
    for (int s = 0; s < EffectSlots; ++s) {
      const SlotRange r = EffectSlotRange(effect, s);
      ctx.sliderMin[s] = r.Min;
      ctx.sliderMax[s] = r.Max;
    }
    ctx.LoadSliders(DefaultEffectParams[effect]);
    ctx.source = photo;
    ctx.result = photo;
    RandSeed = 0;
    state.ResumeTiming();
    RunFullSizeEffect(ctx, effect);
    benchmark::DoNotOptimize(ctx.result.Bits());
  }
  state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
}
