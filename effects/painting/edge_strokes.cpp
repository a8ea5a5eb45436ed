#include "effects/painting/edge_strokes.h"

#include <cmath>

#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"

namespace edge_strokes {

void LuminanceRow(const uint8_t* row, int width, int* out) {
  for (int x = 0; x < width; ++x, row += 3) out[x] = (30 * row[2] + 59 * row[1] + 11 * row[0]) / 100;
}

StrokePainter::StrokePainter(TBitmap& picture)
    : rows_(picture.Height()), lastX_(picture.Width() - 2), lastY_(picture.Height() - 2) {
  for (int y = 0; y < picture.Height(); ++y) rows_[y] = picture.ScanLine(y);
}

}  // namespace edge_strokes

using namespace edge_strokes;

void DrawEdgeStrokes(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int threshold, int tone,
                     int length) {
  RequireWorkBitmap(source, "DrawEdgeStrokes");
  // The strokes are drawn over a white destination; keep the source apart
  // when the caller passes one picture as both.
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;
  if (!AngleTable.Filled()) FillAngleTable();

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
      // The direction is fixed for the whole stroke: one cosine and sine.
      painter.Stroke(x, y, std::cos(a), std::sin(a), ((g.m / 4) * length) / 50,
                     ((g.m / 2) * length) / 50 - toneShift);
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
