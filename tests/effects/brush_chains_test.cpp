// Every effect's manual-brush rendering of a stroke's region, walked through
// the registry: the region's size, the same pixels on a rerun, the result
// pane left alone, and which chains take the finishing options.
#include <gtest/gtest.h>

#include "effects/effect_context.h"
#include "effects/painting/vivify.h"
#include "effects/registry.h"
#include "imaging/angle_table.h"
#include "imaging/filters.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"

namespace {

// The chains that leave the soften-edges and paper-texture options out.
bool IgnoresFinishingOptions(int effect) { return effect == 23 || effect == 26; }

struct Stroke {
  BasicRenderContext ctx;
  TBitmap src, dst;
};

// The region's rendering as the stroke's end makes it: the brush mode on,
// the panel hidden, Busy set, `dst` a copy of `src` (or `dstStart`).
void Render(Stroke& s, int effect, const TBitmap& region, bool soften, const TBitmap* dstStart = nullptr) {
  ChooseEffect(s.ctx, EffectByNumber(effect));
  s.ctx.manualBrushActive = true;
  s.ctx.softenEdges = soften;
  s.ctx.source = region;
  s.ctx.result = Uniform(region.Width(), region.Height(), RGB(1, 2, 3));
  ComputeAverageColour(s.ctx, s.ctx.source);
  s.src = region;
  s.dst = dstStart ? *dstStart : region;
  RandSeed = 0;
  RunBrushEffect(s.ctx, effect, s.src, s.dst);
}

class EveryBrushChain : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { FillAngleTable(); }
};

TEST_P(EveryBrushChain, RendersTheRegionAtItsSize) {
  const int effect = GetParam();
  SCOPED_TRACE(EffectByNumber(effect).ListText);
  ASSERT_NE(EffectByNumber(effect).Brush, nullptr);
  // An odd-sized region, as a stroke's box usually is.
  const TBitmap region = PhotoCrop("chelsea.png", 210, 70, 41, 31);

  Stroke plain;
  Render(plain, effect, region, false);
  EXPECT_EQ(plain.dst.Width(), region.Width());
  EXPECT_EQ(plain.dst.Height(), region.Height());
  EXPECT_EQ(plain.dst.PixelFormat(), pf24bit);
  EXPECT_TRUE(plain.ctx.messages.empty()) << plain.ctx.messages.front();
  EXPECT_TRUE(plain.ctx.result.SamePixels(Uniform(41, 31, RGB(1, 2, 3)))) << "only the blend may change the result";
  if (effect != 13 && effect != 14) {
    EXPECT_FALSE(plain.dst.SamePixels(region)) << "nothing was rendered";
  }

  Stroke again;
  Render(again, effect, region, false);
  EXPECT_TRUE(again.dst.SamePixels(plain.dst)) << "a rerun gave other pixels";

  Stroke softened;
  Render(softened, effect, region, true);
  EXPECT_EQ(softened.dst.SamePixels(plain.dst), IgnoresFinishingOptions(effect)) << "soften edges";
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryBrushChain, ::testing::Range(0, EffectCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

TEST(BrushChain, TheRenderingIsFinishedOverTheRegion) {
  FillAngleTable();
  const TBitmap region = PhotoCrop("chelsea.png", 210, 70, 41, 31);
  Stroke brushed;
  Render(brushed, 12, region, true);

  BasicRenderContext ctx;
  ChooseEffect(ctx, EffectByNumber(12));
  ctx.manualBrushActive = true;
  ctx.source = region;
  ComputeAverageColour(ctx, ctx.source);
  TBitmap src = region, dst = region;
  RandSeed = 0;
  RenderVivify(ctx, src, dst);
  SoftenBitmap(dst);
  EXPECT_TRUE(brushed.dst.SamePixels(dst));
}

TEST(BrushChain, TheMergeBlendsWithTheResultsOwnRegion) {
  const TBitmap region = PhotoCrop("chelsea.png", 210, 70, 41, 31);
  const TBitmap white = Uniform(41, 31, clWhite), black = Uniform(41, 31, clBlack);
  Stroke overWhite, overBlack;
  Render(overWhite, 13, region, false, &white);
  Render(overBlack, 13, region, false, &black);
  EXPECT_FALSE(overWhite.dst.SamePixels(overBlack.dst));
  EXPECT_FALSE(overWhite.dst.SamePixels(region));
}

}  // namespace
