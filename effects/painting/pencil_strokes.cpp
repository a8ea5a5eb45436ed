// The effect "Oil pastel sketch (color)".
#include "effects/painting/pencil_strokes.h"

#include <algorithm>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/edge_strokes.h"
#include "effects/painting/tip_stamping.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"

namespace {

// A TColor keeps blue in its high byte: blue 240 under full green and red gives the faint yellow.
constexpr TColor PastelPaper = 0xF0FFFF;
// Lies beyond 32 bits, so the budget has to stay 64-bit up to the comparison with it.
constexpr int64_t BudgetCap = 5000000000;

}  // namespace

namespace pencil_strokes {

StampingRules Rules(RenderContext& ctx, int dstWidth, int dstHeight) {
  const int precision = Slider(ctx, OilPastelSlot::FilterPrecision);
  StampingRules rules;
  rules.Tips = StampTips::PencilPicture;
  // Integer division: precision 200 gives (255 - 200) / 10 = 5, and from 246 up the threshold is
  // 0.
  rules.Threshold = (255 - precision) / 10;
  rules.Factor = precision * 150 / 100 + 640;
  rules.Margin = false;
  rules.Precision = precision;
  rules.StartSize = Slider(ctx, OilPastelSlot::MaximumStrokeSize) + 6;
  if (Slider(ctx, OilPastelSlot::MinimumStrokeSize) >= Slider(ctx, OilPastelSlot::MaximumStrokeSize))
    CorrectSlider(ctx, OilPastelSlot::MinimumStrokeSize, Slider(ctx, OilPastelSlot::MaximumStrokeSize));
  // The slider may refuse the move; the budget still takes no negative span.
  const int maxSize = Slider(ctx, OilPastelSlot::MaximumStrokeSize),
            minSize = std::min(Slider(ctx, OilPastelSlot::MinimumStrokeSize), maxSize);
  // The cast comes first so that the area is multiplied in 64 bits. For 1000 x 800 pixels, 20
  // iterations and sizes 0 to 200: 400000 * 20 = 8000000, divided by 200 / 100 + 1 = 3 and doubled
  // is 5333332. The + 1 keeps the divisor above zero when both sizes are equal.
  const int64_t budget = static_cast<int64_t>(dstWidth) * dstHeight / 2 * Slider(ctx, OilPastelSlot::Iterations) /
                         ((maxSize - minSize) / 100 + 1) * 2;
  rules.Budget = std::min(budget, BudgetCap);
  rules.MinSize = minSize;
  rules.Opening = false;
  return rules;
}

}  // namespace pencil_strokes

void RenderPencilStrokes(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  static const char* const routine = "RenderPencilStrokes";
  RequirePictureLimits(src, routine);
  RequirePictureLimits(dst, routine);
  src.SetPixelFormat(pf24bit);
  EnhanceLocalContrast(ctx, src, 10);

  // Has to precede SetSize below, as the budget is reckoned from the size dst arrives with.
  const StampingRules rules = pencil_strokes::Rules(ctx, dst.Width(), dst.Height());

  dst.SetPixelFormat(pf24bit);
  dst.SetSize(src.Width(), src.Height());
  dst.Fill(PastelPaper);
  TBitmap edges(src.Width(), src.Height());
  // Traced from the source after its contrast was raised, and kept apart from dst until the
  // stamping is done.
  DrawEdgeStrokes(ctx, src, edges, 4, 180, 20);

  // A stopped run keeps the strokes stamped so far, without edge darkening, saturation or the
  // closing contrast.
  if (RunTipStamping(ctx, src, dst, rules) == StampingEnd::Stopped) {
    ctx.SetBusy(false);
    return;
  }
  ShowProgress(ctx, rules.StartSize, rules.StartSize, 2, 2);
  // Follows the stamping, so that no later stamp covers the darkened edges.
  DarkenAlongEdges(src, edges, dst, Slider(ctx, OilPastelSlot::EdgeIntensity));
  ChangeSaturation(ctx, dst, 10);
  EnhanceLocalContrast(ctx, dst, 10);
  ctx.SetBusy(false);
}

namespace {

// As painting 7, the renderer reading its sliders itself.
FullSizeOutcome OilPastelFullSize(RenderContext& ctx) {
  // The renderer alters its source in place, so it gets a copy and the source pane keeps its
  // pixels.
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  RenderPencilStrokes(ctx, work, result);
  // Also reached after a stop, since the renderer returns nothing that tells the two endings
  // apart.
  ApplyFinishOptions(ctx, result, result);
  return {};
}

}  // namespace

// Defaults and captions follow the order of OilPastelSlot; the extern gives the const object
// external linkage.
extern const EffectDescriptor OilPastelEffect = {
    .Number = 16,
    .ListText = "Oil pastel sketch (color)",
    .ListEntry = {.Entry = 85},
    .Defaults = {0, 200, 20, 100, 200},
    .Captions = {caption::MinimumStrokeSize, caption::MaximumStrokeSize, caption::NumberOfIterations,
                 caption::EdgeIntensity, caption::FilterPrecision},
    .FullSize = OilPastelFullSize,
    .Run = {.Recentres = false},
    .Preview = FinishedFromCopies<RenderPencilStrokes>,
    .Brush = FinishedOverSource<RenderPencilStrokes>,
};
