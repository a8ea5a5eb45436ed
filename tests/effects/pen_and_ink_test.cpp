#include "effects/sketch/pen_and_ink.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "imaging/tone.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/pen_and_ink_plain.h"
#include "tests/support/photos.h"

namespace {

// A strip whose cell k holds red 20 k, green the column and blue the row
// within the cell, so a drawn pixel tells its tile and its place in it.
TBitmap NumberedStrip() {
  return MakeBitmap(300, 600, [](int x, int y) { return RGB(20 * ((y / 200) * 3 + x / 100), x % 100, y % 200); });
}

BasicRenderContext Context(const int (&sliders)[5]) {
  BasicRenderContext ctx = EffectContext(3, sliders);
  ctx.Artworks().Get(Artwork::InkHatching) = NumberedStrip();
  return ctx;
}

TColor TilePixel(int tile, int x, int y) { return RGB(20 * tile, x % 100, y % 200); }

// Black rows 0..9 over white rows 10..19. After the blur and the +10 %
// brightness the interior rows read 25 (rows 0..8), 102, 178, then 255;
// the steps to the row above are 3 x 77 = 231 at rows 9 and 11 and
// 3 x 76 = 228 at row 10.
TBitmap Split() {
  return MakeBitmap(20, 20, [](int, int y) { return y < 10 ? clBlack : clWhite; });
}

}  // namespace

// Level v = clamp(brightness + D - 127) div 25 picks tile v (0..8) or
// leaves white (9, 10), the brightness being the source's after +10 %.
TEST(PenAndInk, FlatAreasTakeTheTileOfTheirTone) {
  const struct {
    int grey, darken, tile;  // tile -1: white
  } cases[] = {
      {128, 110, 4},   // 140 - 17 = 123
      {0, 110, 0},     // 25 - 17
      {200, 127, 8},   // 205
      {221, 127, 8},   // 224
      {222, 127, -1},  // 225 reaches level 9
      {255, 127, -1},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({50, 50, 90, c.darken, 0});
    TBitmap src = Uniform(130, 230, RGB(c.grey, c.grey, c.grey)), dst;
    RenderPenAndInk(ctx, src, dst);
    ASSERT_EQ(dst.Width(), 130);
    ASSERT_EQ(dst.Height(), 230);
    for (int y = 0; y < 230; y += 7)
      for (int x = 0; x < 130; x += 3) {
        const TColor want = x == 0 || y == 0 || c.tile < 0 ? clWhite : TilePixel(c.tile, x, y);
        ASSERT_EQ(PixelAt(dst, x, y), want) << "grey " << c.grey << " D " << c.darken << " at " << x << "," << y;
      }
  }
}

// Steps above T become grey clamp(v - (sv + sh) + 255 - I); the tone
// level enters only with its small value.
TEST(PenAndInk, OutlinesAtSharpSteps) {
  const struct {
    int threshold, intensity;
    TColor row9, row10, row11;
  } cases[] = {
      {200, 0, RGB(28, 28, 28), RGB(34, 34, 34), RGB(34, 34, 34)},  // v = 4, 7, 10
      {200, 20, RGB(8, 8, 8), RGB(14, 14, 14), RGB(14, 14, 14)},
      {200, 255, clBlack, clBlack, clBlack},
      {230, 0, RGB(28, 28, 28), TilePixel(7, 5, 10), RGB(34, 34, 34)},
      {231, 0, TilePixel(4, 5, 9), TilePixel(7, 5, 10), clWhite},
      {255, 0, TilePixel(4, 5, 9), TilePixel(7, 5, 10), clWhite},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({c.threshold, c.intensity, 90, 127, 0});
    TBitmap src = Split(), dst;
    RenderPenAndInk(ctx, src, dst);
    EXPECT_EQ(PixelAt(dst, 5, 9), c.row9) << "T " << c.threshold << " I " << c.intensity;
    EXPECT_EQ(PixelAt(dst, 5, 10), c.row10) << "T " << c.threshold << " I " << c.intensity;
    EXPECT_EQ(PixelAt(dst, 5, 11), c.row11) << "T " << c.threshold << " I " << c.intensity;
    EXPECT_EQ(PixelAt(dst, 5, 4), TilePixel(1, 5, 4));
    EXPECT_EQ(PixelAt(dst, 5, 15), clWhite);
  }
}

// The renderer blurs, brightens and saturates its source in place.
TEST(PenAndInk, PreparesItsSourceInPlace) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  BasicRenderContext ctx = Context({50, 50, 90, 110, 0});
  TBitmap src(photo), dst;
  RenderPenAndInk(ctx, src, dst);
  TBitmap expected(photo);
  BoxBlur3x3(expected);
  ChangeBrightness(expected, 10);
  ChangeSaturation(ctx, expected, 25);
  EXPECT_TRUE(src.SamePixels(expected));
}

