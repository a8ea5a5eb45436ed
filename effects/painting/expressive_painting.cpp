// The effect "Painting 8 (expressive brushstrokes)".
#include "effects/painting/expressive_painting.h"

#include <string>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/brush_strokes.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

void RenderExpressivePainting(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  static const char* const routine = "RenderExpressivePainting";
  RequireWorkBitmap(src, routine);
  RequireWorkBitmap(dst, routine);
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw ERangeError(std::string(routine) + ": the picture to paint over is not of the source's size");

  // The engine shows its work and progress only for this effect.
  ctx.SetCurrentEffect(Painting8Effect.Number);
  if (!ctx.PanelVisible()) ctx.SetBusy(true);
  // The sliders are read where they are used, as a drag with the mouse
  // button down (which asks no stop) changes them during the run.
  EnhanceLocalContrast(ctx, src, Slider(ctx, Painting8Slot::Contrast) / 5);
  dst.Canvas().Brush.Color = clWhite;

  const int size = Slider(ctx, Painting8Slot::MaximumBrushSize) / 4 + 15;
  // From the size before the engine evens it.
  const int count = Slider(ctx, Painting8Slot::Precision) * size * size / 256;
  PaintBrushStrokes(ctx, src, dst, size, count, Slider(ctx, Painting8Slot::Strokes) / 4 + 98, 1);
  if (ctx.StopRequested()) {
    ShowProgress(ctx, 101, 100, 4, 4);
    return;
  }
  SharpenBitmap(dst);
  const int details = Slider(ctx, Painting8Slot::Details);
  if (details > 0) PaintBrushStrokes(ctx, src, dst, size * 100 / 185, count, details / 3 + 25, 2);
  EnhanceLocalContrast(ctx, dst, Slider(ctx, Painting8Slot::Contrast) / 4);
  ShowProgress(ctx, 101, 100, 4, 4);
}

namespace {

// The renderer sets Busy itself and paints over the result, which starts as
// the source. It raises the local contrast of the picture it reads, so it
// reads a working copy: the source stays as it was.
FullSizeOutcome Painting8FullSize(RenderContext& ctx) {
  TBitmap& result = ctx.ResultPane();
  result.Assign(WorkingCopy(ctx.SourcePane()));
  TBitmap work = WorkingCopy(ctx.SourcePane());
  RenderExpressivePainting(ctx, work, result);
  ApplyFinishOptions(ctx, result, result);
  return {};
}

}  // namespace

extern const EffectDescriptor Painting8Effect = {
    .Number = 20,
    .ListText = "Painting 8 (expressive brushstrokes)",
    .ListEntry = {.Entry = 199},
    .Defaults = {50, 25, 70, 85, 215},
    .Captions = {caption::MaximumBrushSize, caption::NumberOfBrushstrokes, caption::BrushstrokePrecision,
                 caption::LevelOfContrast, caption::LevelOfDetails},
    .FullSize = Painting8FullSize,
    .Run = {.SetsBusy = false, .ShowsPanesFirst = true, .EndsPreview = true},
    .Preview = FinishedFromCopies<RenderExpressivePainting>,
    .PreviewExtras = {.ShowsBrushButtons = true},
    .Brush = FinishedOverSource<RenderExpressivePainting>,
};
