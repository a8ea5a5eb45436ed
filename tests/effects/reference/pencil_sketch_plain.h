#pragma once
// Pencil sketch 1's drawing as its definition gives it: one pass over the
// rows, the generator drawn pixel by pixel, the sliders read at each row.
// The fast form walks the generator ahead and draws the rows on all
// threads; tests hold it against this.
#include <cstdint>
#include <cstdlib>

#include "effects/sketch/pencil_sketch.h"
#include "imaging/progress.h"
#include "imaging/render_context.h"
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"

namespace plain {

// The rows of the sketch of `src` into `dst` (white, src's size), without
// the paper's softening and texture. Returns false when a stop ended it.
inline bool PencilSketchRows(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  const TBitmap& grain = ctx.Picture(Artwork::PencilGrain);
  const int w = src.Width(), h = src.Height();
  const int gh = grain.Height(), gbpp = grain.BytesPerPixel();
  RandSeed = 1969;
  bool lighten = false;
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(w, h);
  dst.Fill(clWhite);
  const uint8_t* grainRow = nullptr;
  for (int y = 1; y <= h - 2; ++y) {
    if (ctx.Busy()) {
      ShowProgress(ctx, y - 1, h - 3, 2, 3);
      ctx.ProcessMessages();
    }
    if (ctx.StopRequested()) return false;
    const int threshold = Slider(ctx, PencilSketch1Slot::EdgeThreshold);
    const int intensity = Slider(ctx, PencilSketch1Slot::EdgeIntensity);
    const int colour = Slider(ctx, PencilSketch1Slot::ColorIntensity);
    const int shift = 2 * (Slider(ctx, PencilSketch1Slot::DarkenLighten) - 127);
    const int contrast = Slider(ctx, PencilSketch1Slot::Contrast);
    const bool lightenFlat = !ctx.SoftenEdges();
    grainRow = grain.ScanLine(y % (gh - 2) + 1);
    for (int x = 1; x <= w - 2; ++x) {
      const uint8_t* c = src.ScanLine(y) + 3 * x;
      const int lum = (3 * c[2] + 6 * c[1] + c[0]) / 10;
      if (Random(100) >= 92) {
        grainRow = grain.ScanLine(Random(gh - 3) + 1);
        lighten = Random(100) > 50;
      }
      const uint8_t* left = c - 3;
      const uint8_t* upLeft = src.ScanLine(y - 1) + 3 * (x - 1);
      const uint8_t* above = src.ScanLine(y - 1) + 3 * x;
      const uint8_t* downLeft = src.ScanLine(y + 1) + 3 * (x - 1);
      int e1 = 0, e2 = 0;
      for (int k = 0; k < 3; ++k) {
        e1 += std::abs(c[k] - left[k]) + std::abs(c[k] - upLeft[k]);
        e2 += std::abs(c[k] - above[k]) + std::abs(c[k] - downLeft[k]);
      }
      e1 /= 4;
      e2 /= 4;
      uint8_t* o = dst.ScanLine(y - 1) + 3 * (x - 1);
      if (e1 < threshold && e2 < threshold) {
        Random(1);
        Random(1);
        Random(1);
        const uint8_t* g = grainRow + gbpp * 2 * lum;
        int s = lum - (g[0] + g[1] + g[2]) / 3 + shift;
        if (lighten && lightenFlat) s += lum / 2;
        s += (contrast * lum) / 64 - contrast;
        const int q[3] = {(left[0] / 10) * 10, (left[1] / 10) * 10, (left[2] / 10) * 10};
        const int greyPart = (100 - colour) * clamp((q[0] + q[1] + q[2]) / 3 + s);
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((clamp(q[k] + s) * colour + greyPart) / 100);
      } else {
        lighten = Random(100) > 50;
        grainRow = grain.ScanLine(Random(gh - 3) + 1);
        int e[3], m = 0;
        for (int k = 0; k < 3; ++k) {
          e[k] = clamp(left[k] - 2 * intensity + 255 - e1 - e2);
          m += e[k];
        }
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(((100 - colour) * m / 3 + colour * e[k]) / 100);
      }
    }
  }
  return true;
}

}  // namespace plain