// Texture strengths 128, 256, 512 (twice the finishing pass's), the tile
// repeating over its full width; on white paper a tile value of 255 lowers
// a channel by 127, 254 and more than all of it, a value of 0 leaves white.
TEST(PenAndInk, PaperTextureAtTwiceTheStrength) {
  const struct { int item, column0; } cases[] = {{0, 128}, {1, 1}, {2, 0}, {-1, 1}};
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({50, 50, 90, 127, 0});
    ctx.paperTexture = true;
    ctx.textureStrengthIndex = c.item;
    ctx.Artworks().Get(Artwork::PaperTile) = MakeBitmap(3, 3, [](int x, int) { return x == 0 ? clWhite : clBlack; });
    TBitmap src = Uniform(8, 4, clWhite), dst;
    RenderPenAndInk(ctx, src, dst);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(PixelAt(dst, x, 0), clWhite);
      const int v = x == 0 ? 255 : x % 3 == 0 ? c.column0 : 255;
      EXPECT_EQ(PixelAt(dst, x, 2), RGB(v, v, v)) << "item " << c.item << " x " << x;
    }
  }
}

TEST(PenAndInk, NarrowPicturesDrawNothing) {
  for (const auto& [w, h] : {std::pair{1, 9}, {9, 1}, {1, 1}, {0, 0}}) {
    BasicRenderContext ctx = Context({50, 50, 90, 110, 0});
    TBitmap src = Uniform(w, h, clBlack), dst(3, 3);
    RenderPenAndInk(ctx, src, dst);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) EXPECT_EQ(PixelAt(dst, x, y), clWhite);
  }
}

// Seeds the generator (1969) and draws nothing from it.
TEST(PenAndInk, LeavesTheGeneratorSeeded) {
  BasicRenderContext ctx = Context({50, 50, 90, 110, 0});
  TBitmap src = LoadPhoto("coffee.png"), dst;
  RandSeed = 5;
  RenderPenAndInk(ctx, src, dst);
  EXPECT_EQ(RandSeed, 1969u);
}

// The stop is tested after every row, in the preview too (which does not
// pump); the drawing keeps the rows done and skips the finishing.
TEST(PenAndInk, StopKeepsTheRowsDone) {
  BasicRenderContext ctx = Context({50, 50, 90, 110, 0});
  ctx.paperTexture = true;
  // Each row reports before it pumps; stop in the pump of row 4.
  ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.progressReports >= 4; };
  TBitmap src = Uniform(20, 30, RGB(128, 128, 128)), dst;
  RenderPenAndInk(ctx, src, dst);
  EXPECT_EQ(PixelAt(dst, 7, 3), TilePixel(4, 7, 3));  // rows 1..3 drawn, untextured
  EXPECT_EQ(PixelAt(dst, 7, 4), clWhite);

  BasicRenderContext preview = Context({50, 50, 90, 110, 0});
  preview.panelVisible = true;
  preview.busy = false;
  preview.stopRequested = true;
  TBitmap src2 = Uniform(20, 30, RGB(128, 128, 128));
  RenderPenAndInk(preview, src2, dst);
  EXPECT_EQ(preview.processMessagesCalls, 0);
  EXPECT_EQ(PixelAt(dst, 7, 1), clWhite);
}

// The display stays open over the last row and the finishing, and closes
// once the drawing is done.
TEST(PenAndInk, ProgressClosesAtTheEnd) {
  BasicRenderContext ctx = Context({50, 50, 90, 110, 0});
  ctx.softenEdges = true;
  bool shownAtLastPump = false;
  ctx.onProcessMessages = [&] { shownAtLastPump = ctx.progressShown; };
  TBitmap src = Uniform(12, 40, RGB(128, 128, 128)), dst;
  RenderPenAndInk(ctx, src, dst);
  EXPECT_TRUE(shownAtLastPump);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
}

// The rows are drawn on all threads; they must match the plain one row after
// another drawing on a photograph: with the sliders still, with two moved
// during the run (read again before the next row), and with a stop.
TEST(PenAndInk, RowsOnAllThreadsMatchThePlainFormOnAPhoto) {
  const TBitmap photo = LoadPhoto("coffee.png");
  const struct {
    const char* name;
    int atCall;  // the event loop's call that acts, 0 for none; the
                 // saturation step takes the first 400
    bool stop;
  } cases[] = {{"still", 0, false}, {"threshold and lightness moved", 550, false}, {"stopped", 650, true}};
  for (const auto& c : cases) {
    auto run = [&](auto render) {
      BasicRenderContext ctx = EffectContext(3, {50, 50, 90, 110, 0});
      int calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls != c.atCall) return;
        if (c.stop) {
          ctx.stopRequested = true;
          return;
        }
        ctx.sliders[0] = 20;
        ctx.sliders[3] = 160;
      };
      TBitmap src = photo, dst;
      render(ctx, src, dst);
      return dst;
    };
    const TBitmap fast =
        run([](BasicRenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderPenAndInk(ctx, src, dst); });
    const TBitmap slow =
        run([](BasicRenderContext& ctx, TBitmap& src, TBitmap& dst) { plain::PenAndInk(ctx, src, dst); });
    EXPECT_TRUE(fast.SamePixels(slow)) << c.name;
  }
}
