#pragma once
// Painting 2 (effect 5) and the last stage of painting 3 (effect 6): the
// source softened, a little more saturated and locally contrasted, for
// effect 5 sprinkled with small elliptic dabs of the local colour, then
// flattened by passes of an edge-preserving 2 x 2 block averaging, shifted
// in tone and sharpened three times. Applies the soften-edges and
// paper-texture options itself.
#include <cstdint>

#include "effects/effect.h"
#include "imaging/render_context.h"

// The sliders of painting 3, in slot order.
enum class Painting3Slot { ColorBlending, BrushSize, Strength, DarkenLighten };

// The sliders of painting 2 (and its renderer in painting 3), in slot order.
enum class Painting2Slot { ColorBlending, Precision, Strength, DarkenLighten };

// `src` is changed in place by the preparation (pass a working copy);
// `dst` takes src's size. `pass` and `passes` go to the progress display
// unchanged. Reads slots 0..3 when it uses them. Returns early, without the
// tone, sharpening and finishing steps, when StopRequested is seen.
void RenderPainting2(RenderContext& ctx, TBitmap& src, TBitmap& dst, int pass, int passes);

namespace painting2 {

// One pass of the block averaging on `bmp` in place: blocks at offset
// `offset` (0 or 1), a pixel joining its block's top-left one when their
// distance is below `blending` + (its red + green + blue) div 30 - 25.
void AverageBlocks(TBitmap& bmp, int offset, int blending);

// The same for one row of blocks: rows `top` and `bottom` of a picture
// `width` pixels wide. Cartoon 1's smoothing is this averaging with
// blending 40.
void AverageBlockRow(uint8_t* top, uint8_t* bottom, int width, int offset, int blending);

}  // namespace painting2

extern const EffectDescriptor Painting2Effect;
