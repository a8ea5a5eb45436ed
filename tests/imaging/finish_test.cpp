/*
 * Checks the finishing step that copies a picture, softens it if asked and then lays a paper
 * texture over it. Each test sets the options on its own render context, runs ApplyFinishOptions
 * and compares pixels with SoftenBitmap or with hand-worked values. A texture moves each channel
 * by strength - tile x k div 10, with k = strength x 10 div 128, so a tile value of 128 changes
 * nothing. The last test calls ApplyPaperTexture directly and compares it with that formula on
 * photographs at several thread counts.
 */
#include "imaging/finish.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "platform/core/errors.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

TBitmap Uniform(int w, int h, int v) {
  return MakeBitmap(w, h, [=](int, int) { return Grey(v); });
}

// A context laying the texture from `tile` at strength item `item`.
void UseTexture(BasicRenderContext& ctx, const TBitmap& tile, int item) {
  ctx.paperTexture = true;
  ctx.textureStrengthIndex = item;
  ctx.Artworks().Get(Artwork::PaperTile) = tile;
}

}  // namespace

TEST(ApplyFinishOptions, BothOptionsOffGiveAnExactCopy) {
  BasicRenderContext ctx;
  const TBitmap src = MakeBitmap(7, 5, [](int x, int y) { return RGB(x * 30, y * 40, 200 - x * y); });
  // The wrong size on purpose: the destination must take on the size of the source.
  TBitmap dst(2, 2);
  ApplyFinishOptions(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(src));
}

TEST(ApplyFinishOptions, SoftenEdgesAloneIsSoftenBitmap) {
  BasicRenderContext ctx;
  ctx.softenEdges = true;
  // Blue alternates between 0 and 255 like a chessboard, so the softening clearly changes the
  // picture and a plain copy would not pass.
  const TBitmap src = MakeBitmap(7, 5, [](int x, int y) { return RGB(x * 30, y * 40, (x + y) % 2 * 255); });
  TBitmap expected(src);
  SoftenBitmap(expected);
  TBitmap dst;
  ApplyFinishOptions(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(expected));
}

TEST(ApplyFinishOptions, TextureStrengths) {
  struct Case {
    int item, tile, value, expected;
  };
  // Items 0, 1 and 2 stand for the strengths 64, 128 and 256, which makes k 5, 10 and 20. The
  // neutral tile value then takes away just what was added, as in 64 - 640 div 10 = 0.
  const Case cases[] = {
      {1, 128, 77, 77},                                         // 128 is neutral at every strength
      {0, 128, 77, 77},   {2, 128, 77, 77}, {1, 28, 100, 200},  // normal: + 128 - 28
      {1, 255, 100, 0},                                         // 100 + 128 - 255 = -27, limited
      {0, 255, 100, 37},                                        // light: 64 - 1275 div 10 = -63
      {2, 0, 10, 255},                                          // strong: + 256
      {-1, 28, 100, 200},                                       // no item selected: the normal strength
  };
  for (const Case& c : cases) {
    BasicRenderContext ctx;
    UseTexture(ctx, Uniform(4, 4, c.tile), c.item);
    TBitmap dst;
    ApplyFinishOptions(ctx, Uniform(5, 4, c.value), dst);
    EXPECT_EQ(PixelAt(dst, 2, 2), Grey(c.expected)) << "item " << c.item << " tile " << c.tile;
    // Row 0 and column 0 take no texture.
    EXPECT_EQ(PixelAt(dst, 0, 2), Grey(c.value));
    EXPECT_EQ(PixelAt(dst, 3, 0), Grey(c.value));
  }
}

