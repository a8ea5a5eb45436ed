#pragma once
// Pencil sketch 1: pencil grain in the flat areas, darkening at the edges,
// on white paper, with the panel's soften and texture options in this
// effect's own variants. The program turns the picture before and after it
// (see full_size.cpp) so the grain runs diagonally.
#include "imaging/render_context.h"

// The sliders of pencil sketch 1, in slot order.
enum class PencilSketch1Slot { EdgeThreshold, EdgeIntensity, ColorIntensity, DarkenLighten, Contrast };

void RenderPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination);
