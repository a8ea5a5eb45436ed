/*
 * Copies, moves and crops pixels row by row at three bytes a pixel, the layout WorkingCopy
 * produces, and skips coordinates outside a bitmap.
 */
#include "imaging/blocks.h"

#include <algorithm>
#include <cstdint>

TBitmap WorkingCopy(const TBitmap& source) {
  TBitmap copy(source);
  copy.SetPixelFormat(pf24bit);
  return copy;
}

void CopyBlock(TBitmap& bmp, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    if (sy + y < 0 || sy + y >= bmp.Height() || dy + y < 0 || dy + y >= bmp.Height()) continue;
    const uint8_t* from = bmp.ScanLine(sy + y);
    uint8_t* to = bmp.ScanLine(dy + y);
    for (int x = 0; x < w; ++x) {
      if (sx + x < 0 || sx + x >= bmp.Width() || dx + x < 0 || dx + x >= bmp.Width()) continue;
      std::copy(from + (sx + x) * 3, from + (sx + x) * 3 + 3, to + (dx + x) * 3);
    }
  }
}

void CropCentre(TBitmap& bmp, int width, int height) {
  const int dx = (bmp.Width() - width) / 2, dy = (bmp.Height() - height) / 2;
  TBitmap centre(width, height);
  // A negative dx means the result is wider than the picture: going from 4 to 10 columns, dx is -3
  // and columns 3 to 6 are filled, the rest staying as the new bitmap starts.
  const int x0 = dx < 0 ? -dx : 0, x1 = std::min(width, bmp.Width() - dx);
  for (int y = std::max(0, -dy); y < std::min(height, bmp.Height() - dy); ++y)
    if (x1 > x0) std::copy_n(bmp.ScanLine(y + dy) + 3 * (x0 + dx), 3 * (x1 - x0), centre.ScanLine(y) + 3 * x0);
  bmp = std::move(centre);
}
