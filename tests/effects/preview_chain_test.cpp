// Each effect's preview chain against its full-size chain: on the same
// window of a photograph, with the soften-edges and paper-texture options
// on, the preview shows what the full-size run makes (effect 0 turns by 30
// degrees in the preview instead of 40 and is left to the panel's tests).
// The region painters (8, 9) simplify by a finer step while Busy is set,
// which only the full-size run sets; their chains are compared with Busy set
// on both sides.
#include <gtest/gtest.h>

#include <string>

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/angle_table.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"

namespace {

class PreviewChain : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { FillAngleTable(); }
};

void SetUpContext(BasicRenderContext& ctx, const EffectDescriptor& effect, const TBitmap& window,
                  const TBitmap& other) {
  ChooseEffect(ctx, effect);
  ctx.panelVisible = true;
  ctx.busy = effect.PreviewExtras.SetsBusy;
  ctx.softenEdges = true;
  ctx.paperTexture = true;
  ctx.textureStrengthIndex = 1;
  ctx.source = window;
  ctx.result = other;
  ComputeAverageColour(ctx, ctx.source);
}

TEST_P(PreviewChain, ShowsWhatTheFullSizeRunMakesOfTheWindow) {
  const EffectDescriptor& effect = EffectByNumber(GetParam());
  SCOPED_TRACE(effect.ListText);
  ASSERT_NE(effect.Preview, nullptr);
  const TBitmap window = PhotoCrop("coffee.png", 180, 120, 64, 48);
  // The merge blends the source window into the result's.
  const TBitmap other = PhotoCrop("chelsea.png", 200, 60, 64, 48);

  BasicRenderContext run;
  SetUpContext(run, effect, window, other);
  RandSeed = 7;
  effect.FullSize(run);

  BasicRenderContext preview;
  SetUpContext(preview, effect, window, other);
  if (effect.Number == 8 || effect.Number == 9) preview.busy = true;
  TBitmap crop(window);
  TBitmap shown = effect.PreviewExtras.StartsFromResult ? TBitmap(other) : TBitmap(window.Width(), window.Height());
  RandSeed = 7;
  effect.Preview(preview, crop, shown);

  ASSERT_EQ(shown.Width(), window.Width());
  ASSERT_EQ(shown.Height(), window.Height());
  EXPECT_TRUE(shown.SamePixels(run.result));
  EXPECT_FALSE(preview.progressShown) << "progress left open";
}

INSTANTIATE_TEST_SUITE_P(Registry, PreviewChain, ::testing::Range(1, EffectCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

}  // namespace
