// The full-size chain of the merge (13).
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "tests/support/photos.h"

namespace {

// Runs effect 13 on small made-up pictures and compares exact pixels at both ends of the first
// slider: 0 must give the source, 255 the old result. The run replaces ctx.result, so a test that
// expects the old result copies it first.
BasicRenderContext Context(const int (&sliders)[5]) {
  BasicRenderContext ctx;
  ctx.LoadSliders(sliders);
  return ctx;
}

TBitmap Pattern(int w, int h, int seed) {
  // The seed shifts all three channels, so seeds 1 and 90 differ at every pixel: (2, 1) gives (75,
  // 54, 3) and (164, 143, 92).
  return MakeBitmap(
      w, h, [=](int x, int y) { return RGB((x * 37 + seed) % 256, (y * 53 + seed) % 256, (x * y + seed) % 256); });
}

}  // namespace

TEST(MergeChain, SourceOnlyAndResultOnly) {
  BasicRenderContext ctx = Context({0, 0, 50, 0, 0});
  ctx.source = Pattern(9, 7, 1);
  ctx.result = Pattern(9, 7, 90);
  RunFullSizeEffect(ctx, 13);
  EXPECT_TRUE(ctx.result.SamePixels(ctx.source));

  BasicRenderContext keep = Context({255, 0, 50, 0, 0});
  keep.source = Pattern(9, 7, 1);
  keep.result = Pattern(9, 7, 90);
  const TBitmap before(keep.result);
  RunFullSizeEffect(keep, 13);
  EXPECT_TRUE(keep.result.SamePixels(before));
}

TEST(MergeChain, TakesTheCentredPartOfALargerResultAndFinishes) {
  BasicRenderContext ctx = Context({255, 0, 50, 0, 0});
  ctx.paperTexture = true;
  ctx.textureStrengthIndex = 1;
  // A tile of one colour makes the lift the same wherever the tile falls.
  ctx.Artworks().Get(Artwork::PaperTile) = MakeBitmap(4, 4, [](int, int) { return RGB(118, 118, 118); });
  ctx.source = Pattern(6, 5, 1);
  ctx.result = Pattern(10, 9, 90);
  const TBitmap old(ctx.result);
  RunFullSizeEffect(ctx, 13);
  ASSERT_EQ(ctx.result.Width(), 6);
  ASSERT_EQ(ctx.result.Height(), 5);
  // The old result's pixel (x + 2, y + 2), lifted by the texture from row and column 1 on.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // The margins are halved: (10 - 6) / 2 = 2 columns and (9 - 5) / 2 = 2 rows.
      const TColor o = PixelAt(old, x + 2, y + 2);
      const int lift = x > 0 && y > 0 ? 10 : 0;
      // Sums stop at 255: 250 + 10 gives 255.
      auto up = [&](int v) { return v + lift > 255 ? 255 : v + lift; };
      ASSERT_EQ(PixelAt(ctx.result, x, y), RGB(up(GetRValue(o)), up(GetGValue(o)), up(GetBValue(o)))) << x << "," << y;
    }
}
