#pragma once
// The halftone's lines as first written: one walk over the cells, each
// cell's darkness and segment lengths worked out as the walk reaches them.
// The fast form works them out ahead on all threads; tests hold it against
// this.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/painting/halftone.h"
#include "imaging/progress.h"
#include "imaging/render_context.h"
#include "platform/graphics/bitmap.h"

namespace plain {

// The segments are written straight into the rows, with the canvas's raster
// rules: a line from (x, y1) to (x, y2) paints y1 .. y2 - 1; all clipped.
struct HalftonePainter {
  TBitmap& bmp;
  int w, h;
  void Pixel(int x, int y, const int bgr[3]) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    uint8_t* p = bmp.ScanLine(y) + x * 3;
    p[0] = static_cast<uint8_t>(bgr[0]);
    p[1] = static_cast<uint8_t>(bgr[1]);
    p[2] = static_cast<uint8_t>(bgr[2]);
  }
  void Column(int x, int from, int to, const int bgr[3]) {
    if (x < 0 || x >= w) return;
    for (int y = std::max(from, 0); y < std::min(to, h); ++y) Pixel(x, y, bgr);
  }
};

// The lines of `src` into `dst` (white, src's size).
inline void HalftoneLines(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  const int w = src.Width(), h = src.Height();
  const int s = Slider(ctx, HalftoneSlot::Abstraction) / 2 + 4;
  HalftonePainter paint{dst, w, h};

  int cx = 0, cy = 0;
  double a = 0.0;
  double step = 0.2L;
  int previous[3] = {255, 255, 255};  // tint of the previous column, B, G, R
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, h, 2, 3);

  while (cy < h - s - s / 2 - 1) {
    // Darkness of the block offset by half a cell. The first cell of a row
    // is taken whatever the width, so on a picture narrower than one and a
    // half cells its block and colour pixel are held to the last column.
    const int bx = cx + s / 2, by = cy + s / 2;
    int64_t sum = 0;
    for (int y = by; y < by + s; ++y) {
      const uint8_t* row = src.ScanLine(y);
      for (int x = bx; x < bx + s; ++x) {
        const uint8_t* p = row + std::min(x, w - 1) * 3;
        sum += 2 * p[2] + p[1] + p[0];
      }
    }
    const int k = 255 - static_cast<int>(sum / (4 * s * s));

    const int intensity = Slider(ctx, HalftoneSlot::ColorIntensity);
    const uint8_t* v = src.ScanLine(cy + s) + std::min(cx + s, w - 1) * 3;
    int pen[3];
    for (int c = 0; c < 3; ++c) pen[c] = v[c] * intensity / 100 + (100 - intensity) * (255 - k) / 165;

    const int centre = cy + s + s / 2;
    const int target = k / (255 / s);
    for (int i = 0; i < s; ++i) {
      const int x = cx + i;
      const int f = static_cast<int>(std::floor(a / 2));
      paint.Column(x, centre - f, centre + f, pen);

      const int q = static_cast<int>(std::floor(255.0L * a - 255.0L * std::floor(a)));
      int tint[3], end[3];
      for (int c = 0; c < 3; ++c) {
        tint[c] = (q * pen[c] + (255 - q) * 255) / 255;
        end[c] = (pen[c] + tint[c] + previous[c]) / 3;
      }
      const int reach = static_cast<int>(std::ceil(a / 2));
      paint.Pixel(x, centre - reach, end);
      paint.Pixel(x, centre + reach - 1, end);
      std::copy(tint, tint + 3, previous);

      // The length moves towards the target, faster the longer it moves one
      // way; arithmetic in extended precision, stored as double.
      const long double whole = std::floor(a);
      if (whole < target - static_cast<long double>(step)) {
        a = static_cast<double>(static_cast<long double>(a) + step);
        step = static_cast<double>(static_cast<long double>(step) + 0.07L);
      } else if (whole > target + static_cast<long double>(step)) {
        a = static_cast<double>(static_cast<long double>(a) - step);
        step = static_cast<double>(static_cast<long double>(step) + 0.07L);
      } else {
        step = 0.2L;
      }
      if (step > 2.5) step = 2.5;
      if (s > 15 && a > s - 1.5) a = s - 1.5;
      if (a < 1.1L) a = 1.1L;
    }

    cx += s;
    if (cx > w - s - s / 2) {
      cx = 0;
      cy += s;
      a = 0.0;
      step = 0.2L;
    }
    if (cy % 50 == 0 && !ctx.PanelVisible()) ShowProgress(ctx, cy, h, 2, 3);
    if (cy % 100 == 0) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
    }
  }
}

}  // namespace plain
