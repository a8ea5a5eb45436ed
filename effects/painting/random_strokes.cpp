// The effect "Painting 7 (brushstrokes)".
#include "effects/painting/random_strokes.h"

#include <algorithm>
#include <string>

#include "effects/captions.h"
#include "effects/painting/edge_strokes.h"
#include "effects/painting/tip_stamping.h"
#include "effects/preview_copies.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"

namespace {

constexpr TColor BrushstrokeCanvas = 0xFBFFFF;
// Applied before the tripling for the "MAX" label, so a marked run can have a budget of up to
// 2100000000.
constexpr int64_t BudgetCap = 700000000;

// Both 0 and `high` are accepted; the message names the argument, its value and the range.
void RequireSlot(int value, int high, const char* name) {
  if (value < 0 || value > high)
    throw ERangeError(std::string("RenderRandomStrokes: the ") + name + " " + std::to_string(value) +
                      " is outside 0.." + std::to_string(high));
}

}  // namespace

namespace random_strokes {

// With the effect's defaults, precision 190 gives a threshold of 65 / 10 = 6 and a factor of 894,
// and the maximum size 200 gives a start size of 206, or 393 with the doubled brush.
StampingRules Rules(RenderContext& ctx, int dstWidth, int dstHeight, int minSize, int maxSize, int strokes,
                    int precision, bool opening) {
  StampingRules rules;
  rules.Tips = StampTips::BrushStrip;
  rules.Threshold = (255 - precision) / 10;
  rules.Factor = 2 * precision + 514;
  rules.Margin = true;
  rules.Precision = precision;
  rules.StartSize = ctx.DoubleBrushSize() ? maxSize * 194 / 100 + 5 : maxSize + 6;
  // Keeps the budget's divisor at 1 or more: a minimum of 200 over a maximum of 100 would make it
  // (100 - 200) / 100 + 1 = 0.
  if (minSize >= maxSize) minSize = maxSize;
  rules.MinSize = minSize;
  // Integer steps from left to right, in 64 bits. A 1000 x 800 picture with 50 strokes and sizes
  // 10 to 200 gives 400000 * 50 = 20000000, divided by 190 / 100 + 1 = 2 and multiplied by 4, so
  // 40000000. Zero strokes give a budget of zero.
  int64_t budget = static_cast<int64_t>(dstWidth) * dstHeight / 2 * strokes / ((maxSize - minSize) / 100 + 1) * 4;
  budget = std::min(budget, BudgetCap);
  if (MaxMarked(ctx, Painting7Slot::Strokes)) budget *= 3;
  rules.Budget = budget;
  rules.Opening = opening;
  return rules;
}

}  // namespace random_strokes

void RenderRandomStrokes(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int maxSize, int strokes,
                         int edgeIntensity, int precision) {
  static const char* const routine = "RenderRandomStrokes";
  // The checks come first, so an argument out of range throws before the pictures or the generator
  // are touched.
  RequirePictureLimits(src, routine);
  RequirePictureLimits(dst, routine);
  RequireSlot(minSize, 255, "minimum brush size");
  RequireSlot(maxSize, 255, "maximum brush size");
  RequireSlot(strokes, 100, "number of brushstrokes");
  RequireSlot(edgeIntensity, 255, "edge intensity");
  RequireSlot(precision, 255, "brushstroke precision");
  // A finishing pass or frame preview is under way.
  if (ctx.PanelVisible() && ctx.Finalizing()) return;

  ShowProgress(ctx, 0, 10, 1, 2);
  src.SetPixelFormat(pf24bit);
  // Changes src itself, so the edge strokes, the stamping and the final darkening all read the
  // raised contrast.
  EnhanceLocalContrast(ctx, src, 10);
  const bool brushstrokes = ctx.CurrentEffect() == Painting7Effect.Number;
  RandSeed = 1969;

  // Must stay ahead of SetSize below: the budget follows from the size dst came in with, not from
  // src's.
  const StampingRules rules =
      random_strokes::Rules(ctx, dst.Width(), dst.Height(), minSize, maxSize, strokes, precision, brushstrokes);

  dst.SetPixelFormat(pf24bit);
  dst.SetSize(src.Width(), src.Height());
  dst.Fill(brushstrokes ? BrushstrokeCanvas : ctx.FrameFillColour());
  TBitmap edges(src.Width(), src.Height());
  // While Finalizing is set no strokes are drawn, and DarkenAlongEdges gets `edges` as it was
  // created.
  if (!ctx.Finalizing()) DrawEdgeStrokes(ctx, src, edges, 4, 180, 20);

  // A stopped run skips the darkening and leaves Busy as it is.
  if (RunTipStamping(ctx, src, dst, rules) == StampingEnd::Stopped) return;
  ShowProgress(ctx, rules.StartSize, rules.StartSize, 2, 2);
  DarkenAlongEdges(src, edges, dst, edgeIntensity);
  ctx.SetBusy(false);
}

