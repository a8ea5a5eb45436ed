/*
 * Walks the destination in 16.16 fixed-point source steps and blends the four surrounding source
 * pixels for each channel, taking the size from `dst` as the caller made it.
 */
#pragma once
// The general resize written out pixel by pixel, each weight through
// MulDiv: the reference the table-driven routine must match.
#include "platform/core/arith.h"
#include "platform/graphics/bitmap.h"

// The row weights sum to 65537, not 65536, and each splits exactly into left and right, so a
// uniform 255 gives 255 * 65537 >> 16 = 255. Rounded steps can land on the last source column,
// hence the clamped neighbours: 2 columns to 1000 step by 66, putting column 999 at 65934, source
// column 1.
inline void ReferenceResampleBilinear16(const TBitmap& src, TBitmap& dst) {
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  const int xstep = MulDiv(sw - 1, 65536, dw), ystep = MulDiv(sh - 1, 65536, dh);
  unsigned y = 0;
  for (int r = 0; r < dh; ++r, y += ystep) {
    const int sy = static_cast<int>(y >> 16);
    const int fy = static_cast<int>(y & 0xFFFF);
    const uint8_t* up = src.ScanLine(sy);
    const uint8_t* down = src.ScanLine(sy == sh - 1 ? sy : sy + 1);
    const int wUp = 65536 - fy, wDown = fy + 1;
    uint8_t* d = dst.ScanLine(r);
    unsigned x = 0;
    for (int c = 0; c < dw; ++c, x += xstep) {
      const int sx = static_cast<int>(x >> 16), fx = static_cast<int>(x & 0xFFFF);
      const int sx2 = sx == sw - 1 ? sx : sx + 1;
      const int wUR = MulDiv(fx, wUp, 65536), wUL = wUp - wUR;
      const int wDR = MulDiv(fx, wDown, 65536), wDL = wDown - wDR;
      for (int k = 2; k >= 0; --k) {
        const int64_t v = static_cast<int64_t>(up[sx * 3 + k]) * wUL + static_cast<int64_t>(up[sx2 * 3 + k]) * wUR +
                          static_cast<int64_t>(down[sx * 3 + k]) * wDL + static_cast<int64_t>(down[sx2 * 3 + k]) * wDR;
        d[c * 3 + k] = static_cast<uint8_t>(v >> 16);
      }
    }
  }
}
