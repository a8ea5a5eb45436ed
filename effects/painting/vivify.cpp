#include "effects/painting/vivify.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "effects/captions.h"
#include "effects/chains.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace {

uint8_t Shift(int c, int shift) { return static_cast<uint8_t>(std::clamp(c + shift, 0, 255)); }

// The result pane shows the work of a full-size run; the preview and the
// manual brush leave it alone.
bool ResultShown(const RenderContext& ctx) { return ctx.Busy() && !ctx.ManualBrushActive(); }

}  // namespace

void RenderVivify(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireWorkBitmap(src, "RenderVivify");
  if (&src == &dst) throw EInvalidGraphic("RenderVivify: source and destination must be two bitmaps");
  const int w = src.Width(), h = src.Height();
  if (ResultShown(ctx)) ctx.ResultPane().Fill(clWhite);

  MakeWhiteDestination(dst, w, h);

  ShowProgress(ctx, 0, w, 1, 1);
  if (Slider(ctx, VivifySlot::Contrast) > 1) EnhanceLocalContrast(ctx, src, Slider(ctx, VivifySlot::Contrast) / 2);

  // The edge pass never lets the event loop run, so the sliders hold still.
  const int threshold = Slider(ctx, VivifySlot::EdgeThreshold);
  const int divisor = 256 - Slider(ctx, VivifySlot::EdgeIntensity);
  const int shift = Slider(ctx, VivifySlot::DarkenLighten) - 127;
  if (divisor <= 0)
    throw ERangeError("RenderVivify: edge intensity " + std::to_string(Slider(ctx, VivifySlot::EdgeIntensity)) +
                      " beyond 255");

  // Every pixel depends on the prepared source alone, so the columns are
  // taken in strips of 20 row by row, strips in bands on all threads; each
  // strip reports as its first column would, in order.
  const int strips = w >= 2 ? (w - 2) / 20 + 1 : 0;
  ParallelRowsReported(
      strips, BandRows(20 * std::max(h, 1), 1),
      [&](int firstStrip, int endStrip) {
        for (int strip = firstStrip; strip < endStrip; ++strip) {
          const int x0 = 20 * strip, x1 = std::min(x0 + 20, w - 1);
          for (int y = 0; y <= h - 2; ++y) {
            const uint8_t* p = src.ScanLine(y) + x0 * 3;
            const uint8_t* below = src.ScanLine(y + 1) + x0 * 3;
            uint8_t* q = dst.ScanLine(y) + x0 * 3;
            for (int x = x0; x < x1; ++x, p += 3, below += 3, q += 3) {
              int g = 0;
              for (int c = 0; c < 3; ++c) g += std::abs(p[c] - p[c + 3]) + std::abs(p[c] - below[c]);
              const int k = (g / 4) * (256 - (p[0] + p[1] + p[2]) / 3) / divisor;
              if (k < threshold) {
                for (int c = 0; c < 3; ++c) q[c] = Shift(p[c], shift);
              } else {
                const int keep = std::max(255 - k, 0);
                for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(p[c] * keep / 255);
              }
            }
          }
        }
      },
      [&](int strip) {
        ShowProgress(ctx, 20 * strip, w, 1, 1);
        return false;
      });

  // The last column and the last row have no neighbour to measure an edge.
  if (w > 0 && h > 0) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = src.ScanLine(y) + (w - 1) * 3;
      uint8_t* q = dst.ScanLine(y) + (w - 1) * 3;
      for (int c = 0; c < 3; ++c) q[c] = Shift(p[c], shift);
    }
    const uint8_t* p = src.ScanLine(h - 1);
    uint8_t* q = dst.ScanLine(h - 1);
    for (int i = 0; i < w * 3; ++i) q[i] = Shift(p[i], shift);
  }

  ChangeSaturation(ctx, dst, (Slider(ctx, VivifySlot::ColorIntensity) - 50) * 2);
  if (Slider(ctx, VivifySlot::ColorIntensity) > 50) BoostSaturationAndLight(dst, dst);
  ShowProgress(ctx, 100, 100, 1, 1);
  if (ResultShown(ctx)) ctx.ResultPane().Canvas().Draw(0, 0, dst);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

namespace {

FullSizeOutcome VivifyFullSize(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  ctx.SetBusy(true);
  RenderVivify(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
  return {};
}

}  // namespace

extern const EffectDescriptor VivifyEffect = {
    .Number = 12,
    .ListText = "Vivify photo",
    .ListEntry = {.Entry = 102},
    .Defaults = {35, 100, 55, 128, 20},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::ColorIntensity, caption::DarkenLighten,
                 caption::LevelOfContrast},
    .FullSize = VivifyFullSize,
    .Preview = FinishedInPlace<RenderVivify>,
    .Brush = FinishedOverSource<RenderVivify>,
};
