#pragma once
// Pen & ink sketch 1: flat areas take ready-drawn hatching tiles chosen by
// brightness, sharp steps become grey outlines. Softens and textures the
// drawing itself. Blurs, brightens and saturates `source` in place first:
// callers pass a copy they can spare.
#include "imaging/render_context.h"

// The sliders of pen and ink 1, in slot order.
enum class PenAndInk1Slot { EdgeThreshold, EdgeIntensity, ColorIntensity, DarkenLighten };

void RenderPenAndInk(RenderContext& ctx, TBitmap& source, TBitmap& destination);
