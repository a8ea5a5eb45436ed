// Painting 2 (effect 5) and its use as the last stage of painting 3 (6),
// and the chains of effects 5, 6 and 7.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "effects/registry.h"
#include "effects/painting/painting2.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"

namespace {

TBitmap Photo(int w, int h) { return PhotoCrop("coffee.png", 200, 120, w, h); }

bool AllWhite(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (PixelAt(b, x, y) != clWhite) return false;
  return true;
}

// The block averaging as first written, block by block with the joins as
// branches: the reference for the fast form.
void PlainAverageBlocks(TBitmap& bmp, int offset, int blending) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int i = 0; i < h / 2 - 1; ++i) {
    uint8_t* top = bmp.ScanLine(2 * i + offset);
    uint8_t* bottom = bmp.ScanLine(2 * i + offset + 1);
    for (int j = 0; j <= w / 2 - 2; ++j) {
      const int x = 2 * j + offset;
      uint8_t* px[4] = {top + x * 3, top + x * 3 + 3, bottom + x * 3, bottom + x * 3 + 3};
      const uint8_t* a = px[0];
      const int bar = blending + (a[0] + a[1] + a[2]) / 30 - 25;
      bool joined[4] = {true, false, false, false};
      int n = 1;
      for (int k = 1; k < 4; ++k) {
        const uint8_t* p = px[k];
        const int dist = std::max({2 * std::abs(p[2] - a[2]), std::abs(p[1] - a[1]), std::abs(p[0] - a[0])});
        if (dist < bar) {
          joined[k] = true;
          ++n;
        }
      }
      if (n == 1) continue;
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < 4; ++k)
          if (joined[k]) sum += px[k][c];
        int q = sum / n;
        if (sum % n > n / 2) ++q;
        const uint8_t v = static_cast<uint8_t>(std::min(q, 255));
        for (int k = 0; k < 4; ++k)
          if (joined[k]) px[k][c] = v;
      }
    }
  }
}

}  // namespace

// The fast averaging against the plain one on photographs, pass after pass
// on alternating grids as the effects run it, from a blending that joins
// little to one that joins nearly everything (Cartoon 1 uses 40); odd sizes
// leave a last row and column outside every block.
TEST(Painting2Blocks, TheFastAveragingGivesThePlainOnesPixels) {
  const struct {
    const char* photo;
    int w, h, blending;
  } cases[] = {{"coffee.png", 161, 97, 0},
               {"coffee.png", 161, 97, 40},
               {"astronaut.png", 120, 121, 40},
               {"chelsea.png", 96, 80, 110},
               {"camera.png", 75, 64, 255}};
  for (const auto& c : cases) {
    TBitmap fast = PhotoCrop(c.photo, 40, 30, c.w, c.h);
    TBitmap plain(fast);
    for (int pass = 0; pass < 12; ++pass) {
      painting2::AverageBlocks(fast, pass % 2, c.blending);
      PlainAverageBlocks(plain, pass % 2, c.blending);
      ASSERT_TRUE(fast.SamePixels(plain)) << c.photo << " blending " << c.blending << " pass " << pass;
    }
  }
}

