#pragma once
// The edge strokes as written: pixel row by pixel row on one thread, each
// stroke's cosine and sine from the library. The reference the renderer
// must match pixel for pixel, a stop included.
#include <cmath>
#include <vector>

#include "effects/painting/edge_strokes.h"
#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/progress.h"

namespace plain {

inline void DrawEdgeStrokes(RenderContext& ctx, const TBitmap& src, TBitmap& destination, int threshold, int tone,
                            int length) {
  using namespace edge_strokes;
  FillAngleTable();
  const int w = src.Width(), h = src.Height();
  destination.Assign(src);
  destination.Fill(clWhite);
  ctx.CenterImages();
  StrokePainter painter(destination);
  std::vector<int> lum[3];
  for (auto& row : lum) row.resize(w);
  if (h >= 3) {
    LuminanceRow(src.ScanLine(0), w, lum[0].data());
    LuminanceRow(src.ScanLine(1), w, lum[1].data());
  }
  const int toneShift = (150 - tone) / 4;
  for (int y = 1; y <= h - 2; ++y) {
    const int* up = lum[(y - 1) % 3].data();
    const int* mid = lum[y % 3].data();
    int* down = lum[(y + 1) % 3].data();
    LuminanceRow(src.ScanLine(y + 1), w, down);
    for (int x = 1; x <= w - 2; ++x) {
      const Gradient g = SobelAt(up, mid, down, x);
      if (g.m < threshold || NearlyDiagonal(g)) continue;
      const long double a = AngleTable(g.gx, g.gy);
      painter.Stroke(x, y, std::cos(a), std::sin(a), ((g.m / 4) * length) / 50, ((g.m / 2) * length) / 50 - toneShift);
    }
    if (!ctx.PanelVisible()) {
      ShowProgress(ctx, y * 100 / h, 99, 1, 2);
      if (y % 20 == 0) {
        ctx.ProcessMessages();
        ctx.RefreshResultPane();
        if (ctx.StopRequested()) return;
      }
    }
  }
  ApplyFinishOptions(ctx, destination, destination);
}

}  // namespace plain
