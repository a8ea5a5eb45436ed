#pragma once
// Painting 8 (effect 20): large brush strokes over the photograph from the
// brush-stamp engine, sharpened, then a second layer of smaller strokes
// with the other dab, and a final local-contrast lift.
#include "effects/effect.h"
#include "imaging/render_context.h"

// The sliders of painting 8, in slot order.
enum class Painting8Slot { MaximumBrushSize, Strokes, Precision, Contrast, Details };

// `src` has its local contrast raised in place (pass a copy); `dst`, of
// src's size and pf24bit, holds the picture to paint over (a copy of the
// source). Writes 20 into CurrentEffect and sets Busy while the panel is
// hidden; never clears it.
void RenderExpressivePainting(RenderContext& ctx, TBitmap& src, TBitmap& dst);

extern const EffectDescriptor Painting8Effect;
