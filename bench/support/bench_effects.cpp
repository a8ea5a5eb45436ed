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
    // As the program and render-effect start a run: the ink and contrast
    // routines read the source's average colour, and with the context's
    // default one they drew other pixels than the program does.
    PrepareFullSizeRun(ctx, photo, photo);
    state.ResumeTiming();
    RunFullSizeEffect(ctx, effect);
    benchmark::DoNotOptimize(ctx.result.Bits());
  }
  state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
}
