#pragma once
// A plain context set up for one effect as the panel would show it, for
// render-effect, tests and benchmarks.
#include "effects/effect.h"
#include "imaging/basic_context.h"

// The effect chosen, its slider ranges and slot pair, the sliders at
// `values` (its defaults when null), kept within their ranges.
void ChooseEffect(BasicRenderContext& ctx, const EffectDescriptor& effect, const int* values = nullptr);

// The panel's finishing and brush options as a run reads them.
struct EffectOptions {
  bool Soften = false;
  bool Texture = false;
  int TextureTile = 0;      // 0..9
  int TextureStrength = 0;  // 0 light, 1 normal, 2 strong
  bool CustomBrush = false;
  bool DoubleSize = false;  // "X 2"
  // The "MAX" label clicked: the effect's "MAX" slot at its maximum, the
  // label reading "MAX". The effect must have such a slot.
  bool Max = false;
};

// Sets the options on a context already chosen for `effect`.
void ApplyEffectOptions(BasicRenderContext& ctx, const EffectDescriptor& effect, const EffectOptions& options);

// The panes of a full-size run as the program records them: the source and
// the current result pictures, the source's average colour measured, the
// angle table filled (once) and the generator seeded with 0.
void PrepareFullSizeRun(BasicRenderContext& ctx, TBitmap source, TBitmap result);
