#pragma once
// An effect's full-size chain alone, on a plain context: what the program's
// run must give for the same picture, sliders and seed.
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"

// The chain alone on a plain context, for comparison with the program.
inline TBitmap ChainResult(int effect, const TBitmap& source, const int sliders[5], uint32_t seed) {
  BasicRenderContext ctx;
  ctx.source = source;
  ctx.result = source;
  ctx.currentEffect = effect;
  for (int s = 0; s < 2; ++s) {
    const SlotRange r = EffectByNumber(effect).Ranges[s];
    ctx.sliderMin[s] = r.Min;
    ctx.sliderMax[s] = r.Max;
  }
  ctx.LoadSliders(sliders);
  RandSeed = seed;
  RunFullSizeEffect(ctx, effect);
  return ctx.result;
}
