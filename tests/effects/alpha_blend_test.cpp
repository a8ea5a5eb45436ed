/*
 * Renders small pictures of one colour through RenderAlphaBlend and compares pixels with values
 * worked out by hand. The picture passed last goes in as the current result and comes back holding
 * the blend, while the three sliders in the context set the mix, the strength of the multiply and
 * its lightening. A full run clears the busy flag and records its progress between an open and a
 * close step; a size mismatch does neither.
 */
#include "effects/painting/alpha_blend.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "tests/support/photos.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }
TBitmap Uniform(int w, int h, int v) {
  return MakeBitmap(w, h, [=](int, int) { return Grey(v); });
}

}  // namespace

TEST(RenderAlphaBlend, WorkedValues) {
  struct Case {
    int mix, multiply, lighten, source, result, expected;
  };
  // Each product is divided and cut before the sum: 100 + 49 = 149 in the third case, where one
  // division of the whole sum would give 150. The multiply's divisor is 455 - 4 x lighten, so 50
  // gives 255.
  const Case cases[] = {
      {0, 0, 50, 200, 100, 200},     // the source alone
      {255, 0, 50, 200, 100, 100},   // the result keeps its colours
      {127, 0, 50, 200, 100, 149},   // 128 x 200 div 255 + 127 x 100 div 255
      {0, 255, 50, 200, 100, 78},    // plain multiply: 200 x 100 div 255
      {0, 255, 100, 200, 100, 255},  // 20000 div 55, capped
      {0, 255, 0, 200, 100, 43},     // 20000 div 455
      {0, 255, 50, 255, 90, 90},     // white source: the result
      {0, 255, 50, 0, 90, 0},        // black source: black
      {255, 128, 50, 200, 100, 88},  // 127 x 100 div 255 + 128 x 78 div 255
  };
  for (const Case& c : cases) {
    BasicRenderContext ctx;
    ctx.sliders[0] = c.mix;
    ctx.sliders[1] = c.multiply;
    ctx.sliders[2] = c.lighten;
    TBitmap dst = Uniform(3, 2, c.result);
    RenderAlphaBlend(ctx, Uniform(3, 2, c.source), dst);
    // The pixel in the far corner shows that the last row and column are rendered too.
    EXPECT_EQ(PixelAt(dst, 2, 1), Grey(c.expected)) << c.mix << "," << c.multiply << "," << c.lighten;
    EXPECT_FALSE(ctx.busy);
  }
}

TEST(RenderAlphaBlend, PicturesOfDifferentSizesAreLeftAlone) {
  // One picture is too wide and the other too high, so both dimensions have to be compared.
  for (const auto& [w, h] : {std::pair{4, 3}, std::pair{3, 4}}) {
    BasicRenderContext ctx;
    ctx.sliders[0] = 255;
    ctx.sliders[1] = 255;
    TBitmap dst = Uniform(w, h, 100);
    const TBitmap before(dst);
    RenderAlphaBlend(ctx, Uniform(3, 3, 200), dst);
    EXPECT_TRUE(dst.SamePixels(before));
    EXPECT_TRUE(ctx.progress.empty());
    EXPECT_TRUE(ctx.busy);
  }
}

TEST(RenderAlphaBlend, ChannelsBlendOnTheirOwn) {
  BasicRenderContext ctx;
  ctx.sliders[0] = 255;
  // With both at 255 each channel is source x result div 255: 51 x 255 gives 51, 255 x 100 gives
  // 100, 255 x 0 gives 0.
  ctx.sliders[1] = 255;
  ctx.sliders[2] = 50;
  TBitmap dst = MakeBitmap(2, 2, [](int, int) { return RGB(255, 100, 0); });
  RenderAlphaBlend(ctx, MakeBitmap(2, 2, [](int, int) { return RGB(51, 255, 255); }), dst);
  EXPECT_EQ(PixelAt(dst, 0, 0), RGB(51, 100, 0));
  EXPECT_EQ(ctx.progress.front().step, BasicRenderContext::ProgressStep::Open);
  EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
}
