// The retouch brush palette's pictures: the brush every stroke's tip is
// resampled from, and the two icons in front of its sliders.
#include <algorithm>
#include <cmath>

#include "platform/graphics/canvas.h"
#include "tools/artwork/draw.h"

TBitmap DrawRetouchBrush() {
  // Full weight (black) over the inner half, easing out to white at the
  // rim: the stroke's edge blends softly into the old result.
  constexpr int kSide = 200;
  constexpr double kCentre = (kSide - 1) / 2.0, kRadius = 98.0, kCore = 0.45 * kRadius;
  TBitmap b(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < kSide; ++x) {
      const double d = std::sqrt((x - kCentre) * (x - kCentre) + (y - kCentre) * (y - kCentre));
      const double t = std::clamp((d - kCore) / (kRadius - kCore), 0.0, 1.0);
      const uint8_t v = static_cast<uint8_t>(std::lround(255 * t * t * (3 - 2 * t)));
      row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = v;
    }
  }
  return b;
}

TBitmap DrawRetouchIcons() {
  // Two 24 x 24 cells on the palette's grey: a small ring inside a large
  // one (the size), a disc half filled (the strength).
  TBitmap b(48, 24);
  b.Fill(RGB(64, 64, 64));
  TCanvas& c = b.Canvas();
  c.Pen.Color = clWhite;
  c.Brush.Style = bsClear;
  c.Ellipse(2, 2, 22, 22);
  c.Ellipse(8, 8, 16, 16);
  c.Ellipse(26, 2, 46, 22);
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.Polygon({{36, 4}, {40, 5}, {43, 8}, {44, 12}, {43, 16}, {40, 19}, {36, 20}});
  return b;
}
