#pragma once
// The finishing pass that ends most runs and previews.
#include "imaging/render_context.h"

// Copies `source` into `destination` and applies the panel's soften-edges
// and paper-texture options to it. `source` and `destination` may be the same.
void ApplyFinishOptions(RenderContext& ctx, const TBitmap& source, TBitmap& destination);

// Strength S of the paper texture for the strength list's selected item:
// 64, 128, 256. With no item selected (the list's text edited by hand) the
// texture takes the normal strength, 128.
int PaperTextureStrength(int selectedItem);

// The texture half of the pass on `bmp` itself: rows and columns from 1 on
// move by S - (t x ((S x 10) div 128)) div 10, t the tile's channel at
// (x mod (tile width - 1), y mod (tile height - 1)). The tile must be at
// least 2 x 2.
void ApplyPaperTexture(TBitmap& bmp, const TBitmap& tile, int strength);

// The manual brush's finish after renderers that leave the options to their
// caller: `dst` drawn over `src` at (0, 0), then finished from `src` into `dst`.
void FinishOverSource(RenderContext& ctx, TBitmap& src, TBitmap& dst);
