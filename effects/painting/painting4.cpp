// The effect "Painting 4 (recursive median filter)": a chain of the image primitives.
#include "effects/captions.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/median.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "platform/graphics/canvas.h"

namespace {

enum class Painting4Slot { Passes, ContrastEnhancement, ColorIntensity, DarkenLighten };

// Repeated 3 x 3 medians (5 x 5 at the sixth), each sharpened twice, on
// `work`, finished into `out`.
void RecursiveMedians(RenderContext& ctx, TBitmap& work, TBitmap& out) {
  ChangeSaturation(ctx, work, Slider(ctx, Painting4Slot::ColorIntensity) * 2 - 100);
  ChangeBrightness(work, Slider(ctx, Painting4Slot::DarkenLighten) - 127);
  const int passes = Slider(ctx, Painting4Slot::Passes);
  for (int k = 1; k <= passes; ++k) {
    TBitmap filtered = MedianFilterSorted(ctx, work, k == 6 ? 5 : 3);
    // A stopped median leaves its remaining columns white; the passes done
    // so far are the partial result.
    if (ctx.StopRequested()) break;
    SharpenBitmap(filtered);
    SharpenBitmap(filtered);
    work.Canvas().Draw(0, 0, filtered);
    ShowProgress(ctx, k, passes, 1, 1);
  }
  if (Slider(ctx, Painting4Slot::ContrastEnhancement) > 0)
    AdaptiveDetailFilter(ctx, work, Slider(ctx, Painting4Slot::ContrastEnhancement));
  ApplyFinishOptions(ctx, work, out);
}

FullSizeOutcome Painting4FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing;
  ShowProgress(ctx, 0, 100, 1, 1);
  RecursiveMedians(ctx, work, drawing);
  ctx.ResultPane().Assign(drawing);
  ShowProgress(ctx, 101, 100, 1, 1);
  return {};
}

// The region's passes use the histogram median, the fast one for windows
// of 3 and 5.
void Painting4Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  ChangeSaturation(ctx, src, Slider(ctx, Painting4Slot::ColorIntensity) * 2 - 100);
  ChangeBrightness(src, Slider(ctx, Painting4Slot::DarkenLighten) - 127);
  const int passes = Slider(ctx, Painting4Slot::Passes);
  for (int k = 1; k <= passes; ++k) {
    MedianFilterHistogram(ctx, src, dst, k == 6 ? 5 : 3, 1, 1);
    // A stopped median leaves part of its rows undone: the passes done so
    // far are the partial result.
    if (ctx.StopRequested()) break;
    SharpenBitmap(dst);
    SharpenBitmap(dst);
    src.Canvas().Draw(0, 0, dst);
  }
  if (Slider(ctx, Painting4Slot::ContrastEnhancement) > 0)
    AdaptiveDetailFilter(ctx, src, Slider(ctx, Painting4Slot::ContrastEnhancement));
  ApplyFinishOptions(ctx, src, dst);
}

void Painting4Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) { RecursiveMedians(ctx, crop, preview); }

}  // namespace

extern const EffectDescriptor Painting4Effect = {
    .Number = 7,
    .ListText = "Painting 4 (recursive median filter)",
    .ListEntry = {.Entry = 92},
    .Defaults = {5, 30, 60, 140, 0},
    .Captions = {caption::StrengthOfEffect, caption::ContrastEnhancement, caption::ColorIntensity,
                 caption::DarkenLighten, NoCaption},
    .Ranges = {{{0, 10, 1}, {0, 255, 5}, {0, 100, 5}, {0, 255, 5}, {0, 255, 5}}},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = Painting4FullSize,
    .Preview = Painting4Preview,
    .Brush = Painting4Brush,
};