// One 2 x 2 block; the top-left pixel a = (100, 100, 100) sets the bar
// blending + 300 div 30 - 25 = blending - 15. Distances weigh red twice.
TEST(Painting2Blocks, JoinCloseColoursAndRoundTheirMean) {
  const struct {
    int blending;
    TColor b, c, d;
    TColor a2, b2, c2, d2;
  } cases[] = {
      // Bar 20: b (red 9 away, distance 18) joins, c (green 25) and d do not.
      // Red mean (100 + 109) / 2 = 104.5: an exact half goes down.
      {35, RGB(109, 100, 100), RGB(100, 125, 100), RGB(0, 0, 0), RGB(104, 100, 100), RGB(104, 100, 100),
       RGB(100, 125, 100), RGB(0, 0, 0)},
      // Bar 40: b, c and d join. Red 410 / 4 = 102.5 goes down, green 427 / 4
      // and blue 403 / 4 (remainder 3) go up.
      {55, RGB(109, 100, 100), RGB(100, 125, 100), RGB(101, 102, 103), RGB(102, 107, 101), RGB(102, 107, 101),
       RGB(102, 107, 101), RGB(102, 107, 101)},
      // Bar 0: nothing joins and the block stays.
      {15, RGB(100, 100, 100), RGB(100, 100, 100), RGB(100, 100, 100), RGB(100, 100, 100), RGB(100, 100, 100),
       RGB(100, 100, 100), RGB(100, 100, 100)},
  };
  for (const auto& c : cases) {
    // A 4 x 4 picture has one block per offset: (0, 0) for offset 0.
    TBitmap b = MakeBitmap(4, 4, [&](int x, int y) {
      if (x == 0 && y == 0) return RGB(100, 100, 100);
      if (x == 1 && y == 0) return c.b;
      if (x == 0 && y == 1) return c.c;
      if (x == 1 && y == 1) return c.d;
      return RGB(7, 7, 7);
    });
    painting2::AverageBlocks(b, 0, c.blending);
    EXPECT_EQ(PixelAt(b, 0, 0), c.a2) << c.blending;
    EXPECT_EQ(PixelAt(b, 1, 0), c.b2) << c.blending;
    EXPECT_EQ(PixelAt(b, 0, 1), c.c2) << c.blending;
    EXPECT_EQ(PixelAt(b, 1, 1), c.d2) << c.blending;
    EXPECT_EQ(PixelAt(b, 3, 3), RGB(7, 7, 7));
  }
}

TEST(Painting2Blocks, OffsetShiftsTheGridAndSmallPicturesHaveNoBlocks) {
  TBitmap b = MakeBitmap(5, 5, [](int x, int y) { return RGB(100 + x + y, 100, 100); });
  TBitmap odd(b);
  painting2::AverageBlocks(odd, 1, 100);
  // The block at (1, 1) .. (2, 2): red 102, 103, 103, 104 average to 103.
  for (int y = 1; y <= 2; ++y)
    for (int x = 1; x <= 2; ++x) EXPECT_EQ(GetRValue(PixelAt(odd, x, y)), 103) << x << "," << y;
  EXPECT_EQ(PixelAt(odd, 0, 0), PixelAt(b, 0, 0));

  TBitmap narrow = MakeBitmap(3, 8, [](int x, int y) { return RGB(10 * x, 20 * y, 5); });
  const TBitmap before(narrow);
  painting2::AverageBlocks(narrow, 0, 255);
  EXPECT_TRUE(narrow.SamePixels(before));
}

// The dabs draw four numbers each, so what is left of the generator tells
// how many were drawn.
TEST(RenderPainting2, DabsOnlyForEffectFiveAndBelowFullPrecision) {
  const struct {
    int effect, precision;
    uint64_t draws;
  } cases[] = {
      {5, 255, 0},                // the default: no dabs
      {5, 0, 4 * (2 * 2 * 255)},  // 60 x 60: (60 div 30)^2 * 255 dabs
      {5, 200, 4 * (2 * 2 * 55)},
      {6, 0, 0},  // never for painting 3
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = EffectContext(c.effect, {35, c.precision, 2, 140, 0});
    ctx.result = TBitmap(60, 60);
    TBitmap src = Photo(60, 60), dst;
    RandSeed = 5;
    RenderPainting2(ctx, src, dst, 1, 1);
    EXPECT_EQ(RandSeed, RandSeedAfter(1969, c.draws)) << c.effect << " " << c.precision;
  }
}

TEST(RenderPainting2, ToneAndTextureLeaveRowAndColumnZero) {
  TBitmap first, second;
  for (int shift : {127, 220}) {
    BasicRenderContext ctx = EffectContext(5, {35, 255, 4, shift, 0});
    ctx.paperTexture = true;
    ctx.textureStrengthIndex = 2;
    TBitmap src = Photo(20, 16);
    RenderPainting2(ctx, src, shift == 127 ? first : second, 1, 1);
  }
  ASSERT_FALSE(first.SamePixels(second));
  // Sharpening keeps the border, so row 0 and column 0 are as after the blocks.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(PixelAt(first, x, 0), PixelAt(second, x, 0)) << x;
  for (int y = 0; y < 16; ++y) EXPECT_EQ(PixelAt(first, 0, y), PixelAt(second, 0, y)) << y;
}

