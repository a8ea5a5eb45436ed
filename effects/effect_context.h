#pragma once
// A plain context set up for one effect as the panel would show it, for
// render-effect, tests and benchmarks.
#include "effects/effect.h"
#include "imaging/basic_context.h"

// The effect chosen, its slider ranges and slot pair, the sliders at
// `values` (its defaults when null), kept within their ranges.
void ChooseEffect(BasicRenderContext& ctx, const EffectDescriptor& effect, const int* values = nullptr);
