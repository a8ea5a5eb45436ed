#pragma once
// Small fixtures the renderer tests share.
#include "imaging/basic_context.h"
#include "tests/support/photos.h"

// A context with the effect chosen and the five sliders set (slot 2 ranges
// up to 100, as on the panel).
inline BasicRenderContext EffectContext(int effect, const int (&values)[5]) {
  BasicRenderContext ctx;
  ctx.currentEffect = effect;
  ctx.sliderMax[2] = 100;
  ctx.LoadSliders(values);
  return ctx;
}

inline TBitmap Uniform(int w, int h, TColor c) {
  return MakeBitmap(w, h, [c](int, int) { return c; });
}