TEST(RenderPainting2, ThreeRowsHaveNoBlocksWhateverTheStrength) {
  TBitmap one, many;
  for (int strength : {0, 100}) {
    BasicRenderContext ctx = EffectContext(5, {255, 255, strength, 160, 0});
    TBitmap src = Photo(30, 3);
    RenderPainting2(ctx, src, strength == 0 ? one : many, 1, 1);
  }
  EXPECT_TRUE(one.SamePixels(many));
}

// At full size the event loop runs after the two preparation filters and
// before every averaging pass; a stop there returns at once.
TEST(RenderPainting2, StopReturnsAtTheNextStopPoint) {
  BasicRenderContext full = EffectContext(5, {35, 255, 100, 140, 0});
  TBitmap src = Photo(40, 30), done;
  RenderPainting2(full, src, done, 1, 1);
  const int calls = full.processMessagesCalls;  // 30 saturation rows, 2 filter steps, 101 passes and more

  const struct {
    int stopAtCall;
    bool white;
  } cases[] = {{1, true}, {calls - 100, false}, {calls, false}};
  for (const auto& c : cases) {
    BasicRenderContext ctx = EffectContext(5, {35, 255, 100, 140, 0});
    ctx.onProcessMessages = [&] {
      if (ctx.processMessagesCalls >= c.stopAtCall) ctx.stopRequested = true;
    };
    TBitmap part = Photo(40, 30), dst;
    RenderPainting2(ctx, part, dst, 1, 1);
    EXPECT_EQ(AllWhite(dst), c.white) << c.stopAtCall;
    EXPECT_FALSE(dst.SamePixels(done)) << c.stopAtCall << ": no tone, sharpening or texture after a stop";
    // The saturation change ends its row first, then the next stop point returns.
    EXPECT_EQ(ctx.processMessagesCalls, c.stopAtCall == 1 ? 2 : c.stopAtCall) << c.stopAtCall;
  }
}

// Effect 7: a stop inside a median pass keeps the passes done before it,
// as if the strength had ended there.
TEST(Painting4Chain, StopInAPassKeepsTheEarlierPasses) {
  BasicRenderContext whole = EffectContext(7, {1, 0, 60, 140, 0});
  whole.source = Photo(24, 18);
  RunFullSizeEffect(whole, 7);

  BasicRenderContext stopped = EffectContext(7, {3, 0, 60, 140, 0});
  stopped.source = Photo(24, 18);
  int columns = 0;
  stopped.onProcessMessages = [&] {
    // ChangeSaturation's 18 rows, then the first pass's 24 columns.
    if (++columns == 18 + 24 + 5) stopped.stopRequested = true;
  };
  RunFullSizeEffect(stopped, 7);
  EXPECT_TRUE(stopped.result.SamePixels(whole.result));
}

TEST(PaintingChains, FiveSixAndSevenFillTheResultAtTheSourceSize) {
  for (int effect : {5, 6, 7}) {
    BasicRenderContext ctx;
    ctx.currentEffect = effect;
    ctx.sliderMax[2] = 100;
    int defaults[5] = {35, 255, 30, 140, 0};
    if (effect == 6) defaults[1] = 5;
    if (effect == 7) {
      defaults[0] = 5;
      defaults[1] = 30;
      defaults[2] = 60;
    }
    ctx.LoadSliders(defaults);
    ctx.source = Photo(33, 21);
    ctx.result = TBitmap(4, 4);
    RunFullSizeEffect(ctx, effect);
    EXPECT_EQ(ctx.result.Width(), 33) << effect;
    EXPECT_EQ(ctx.result.Height(), 21) << effect;
    EXPECT_FALSE(AllWhite(ctx.result)) << effect;
    EXPECT_FALSE(ctx.progressShown) << effect << ": the progress display is closed";
  }
}
