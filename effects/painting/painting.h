#pragma once
// Painting 1 (effect 4), watercolour: a grey underpainting of brush strokes
// built from the picture's edges, short strokes that walk along the
// direction of least colour change dragging the colour with them, a tone
// and colour finish, the underpainting laid over it and the watercolour
// paper pressed in.
#include "effects/effect.h"
#include "imaging/render_context.h"

// The sliders of painting 1, in slot order.
enum class Painting1Slot { ColorBlending, EdgeIntensity, Strength, DarkenLighten, BrushstrokesIntensity };

// Paints `src` (only read) into `dst`, which must have src's size (its
// content does not matter). Reads slots 0..4 when it runs. Never raises
// once the pictures have passed the entry checks: any failure inside shows
// the memory notice, closes the progress display and returns with dst as
// far as it got. Clears Busy at its normal end.
void RenderPainting(RenderContext& ctx, const TBitmap& src, TBitmap& dst);

namespace painting1 {

// The walking stage alone, as RenderPainting runs it on `dst` (at least
// 3 x 3): passes 0..slot 2, reading slots 0 and 2; false when it saw a stop.
bool Walk(RenderContext& ctx, TBitmap& dst);

// A step's neighbour search takes four neighbours at a time where the
// processor has SSE4.1; with `plain` it takes one at a time everywhere, so
// tests can check both give the same pixels.
void ForcePlainSteps(bool plain);

}  // namespace painting1

extern const EffectDescriptor Painting1Effect;
