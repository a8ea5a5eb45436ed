#pragma once
// Pencil sketch 2's stroke pass as its definition gives it: one pass over the
// rows, a hatched pixel drawing its angle from the generator as it comes, the
// sliders read again every 20 rows. The fast form lays rounds of rows on all
// threads; tests hold it against this.
#include <cmath>
#include <vector>

#include "effects/painting/edge_strokes.h"
#include "effects/sketch/sobel_sketch.h"
#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/render_context.h"
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"

namespace plain {

// The black-and-white sketch of `src` into `dst`, finishing included.
inline void SobelSketch(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  using namespace edge_strokes;
  FillAngleTable();
  dst.Assign(src);
  dst.Fill(clWhite);
  const int w = src.Width(), h = src.Height();
  if (h < 3) {
    ApplyFinishOptions(ctx, dst, dst);
    return;
  }
  StrokePainter painter(dst);
  LuminanceRows rows(src, 1);
  auto read = [&](SobelSketchSlot slot) { return Slider(ctx, slot); };
  int threshold = read(SobelSketchSlot::EdgeThreshold), intensity = read(SobelSketchSlot::EdgeIntensity),
      length = read(SobelSketchSlot::StrokeLength), lightness = read(SobelSketchSlot::DarkenLighten);
  for (int y = 1; y <= h - 2; ++y) {
    rows.Next(y);
    const int* mid = rows.mid;
    for (int x = 1; x <= w - 2; ++x) {
      const Gradient g = SobelAt(rows.up, mid, rows.down, x);
      if (g.m >= threshold && !NearlyDiagonal(g)) {
        const Direction& a = Directions()(g.gx, g.gy);
        painter.Stroke(x, y, a.cos, a.sin, ((g.m / 4) * length) / 50, (length * g.m) / 100 - (150 - intensity) / 4);
      } else {
        const int k = std::max(0, 382 - lightness - 2 * mid[x]);
        const long double b = Random(3) + mid[x] / 8;
        painter.Stroke(x, y, std::cos(b), std::sin(b), k / 32, k / 12);
      }
    }
    ShowProgress(ctx, y * 100 / h, 100, 1, 1);
    if (y % 20 == 0 && !ctx.PanelVisible()) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
      threshold = read(SobelSketchSlot::EdgeThreshold);
      intensity = read(SobelSketchSlot::EdgeIntensity);
      length = read(SobelSketchSlot::StrokeLength);
      lightness = read(SobelSketchSlot::DarkenLighten);
    }
  }
  ApplyFinishOptions(ctx, dst, dst);
}

}  // namespace plain
