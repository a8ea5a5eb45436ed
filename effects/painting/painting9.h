#pragma once
// Painting 9 (effect 27): thousands of soft colour blobs, each a 150-sided
// polygon grown from a seed pixel by rays that run while the source keeps
// the seed's colour, given a paper relief when large and blended into the
// canvas with an opacity that falls off from the seed; then a lightening in
// the hue-luminance-saturation model and a darkening along edge strokes.
#include "effects/effect.h"
#include "imaging/render_context.h"

// The sliders of painting 9, in slot order.
enum class Painting9Slot { Iterations, BrushSize, Precision, EdgeIntensity, DarkenLighten };

// The five values are slots 0..4 of effect 27. `src` and `dst` must have
// one size; `dst` is overwritten. Sets CurrentEffect to 27. On
// StopRequested returns with the blobs so far, without the final passes.
void RenderPainting9(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int iterations, int brushSize,
                     int brushPrecision, int edgeIntensity, int lightness);

extern const EffectDescriptor Painting9Effect;
