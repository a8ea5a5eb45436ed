// The full-size chain of pencil sketch 1: the turn and cut back, and its
// memory notice.
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "imaging/rotate.h"
#include "tests/effects/effect_fixtures.h"

namespace {

BasicRenderContext Chain(int effect, const TBitmap& source) {
  BasicRenderContext ctx = EffectContext(effect, EffectByNumber(effect).Defaults);
  ctx.source = source;
  ctx.result = source;
  return ctx;
}

int MeanGrey(const TBitmap& b, int x0, int x1, int y0, int y1) {
  int64_t sum = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const TColor c = PixelAt(b, x, y);
      sum += GetRValue(c) + GetGValue(c) + GetBValue(c);
    }
  return static_cast<int>(sum / (3 * n));
}

}  // namespace

// Effect 0 draws on the picture turned by 40 degrees and turns it back: the
// result has the source's size and lies over it (a dark half stays where it
// was), softened, with the display closed.
TEST(SketchChains, PencilSketchTurnsAndCutsBack) {
  const TBitmap source = MakeBitmap(120, 90, [](int x, int) { return x < 60 ? RGB(40, 40, 40) : RGB(230, 230, 230); });
  BasicRenderContext ctx = Chain(0, source);
  const FullSizeOutcome outcome = RunFullSizeEffect(ctx, 0);
  EXPECT_FALSE(outcome.SkipFinalize);
  ASSERT_EQ(ctx.result.Width(), 120);
  ASSERT_EQ(ctx.result.Height(), 90);
  EXPECT_LT(MeanGrey(ctx.result, 20, 55, 20, 70) + 60, MeanGrey(ctx.result, 65, 100, 20, 70));
  EXPECT_LT(MeanGrey(ctx.result, 56, 58, 30, 60), MeanGrey(ctx.result, 62, 64, 30, 60));
  EXPECT_EQ(ctx.progress.front().step, BasicRenderContext::ProgressStep::Open);
  EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
  EXPECT_TRUE(ctx.messages.empty());
}

// Any failure inside effect 0's chain is answered with the memory notice:
// the display closed, Busy cleared, no frame-and-text pass.
TEST(SketchChains, PencilSketchFailureShowsTheNotice) {
  BasicRenderContext ctx = Chain(0, LoadPhoto("chelsea.png"));
  ctx.Artworks().Get(Artwork::PencilGrain) = Uniform(100, 100, clBlack);  // too narrow a grain
  const FullSizeOutcome outcome = RunFullSizeEffect(ctx, 0);
  EXPECT_TRUE(outcome.SkipFinalize);
  ASSERT_EQ(ctx.messages.size(), 1u);
  EXPECT_EQ(ctx.messages[0], NotEnoughMemoryNotice);
  EXPECT_FALSE(ctx.busy);
  EXPECT_FALSE(ctx.progressShown);
}
