#pragma once
// Effect 13, the merge of source and result: a weighted mix of the two,
// then a weighted mix of that with their product. Sliders, slot order:
// blending intensity (share of the result), multiplication (share of the
// product), darken/lighten (0..100, the product's divisor 455 - 4 x value).
#include "imaging/render_context.h"

// The sliders of the merge, in slot order.
enum class MergeSlot { Blending, Multiplication, DarkenLighten };

// Replaces `dst` by the blend of `src` with it. Pictures of different sizes
// are left alone (no progress, Busy untouched). Clears Busy and resets the
// cursor when it blends.
void RenderAlphaBlend(RenderContext& ctx, const TBitmap& src, TBitmap& dst);
