#include "effects/painting/pixelation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/painting/pixelation_internal.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

// The result pane shows the work of a full-size run; the preview and the
// manual brush leave it alone.
bool ResultShown(const RenderContext& ctx) { return ctx.Busy() && !ctx.ManualBrushActive(); }

}  // namespace

// The detail term needs the source mean first, so it takes a second pass;
// that pass is skipped when the outcome is already known (blank place, or an
// error too small for any detail) and ends as soon as the detail alone
// rules painting out. The integer results are those of the full sums.
ShapeDecision DecideShape(const ShapeRows& rows, int x, int y, int s, int level) {
  ShapeDecision out;
  const int half = s / 2;
  const int x0 = std::max(1, x - half), x1 = std::min(rows.w - 1, x + half);
  const int y0 = std::max(1, y - half), y1 = std::min(rows.h - 1, y + half);
  if (x0 > x1 || y0 > y1) return out;  // empty window: every figure stays 0
  const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);

  int64_t sR = 0, sG = 0, sB = 0, dR = 0, dG = 0, dB = 0, err = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    const uint8_t* ps = rows.src[yy] + x0 * 3;
    const uint8_t* pd = rows.dst[yy] + x0 * 3;
    int32_t rowSB = 0, rowSG = 0, rowSR = 0, rowDB = 0, rowDG = 0, rowDR = 0, rowErr = 0;
    for (int xx = x0; xx <= x1; ++xx, ps += 3, pd += 3) {
      rowSB += ps[0];
      rowSG += ps[1];
      rowSR += ps[2];
      rowDB += pd[0];
      rowDG += pd[1];
      rowDR += pd[2];
      rowErr += std::abs(ps[0] - pd[0]) + std::abs(ps[1] - pd[1]) + std::abs(ps[2] - pd[2]);
    }
    sB += rowSB, sG += rowSG, sR += rowSR, dB += rowDB, dG += rowDG, dR += rowDR, err += rowErr;
  }
  out.r = static_cast<int>(sR / count);
  out.g = static_cast<int>(sG / count);
  out.b = static_cast<int>(sB / count);
  if (dR / count > 250 && dG / count > 250 && dB / count > 250) {  // still blank
    out.paint = true;
    return out;
  }

  // Painted when level + detail div count + 15 < err div count.
  const int64_t room = err / count - level - 15;
  if (room <= 0) return out;
  const int64_t limit = room * count;  // painted while the detail sum stays below this
  int64_t detail = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    const uint8_t* ps = rows.src[yy] + x0 * 3;
    int32_t rowDetail = 0;
    for (int xx = x0; xx <= x1; ++xx, ps += 3)
      rowDetail += std::abs(ps[2] - out.r) + std::abs(ps[1] - out.g) + std::abs(ps[0] - out.b);
    detail += rowDetail;
    if (detail >= limit) return out;
  }
  out.paint = true;
  return out;
}

void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider decide) {
  RequireWorkBitmap(src, routine);
  if (&src == &dst) throw EInvalidGraphic(std::string(routine) + ": source and destination must be two bitmaps");
  const int w = src.Width(), h = src.Height();

  if (ResultShown(ctx)) {
    ctx.ResultPane().Assign(ctx.SourcePane());
    ctx.CenterImages();
  }
  ctx.RefreshResultPane();

  dst.SetPixelFormat(pf24bit);
  dst.SetSize(w, h);
  TCanvas& canvas = dst.Canvas();
  canvas.Pen.Color = clWhite;
  canvas.Brush.Color = clWhite;
  dst.Fill(clWhite);
  ShapeRows rows;
  rows.w = w;
  rows.h = h;
  rows.src.resize(h);
  rows.dst.resize(h);
  for (int y = 0; y < h; ++y) {
    rows.src[y] = src.ScanLine(y);
    rows.dst[y] = dst.ScanLine(y);
  }

  ShowProgress(ctx, 0, 50, 1, 1);
  if (ctx.Slider(3) > ctx.Slider(4)) ctx.SetSlider(3, ctx.Slider(4));
  const int smin = ctx.Slider(3) / 5 + 2;
  const int smax = ctx.Slider(4) / 5 + 3;

  for (int s = smax; s >= smin; --s) {
    ProgressPoint(ctx, dst, smax - s, smax - smin);

    // 64-bit: slot 1 times the count passes 32 bits on large pictures.
    int64_t n = static_cast<int64_t>(w) * h / (static_cast<int64_t>(s) * s);
    n /= smax - smin + 1;
    n = ctx.Slider(1) * n / 255 * 300 + 1;
    if (!ctx.Busy() && n < 5000) n *= 3;
    n = std::min<int64_t>(n, 100000);

    for (int64_t i = 0; i <= n; ++i) {
      if (ctx.StopRequested()) {
        if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) ctx.ResultPane().Assign(dst);
        return;
      }
      const int x = Random(w - 1);
      const int y = Random(h - 1);
      if (ctx.Busy()) ctx.ProcessMessages();
      const ShapeDecision d = decide(rows, x, y, s, ctx.Slider(0));
      if (!d.paint) continue;
      canvas.Pen.Color = RGB(std::max(d.r - 10, 0), std::max(d.g - 10, 0), std::max(d.b - 10, 0));
      canvas.Brush.Color = RGB(d.r, d.g, d.b);
      if (kind == ShapeKind::Square)
        canvas.FillRect(Rect(x - s, y - s, x + s, y + s));
      else
        canvas.Ellipse(x - s, y - s, x + s, y + s);
    }

    if (ResultShown(ctx) && !ctx.PanelVisible()) {
      const TRect all = Rect(0, 0, w, h);
      ctx.ResultPane().Canvas().CopyRect(all, canvas, all);
      ctx.RefreshResultPane();
    }
  }

  ChangeSaturation(ctx, dst, (ctx.Slider(2) - 50) * 2);
  ShowProgress(ctx, 100, 100, 1, 1);
  if (ResultShown(ctx)) ctx.ResultPane().Canvas().Draw(0, 0, dst);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

void RenderColouredSquares(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Square, "RenderColouredSquares");
}

void RenderColouredCircles(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Dot, "RenderColouredCircles");
}
