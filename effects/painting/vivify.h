#pragma once
// Vivify photo (effect 12): raised local contrast, the source darkened along
// its edges in proportion to their strength, a tone shift everywhere else,
// then a saturation change and, for strong colour settings, a boost.
#include "imaging/render_context.h"

// The sliders of vivify, in slot order.
enum class VivifySlot { EdgeThreshold, EdgeIntensity, ColorIntensity, DarkenLighten, Contrast };

// `src` is changed in place by the local-contrast step (pass a working
// copy); `dst` takes src's size and is overwritten. Clears Busy at the end.
void RenderVivify(RenderContext& ctx, TBitmap& src, TBitmap& dst);
