#pragma once
// The finishing pass that ends most runs and previews.
#include "imaging/render_context.h"

// Copies `source` into `destination` and applies the panel's soften-edges
// and paper-texture options to it. `source` and `destination` may be the same.
void ApplyFinishOptions(RenderContext& ctx, const TBitmap& source, TBitmap& destination);
