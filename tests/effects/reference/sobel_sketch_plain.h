#pragma once
// Pencil sketches 2 and 3's stroke passes as their definition gives them: one
// pass over the rows, a hatched pixel drawing its angle from the generator as
// it comes, the sliders read again every 20 rows. The fast forms lay rounds
// of rows on all threads or take directions from a table; tests hold them
// against these.
#include <cmath>
#include <vector>

#include "effects/painting/edge_strokes.h"
#include "effects/sketch/sobel_sketch.h"
#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/render_context.h"
#include "imaging/tone.h"
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"

namespace plain {

// The sliders the stroke passes read, read again every 20 rows.
struct StrokeSliders {
  int threshold, intensity, length, lightness;
  explicit StrokeSliders(const RenderContext& ctx)
      : threshold(Slider(ctx, SobelSketchSlot::EdgeThreshold)),
        intensity(Slider(ctx, SobelSketchSlot::EdgeIntensity)),
        length(Slider(ctx, SobelSketchSlot::StrokeLength)),
        lightness(Slider(ctx, SobelSketchSlot::DarkenLighten)) {}
};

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
  StrokeSliders p(ctx);
  for (int y = 1; y <= h - 2; ++y) {
    rows.Next(y);
    const int* mid = rows.mid;
    for (int x = 1; x <= w - 2; ++x) {
      const Gradient g = SobelAt(rows.up, mid, rows.down, x);
      if (g.m >= p.threshold && !NearlyDiagonal(g)) {
        const Direction& a = Directions()(g.gx, g.gy);
        painter.Stroke(x, y, a.cos, a.sin, ((g.m / 4) * p.length) / 50,
                       (p.length * g.m) / 100 - (150 - p.intensity) / 4);
      } else {
        const int k = std::max(0, 382 - p.lightness - 2 * mid[x]);
        const long double b = Random(3) + mid[x] / 8;
        painter.Stroke(x, y, std::cos(b), std::sin(b), k / 32, k / 12);
      }
    }
    ShowProgress(ctx, y * 100 / h, 100, 1, 1);
    if (y % 20 == 0 && !ctx.PanelVisible()) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
      p = StrokeSliders(ctx);
    }
  }
  ApplyFinishOptions(ctx, dst, dst);
}

// Pencil sketch 3's stroke pass into `dst` (white, src's size) as its
// definition gives it: each edge pixel works out its direction's cosine and
// sine as it comes. Returns false when a stop request ended it.
inline bool ColourSobelStrokes(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  using namespace edge_strokes;
  const int w = src.Width(), h = src.Height();
  if (h < 3) return true;
  StrokePainter painter(dst);
  LuminanceRows rows(src, 1);
  StrokeSliders p(ctx);
  for (int y = 1; y <= h - 2; ++y) {
    rows.Next(y);
    const int* mid = rows.mid;
    const uint8_t* drawn = painter.Row(y);
    for (int x = 1; x <= w - 2; ++x) {
      if (drawn[3 * x] + drawn[3 * x + 1] + drawn[3 * x + 2] == 0) continue;
      const Gradient g = SobelAt(rows.up, mid, rows.down, x);
      if (g.m >= p.threshold && !NearlyDiagonal(g)) {
        const long double a = g.gx == 0 ? 3.14159L : std::atan(static_cast<long double>(g.gy) / g.gx) + 1.5707L;
        painter.Stroke(x, y, std::cos(a), std::sin(a), ((g.m / 4) * p.length) / 50,
                       ((g.m / 2) * p.length) / 50 - (130 - p.intensity) / 4);
      } else {
        const int k = std::max(0, 382 - p.lightness - 2 * mid[x]);
        const long double b = Random(3) + mid[x] / 8;
        painter.Stroke(x, y, std::cos(b), std::sin(b), k / 32, k / 12);
      }
    }
    if (!ctx.PanelVisible()) ShowProgress(ctx, y * 100 / h, 100, 1, 1);
    if (y % 20 == 0 && !ctx.PanelVisible()) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return false;
      p = StrokeSliders(ctx);
    }
  }
  return true;
}

// The colour sketch of `src` into `dst`: the strokes, then the source's
// colours through them, a saturation step and the finishing.
inline void ColourSobel(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  dst.Assign(src);
  dst.Fill(clWhite);
  if (!ColourSobelStrokes(ctx, src, dst)) return;
  const int c = Slider(ctx, SobelSketchSlot::ColorIntensity);
  for (int y = 1; y < src.Height() - 1; ++y) {
    const uint8_t* s = src.ScanLine(y);
    uint8_t* d = dst.ScanLine(y);
    for (int i = 3; i < 3 * (src.Width() - 1); ++i) {
      const int a = ((255 - s[i]) * (255 - d[i])) / 256;
      const int v = (((d[i] * s[i]) / 256) * c + (255 - c) * (255 - a)) / 256;
      d[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
  ChangeSaturation(ctx, dst, 25);
  ApplyFinishOptions(ctx, dst, dst);
}

}  // namespace plain
