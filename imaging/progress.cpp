/*
 * Turns a renderer's loop counters into a percent display and a line on the preview; the functions
 * keep no state, so everything is read from and drawn through the context.
 */
#include "imaging/progress.h"

#include <algorithm>

#include "platform/graphics/canvas.h"

void ShowProgress(RenderContext& ctx, int position, int maximum, int pass, int passes) {
  if (!ctx.Busy() || passes == 0 || ctx.Finalizing()) return;
  if (position == 0 && pass == 1) ctx.ProgressOpen();
  if (position < maximum || pass < passes) {
    // Returns before the division below; on the last pass a zero maximum takes the closing branch
    // instead.
    if (maximum == 0) return;
    // 64-bit product: pixel counts of large pictures pass 21 million.
    const int64_t percent =
        ((static_cast<int64_t>(pass) - 1) * 100 + static_cast<int64_t>(position) * 101 / maximum) / passes;
    // Position 50 of 100 in pass 2 of 2 gives (100 + 50) / 2 = 75; the factor 101 can pass 100
    // near the end, hence the clamp.
    ctx.ProgressReport(static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
  } else {
    ctx.ProgressClose();
  }
}

void ShowEffectPreview(RenderContext& ctx, const TBitmap& work) {
  if (!ctx.PanelVisible()) return;
  TBitmap& preview = ctx.PreviewPicture();
  preview.Canvas().StretchDraw(Rect(1, 1, preview.Width() - 1, preview.Height() - 1), work);
}

void DrawPreviewProgressLine(RenderContext& ctx, int64_t done, int64_t total) {
  if (total == 0) return;
  const int end = static_cast<int>(done * 200 / total);
  TCanvas& c = ctx.PreviewPicture().Canvas();
  c.Pen.Color = PreviewProgressColour;
  c.MoveTo(0, 198);
  c.LineTo(end, 198);
  c.MoveTo(0, 199);
  c.LineTo(end, 199);
}

bool ProgressPoint(RenderContext& ctx, const TBitmap& work, int done, int total, int pass, int passes,
                   PreviewShow show) {
  ShowProgress(ctx, done, total, pass, passes);
  ctx.ProcessMessages();
  if (ctx.PanelVisible()) {
    ctx.PreviewPicture().Canvas().Pen.Color = PreviewProgressColour;
    if (show == PreviewShow::WorkAndLine) ShowEffectPreview(ctx, work);
    // Drawn after the work, whose scaled copy covers row 198 of a 200-row preview.
    DrawPreviewProgressLine(ctx, done, total);
    ctx.RefreshPreview();
  }
  // Read last, so a stop raised while events ran is returned at once.
  return ctx.StopRequested();
}