namespace {

// Painted straight into the result (whose size sets the stroke budget) and
// finished there. The minimum brush size is first brought down to the
// maximum, a slider move. The renderer raises the local contrast of the
// picture it reads, so it reads a working copy: the source stays as it was.
FullSizeOutcome Painting7FullSize(RenderContext& ctx) {
  // Comes before the sliders are read for the call below, so the renderer gets the corrected
  // minimum.
  if (Slider(ctx, Painting7Slot::MinimumBrushSize) > Slider(ctx, Painting7Slot::MaximumBrushSize))
    CorrectSlider(ctx, Painting7Slot::MinimumBrushSize, Slider(ctx, Painting7Slot::MaximumBrushSize));
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  RenderRandomStrokes(ctx, work, result, Slider(ctx, Painting7Slot::MinimumBrushSize),
                      Slider(ctx, Painting7Slot::MaximumBrushSize), Slider(ctx, Painting7Slot::Strokes),
                      Slider(ctx, Painting7Slot::EdgeIntensity), Slider(ctx, Painting7Slot::Precision));
  ApplyFinishOptions(ctx, result, result);
  return {};
}

// The sliders stay as they are here: Rules settles a minimum above the maximum for the run alone.
// src is passed without a copy, so after a run FinishOverSource gets it with its contrast already
// raised.
void Painting7Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RenderRandomStrokes(ctx, src, dst, Slider(ctx, Painting7Slot::MinimumBrushSize),
                      Slider(ctx, Painting7Slot::MaximumBrushSize), Slider(ctx, Painting7Slot::Strokes),
                      Slider(ctx, Painting7Slot::EdgeIntensity), Slider(ctx, Painting7Slot::Precision));
  FinishOverSource(ctx, src, dst);
}

// A minimum above the maximum is pulled down through the slider, whose
// change handler stops this rendering and asks for a fresh one.
void Painting7Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  if (Slider(ctx, Painting7Slot::MinimumBrushSize) > Slider(ctx, Painting7Slot::MaximumBrushSize))
    ctx.SetSlider(static_cast<int>(Painting7Slot::MinimumBrushSize), Slider(ctx, Painting7Slot::MaximumBrushSize));
  // The sliders are read inside the lambda, after the correction above.
  PreviewOnCopies(ctx, crop, preview, [&ctx](TBitmap& s, TBitmap& d) {
    RenderRandomStrokes(ctx, s, d, Slider(ctx, Painting7Slot::MinimumBrushSize),
                        Slider(ctx, Painting7Slot::MaximumBrushSize), Slider(ctx, Painting7Slot::Strokes),
                        Slider(ctx, Painting7Slot::EdgeIntensity), Slider(ctx, Painting7Slot::Precision));
  });
}

}  // namespace

// Defaults and Captions follow the order of Painting7Slot: sizes 10 to 200, 50 strokes, edge
// intensity 30, precision 190. MaxSlot is the index of Strokes, the slot whose "MAX" label Rules
// looks at, and Number is what RenderRandomStrokes compares with CurrentEffect to choose the
// canvas colour and the opening phase.
extern const EffectDescriptor Painting7Effect = {
    .Number = 15,
    .ListText = "Painting 7 (brushstrokes)",
    .ListEntry = {.Entry = 95},
    .Defaults = {10, 200, 50, 30, 190},
    .Captions = {caption::MinimumBrushSize, caption::MaximumBrushSize, caption::NumberOfBrushstrokes,
                 caption::EdgeIntensity, caption::BrushstrokePrecision},
    .MaxSlot = 2,
    .FullSize = Painting7FullSize,
    .Run = {.Recentres = false},
    .Preview = Painting7Preview,
    .PreviewExtras = {.ShowsBrushButtons = true, .ShowsDoubleSize = true},
    .Brush = Painting7Brush,
};
