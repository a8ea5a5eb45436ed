#pragma once
// The vignette as first written: every ring drawn in turn on one mask of the
// picture's size, then the picture scaled by it. The fast form draws the
// rings band by band on all threads; tests hold it against this.
#include <algorithm>
#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace plain {

inline void Vignette(TBitmap& bmp) {
  const int w = bmp.Width(), h2 = bmp.Height();
  if (bmp.Empty()) return;
  TBitmap mask(w, h2);
  mask.Fill(clWhite);
  TCanvas& canvas = mask.Canvas();
  canvas.Brush.Style = bsClear;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 2;
  const int m = std::max(w, h2), h = m / 2;
  for (int i = 0; i <= h; ++i) {
    const int g = h == 0 ? 255 : (h - i * 16 / 10) * 255 / h;
    canvas.Pen.Color = g < 0 ? clBlack : static_cast<TColor>(g) * 0x010101u;
    canvas.Ellipse(-i, -i, w + i, h2 + i);
  }
  for (int y = 0; y < h2; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    const uint8_t* f = mask.ScanLine(y);
    for (int i = 0; i < w * 3; ++i) row[i] = static_cast<uint8_t>((row[i] * f[i]) >> 8);
  }
}

}  // namespace plain