TEST(ApplyFinishOptions, TileRepeatsEveryWidthLessOne) {
  // Tile column 0 lifts by 100, the others are neutral except the last,
  // which the pass never reads.
  const TBitmap tile = MakeBitmap(256, 256, [](int x, int) { return Grey(x == 0 ? 28 : (x == 255 ? 0 : 128)); });
  BasicRenderContext ctx;
  UseTexture(ctx, tile, 1);
  TBitmap dst;
  // 520 columns take in two repeats, at 255 and 510. The second row is needed because row 0 has no
  // texture.
  ApplyFinishOptions(ctx, Uniform(520, 2, 50), dst);
  for (int x = 0; x < 520; ++x) {
    // Column 0 of the tile gives 50 + 128 - 28 = 150. At x = 0 it would fall due as well, but the
    // picture's first column is skipped.
    const int expected = x > 0 && x % 255 == 0 ? 150 : 50;
    ASSERT_EQ(PixelAt(dst, x, 1), Grey(expected)) << x;
  }
}

TEST(ApplyFinishOptions, ChannelsMoveByTheirOwnTileChannel) {
  BasicRenderContext ctx;
  UseTexture(ctx, MakeBitmap(3, 3, [](int, int) { return RGB(28, 128, 228); }), 1);
  TBitmap dst;
  ApplyFinishOptions(ctx, Uniform(3, 3, 120), dst);
  // Red 120 + 128 - 28 = 220, green unchanged, blue 120 + 128 - 228 = 20.
  EXPECT_EQ(PixelAt(dst, 1, 1), RGB(220, 120, 20));
}

TEST(ApplyFinishOptions, SoftenInPlaceThenTexture) {
  BasicRenderContext ctx;
  ctx.softenEdges = true;
  UseTexture(ctx, Uniform(8, 8, 28), 1);
  TBitmap b = MakeBitmap(6, 6, [](int x, int y) { return Grey(x * 20 + y * 5); });
  TBitmap expected(b);
  SoftenBitmap(expected);
  ApplyFinishOptions(ctx, b, b);
  // Column 0 shows the softened value alone, as no texture reaches it.
  EXPECT_EQ(PixelAt(b, 0, 3), PixelAt(expected, 0, 3));
  // The tile's 28 adds 128 - 28 = 100. The largest input is 125, so the sum stays below 255 and no
  // limit hides the difference.
  EXPECT_EQ(GetRValue(PixelAt(b, 3, 3)), GetRValue(PixelAt(expected, 3, 3)) + 100);
}

TEST(ApplyFinishOptions, BadInputIsAClearError) {
  BasicRenderContext ctx;
  // The repeat is the width less one, here 0, and a remainder by 0 is undefined.
  UseTexture(ctx, Uniform(1, 5, 128), 1);
  TBitmap dst;
  EXPECT_THROW(ApplyFinishOptions(ctx, Uniform(4, 4, 9), dst), EInvalidGraphic);  // tile too thin to repeat
  TBitmap alpha(4, 4, pf32bit);
  EXPECT_THROW(ApplyFinishOptions(ctx, alpha, dst), EInvalidGraphic);
}

TEST(ApplyPaperTexture, AgreesWithThePixelByPixelFormOnPhotographs) {
  // A tile of another photograph, so every tile value and period shows.
  const TBitmap tile = LoadPhoto("chelsea.png");
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const int strength : {64, 256}) {
      TBitmap expected = photo;
      // 5 for strength 64 and 20 for 256. The product t x k is divided by 10 only afterwards, so
      // the rounding matches: 255 x 5 div 10 = 127.
      const int k = strength * 10 / 128;
      // Both loops start at 1, so the first row and column keep the photograph's own values.
      for (int y = 1; y < photo.Height(); ++y)
        for (int x = 1; x < photo.Width(); ++x)
          for (int c = 0; c < 3; ++c) {
            const int t = tile.ScanLine(y % (tile.Height() - 1))[(x % (tile.Width() - 1)) * 3 + c];
            uint8_t& p = expected.ScanLine(y)[x * 3 + c];
            p = static_cast<uint8_t>(std::clamp(p + strength - t * k / 10, 0, 255));
          }
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        TBitmap b = photo;
        ApplyPaperTexture(b, tile, strength);
        EXPECT_TRUE(b.SamePixels(expected)) << name << " at " << strength << ", " << threads << " threads";
      }
    }
  }
}
