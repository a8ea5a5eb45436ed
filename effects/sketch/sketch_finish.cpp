/*
 * Blends a repeating paper tile into a picture in place, raising each channel by a constant and
 * lowering it by a share of the tile's.
 */
#include "effects/sketch/sketch_finish.h"

#include <algorithm>

#include "imaging/parallel.h"
#include "platform/core/errors.h"

void LayTileTexture(TBitmap& picture, const TBitmap& tile, int strength) {
  if (tile.Empty()) throw EInvalidGraphic("LayTileTexture: the paper tile is empty");
  const int tw = tile.Width(), th = tile.Height(), tbpp = tile.BytesPerPixel();
  const int k = (strength * 10) / 128;
  // Each pixel on its own: the rows below the first in bands on all threads.
  ParallelRows(std::max(picture.Height() - 1, 0), BandRows(picture.Width(), 16), [&](int first, int end) {
    for (int y = first + 1; y <= end; ++y) {
      uint8_t* p = picture.ScanLine(y) + 3;
      const uint8_t* tileRow = tile.ScanLine(y % th);
      for (int x = 1; x < picture.Width(); ++x, p += 3) {
        const uint8_t* t = tileRow + tbpp * (x % tw);
        for (int c = 0; c < 3; ++c) {
          // At strength 64, k is 5: a tile value of 128 takes away 64 and changes nothing, while
          // 255 takes 127 and darkens by 63.
          const int v = p[c] + strength - (t[c] * k) / 10;
          p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
      }
    }
  });
}
