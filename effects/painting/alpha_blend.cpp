// The effect "Merge source and result images".
#include "effects/painting/alpha_blend.h"

#include <string>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/sketch/sobel_sketch.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

void RenderAlphaBlend(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return;
  RequireWorkBitmap(src, "RenderAlphaBlend");
  RequireWorkBitmap(dst, "RenderAlphaBlend");
  const int mix = Slider(ctx, MergeSlot::Blending), multiply = Slider(ctx, MergeSlot::Multiplication),
            lighten = Slider(ctx, MergeSlot::DarkenLighten);
  const int divisor = 455 - 4 * lighten;
  if (divisor <= 0)
    throw ERangeError("RenderAlphaBlend: darken/lighten " + std::to_string(lighten) + " is beyond its range 0..100");
  ShowProgress(ctx, 0, 100, 1, 1);
  // Each pixel depends on its own two values only, so the blend can go
  // straight into dst, in bands on all threads.
  ParallelRows(src.Height(), BandRows(src.Width(), 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int i = 0; i < src.Width() * 3; ++i) {
        const int t = (255 - mix) * s[i] / 255 + mix * d[i] / 255;
        int product = s[i] * d[i] / divisor;
        if (product > 255) product = 255;
        d[i] = static_cast<uint8_t>((255 - multiply) * t / 255 + multiply * product / 255);
      }
    }
  });
  ShowProgress(ctx, 100, 100, 1, 1);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

namespace {

// The source merged with the source-sized part of the result centred in it
// (the whole result when the sizes agree, the only case the panel offers).
FullSizeOutcome MergeFullSize(RenderContext& ctx) {
  const TBitmap& source = ctx.SourcePane();
  TBitmap& result = ctx.ResultPane();
  TBitmap work = WorkingCopy(source);
  TBitmap part(source.Width(), source.Height());
  if (result.Width() == source.Width() && result.Height() == source.Height()) {
    part.Assign(WorkingCopy(result));
  } else {
    const int dx = (result.Width() - source.Width()) / 2, dy = (result.Height() - source.Height()) / 2;
    part.Canvas().CopyRect(Rect(0, 0, source.Width(), source.Height()), result.Canvas(),
                           Rect(dx, dy, result.Width() - dx, result.Height() - dy));
  }
  RenderAlphaBlend(ctx, work, part);
  ApplyFinishOptions(ctx, part, result);
  return {};
}

}  // namespace

extern const EffectDescriptor MergeEffect = {
    .Number = 13,
    .ListText = "Merge source and result images",
    .ListEntry = {.Entry = 104},
    .Defaults = {127, 0, 50, 0, 0},
    .Captions = {caption::BlendingIntensity, caption::Multiplication, caption::DarkenLighten, BlankCaption,
                 BlankCaption},
    .VisibleSlots = {0, 1, 2},
    .NeedsEqualSizes = true,
    .FullSize = MergeFullSize,
    .Run = {.Recentres = false},
    // `preview` arrives as the result's part under the window, and a brush
    // stroke's `dst` as the result's own region: the blend mixes them with
    // the source's.
    .Preview = FinishedInPlace<RenderAlphaBlend>,
    .PreviewExtras = {.StartsFromResult = true},
    .Brush = FinishedOverSource<RenderAlphaBlend>,
    // Its sample blends the photograph into pencil sketch 2's.
    .Sample = {.Over = &SobelSketchEffect},
};
