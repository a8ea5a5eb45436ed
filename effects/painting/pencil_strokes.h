#pragma once
// The oil pastel sketch (effect 16): the twin of painting 7 with one
// pencil-stroke picture as its tip, turned at random, on a yellowish paper,
// closed by a saturation and local-contrast lift.
#include "effects/painting/tip_stamping.h"
#include "imaging/render_context.h"

// The sliders of the oil pastel sketch, in slot order.
enum class OilPastelSlot { MinimumStrokeSize, MaximumStrokeSize, Iterations, EdgeIntensity, FilterPrecision };

// Reads its parameters from the sliders when it needs them: minimum and
// maximum stroke size (slots 0, 1; slot 0 is moved down to slot 1 when it
// is not below it, a slider change that asks the run to stop), number of
// iterations (2), edge intensity (3), filter precision (4). `src` has its
// local contrast raised in place (pass a copy); `dst` takes src's size and
// is painted anew. Draws from the running generator, so runs differ.
// Clears Busy when it ends, normally or on a stop.
void RenderPencilStrokes(RenderContext& ctx, TBitmap& src, TBitmap& dst);

namespace pencil_strokes {

// The stamping rules from the sliders and the size dst has when it comes
// in. Moves slot 0 down to slot 1 when it is not below it.
StampingRules Rules(RenderContext& ctx, int dstWidth, int dstHeight);

}  // namespace pencil_strokes
