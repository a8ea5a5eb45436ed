#pragma once
// Painting 7 (effect 15), brushstrokes: the source repainted from an empty
// canvas with stamps of brush-tip pictures, coarse to fine, each kept only
// where it brings the canvas closer to the source; then a darkening along
// edge strokes and where the painting still differs. Also paints the bands
// of the brushstroke frame.
#include "effects/effect.h"
#include "effects/painting/tip_stamping.h"
#include "imaging/render_context.h"

// The sliders of painting 7, in slot order.
enum class Painting7Slot { MinimumBrushSize, MaximumBrushSize, Strokes, EdgeIntensity, Precision };

// The five values are the effect's slots in order: minimum and maximum
// brush size (0..255), number of brushstrokes (0..100), edge intensity and
// brushstroke precision (0..255). `src` has its local contrast raised in
// place (pass a copy); `dst` takes src's size and is painted anew, on
// $FBFFFF when CurrentEffect is 15, else on FrameFillColour (the frame).
// Seeds the generator with 1969, reads "X 2", the custom brush and the
// "MAX" label of slot 2; clears Busy when it ends normally. Does nothing
// while the panel is visible and Finalizing is set.
void RenderRandomStrokes(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int maxSize, int strokes,
                         int edgeIntensity, int precision);

namespace random_strokes {

// The stamping rules of a run from its five values (the minimum brought
// down to the maximum when it is not below it), "X 2", the "MAX" label of
// slot 2 and the size dst has when it comes in; the opening phase is on
// for effect 15.
StampingRules Rules(RenderContext& ctx, int dstWidth, int dstHeight, int minSize, int maxSize, int strokes,
                    int precision, bool opening);

}  // namespace random_strokes

extern const EffectDescriptor Painting7Effect;
