#pragma once
// The paper texture as the pencil and ink sketches lay it themselves: the
// tile repeats over its full width and height (the finishing pass uses one
// pixel less each way), from row and column 1 on.
#include "platform/graphics/bitmap.h"

// Each channel c of `picture` from row and column 1 on becomes
// c + strength - (t x ((strength x 10) div 128)) div 10, limited to 0..255,
// t being the tile's channel at (x mod tile width, y mod tile height).
void LayTileTexture(TBitmap& picture, const TBitmap& tile, int strength);
