// Effect 7, the recursive median filter: a chain of the image primitives.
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

// Repeated 3 x 3 medians (5 x 5 at the sixth), each sharpened twice.
FullSizeOutcome Painting4FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap copy(work);
  ChangeSaturation(ctx, work, Slider(ctx, Painting4Slot::ColorIntensity) * 2 - 100);
  ChangeBrightness(work, Slider(ctx, Painting4Slot::DarkenLighten) - 127);
  ShowProgress(ctx, 0, 100, 1, 1);
  const int passes = Slider(ctx, Painting4Slot::Passes);
  for (int k = 1; k <= passes; ++k) {
    TBitmap filtered = MedianFilterSorted(ctx, work, k == 6 ? 5 : 3);
    // A stopped median leaves its remaining columns white; the passes done
    // so far are the partial result.
    if (ctx.StopRequested()) break;
    copy = std::move(filtered);
    SharpenBitmap(copy);
    SharpenBitmap(copy);
    work.Canvas().Draw(0, 0, copy);
    ShowProgress(ctx, k, passes, 1, 1);
  }
  if (Slider(ctx, Painting4Slot::ContrastEnhancement) > 0) AdaptiveDetailFilter(ctx, work, Slider(ctx, Painting4Slot::ContrastEnhancement));
  ApplyFinishOptions(ctx, work, copy);
  ctx.ResultPane().Assign(copy);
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

}  // namespace

extern const EffectDescriptor Painting4Effect = {
    .Number = 7,
    .ListRow = 14,
    .ListText = "Painting 4 (recursive median filter)",
    .Defaults = {5, 30, 60, 140, 0},
    .Captions = {caption::StrengthOfEffect, caption::ContrastEnhancement, caption::ColorIntensity,
                 caption::DarkenLighten, NoCaption},
    .Ranges = {{{0, 10, 1}, {0, 255, 5}, {0, 100, 5}, {0, 255, 5}, {0, 255, 5}}},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = Painting4FullSize,
    .Brush = Painting4Brush,
};
