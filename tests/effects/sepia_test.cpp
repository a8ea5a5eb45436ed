#include "effects/painting/sepia.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/basic_context.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/vignette_plain.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

// Sliders in slot order: strength, blur, paper defects, sepia colouring,
// darken/lighten. The panel shows, so no vignette.
BasicRenderContext Preview(int strength, int blur, int defects, int sepia, int offset) {
  BasicRenderContext ctx;
  ctx.panelVisible = true;
  const int s[5] = {strength, blur, defects, sepia, offset};
  for (int i = 0; i < 5; ++i) ctx.sliders[i] = s[i];
  return ctx;
}

}  // namespace

TEST(ApplyVignette, OnePixelThinPicturesDoNotFail) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{2, 1}, std::pair{2, 2}}) {
    TBitmap b = Uniform(w, h, clWhite);
    ApplyVignette(b);
    // The one ring of a one-pixel picture is white, as ring 0 always is.
    if (w * h == 1) {
      EXPECT_EQ(PixelAt(b, 0, 0), Grey(254));
    }
  }
}

TEST(ApplyVignette, WhiteInsideDropsByOneAndTheCornersDarken) {
  TBitmap b = Uniform(40, 30, clWhite);
  ApplyVignette(b);
  EXPECT_EQ(PixelAt(b, 20, 15), Grey(254));
  EXPECT_LT(GetRValue(PixelAt(b, 0, 0)), 200);
  EXPECT_LT(GetRValue(PixelAt(b, 0, 0)), GetRValue(PixelAt(b, 4, 3)));
}

TEST(RenderSepia, SepiaMatrixOnAUniformPicture) {
  // Softening keeps a uniform picture; (100, 100, 100) through the matrix.
  BasicRenderContext ctx = Preview(255, 0, 0, 255, 127);
  TBitmap src = Uniform(6, 5, Grey(100)), dst;
  RenderSepia(ctx, src, dst);
  ASSERT_EQ(dst.Width(), 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(PixelAt(dst, x, y), RGB(137, 120, 93)) << x << "," << y;
}

TEST(RenderSepia, ToneRules) {
  struct Case {
    const char* what;
    int strength, defects, sepia, offset, grain;
    TColor source, expected;
  };
  const Case cases[] = {
      {"no strength, full colour, no offset: the softened source", 0, 0, 255, 127, 190, RGB(10, 90, 200),
       RGB(10, 90, 200)},
      {"no sepia colouring: the grey plus the offset", 255, 0, 0, 150, 190, RGB(10, 90, 200), Grey(100 + 23)},
      {"grain at 190 changes nothing", 0, 100, 0, 127, 190, Grey(100), Grey(100)},
      {"darker grain lightens: 40 x (190 - 140) div 50", 0, 40, 0, 127, 140, Grey(100), Grey(140)},
      {"lighter grain darkens: 100 x (190 - 240) div 50", 0, 100, 0, 127, 240, Grey(50), Grey(0)},
  };
  for (const Case& c : cases) {
    BasicRenderContext ctx = Preview(c.strength, 0, c.defects, c.sepia, c.offset);
    ctx.Artworks().Get(Artwork::PaperGrain) = Uniform(5, 4, Grey(c.grain));
    TBitmap src = Uniform(4, 4, c.source), dst;
    RenderSepia(ctx, src, dst);
    EXPECT_EQ(PixelAt(dst, 1, 2), c.expected) << c.what;
  }
}

TEST(RenderSepia, SofteningWeighsTheCentreAndReadsWhatItChanged) {
  // Blur 0: one pass, centre weight 255. The middle pixel is the only inner
  // one; the top edge then reads its new value among five neighbours.
  BasicRenderContext ctx = Preview(0, 0, 0, 255, 127);
  TBitmap src = MakeBitmap(3, 3, [](int x, int y) { return Grey(x == 1 && y == 0 ? 0 : 255); }), dst;
  RenderSepia(ctx, src, dst);
  EXPECT_EQ(PixelAt(src, 1, 1), Grey((7 * 255 + 255 * 255) / 263));  // 254
  EXPECT_EQ(PixelAt(src, 1, 0), Grey((4 * 255 + 254) / 260));        // 4
  EXPECT_EQ(PixelAt(src, 0, 0), Grey(255));                          // corners stay
  EXPECT_EQ(ctx.processMessagesCalls, 1 + 3);                        // one pass, three columns
}

TEST(RenderSepia, BlurSetsThePassCount) {
  BasicRenderContext ctx = Preview(0, 255, 0, 255, 127);
  TBitmap src = Uniform(5, 2, Grey(40)), dst;
  RenderSepia(ctx, src, dst);
  EXPECT_EQ(ctx.processMessagesCalls, 26 + 5);
  EXPECT_EQ(PixelAt(dst, 2, 1), Grey(40));
}

TEST(RenderSepia, ThinPicturesSoftenWithTheNeighboursTheyHave) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{2, 2}}) {
    BasicRenderContext ctx = Preview(0, 0, 0, 255, 127);
    TBitmap src = MakeBitmap(w, h, [](int x, int y) { return Grey((x + y) % 2 * 200); }), dst;
    RenderSepia(ctx, src, dst);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

TEST(RenderSepia, FullSizeRunVignettesAndReportsProgress) {
  BasicRenderContext ctx;
  ctx.busy = false;
  const int s[5] = {0, 0, 0, 255, 127};
  for (int i = 0; i < 5; ++i) ctx.sliders[i] = s[i];
  TBitmap src = Uniform(40, 30, clWhite), dst;
  RenderSepia(ctx, src, dst);
  EXPECT_FALSE(ctx.busy);  // set at the start, cleared at the end
  ASSERT_FALSE(ctx.progress.empty());
  EXPECT_EQ(ctx.progress.front().step, BasicRenderContext::ProgressStep::Open);
  EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
  EXPECT_LT(GetRValue(PixelAt(dst, 0, 0)), GetRValue(PixelAt(dst, 20, 15)));

  BasicRenderContext preview = Preview(0, 0, 0, 255, 127);
  TBitmap src2 = Uniform(40, 30, clWhite), dst2;
  RenderSepia(preview, src2, dst2);
  EXPECT_TRUE(preview.progress.empty());
  EXPECT_EQ(PixelAt(dst2, 0, 0), Grey(255));
}

TEST(RenderSepia, GivesTheSamePixelsOnOneThreadAndOnMany) {
  // Taller than a band of a 64-column block, so the rows are really split;
  // a slider moved while the event loop runs mid-picture, as the user may.
  // One thread softens pass after pass, many overlap the passes.
  const TBitmap photo = LoadPhoto("chelsea.png");
  TBitmap tall(photo.Width(), 2400);
  for (int y = 0; y < tall.Height(); ++y)
    std::copy_n(photo.ScanLine(y % photo.Height()), photo.RowBytes(), tall.ScanLine(y));
  auto run = [&](int threads, int blur) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext ctx;
    const int s[5] = {200, blur, 50, 220, 140};
    for (int i = 0; i < 5; ++i) ctx.sliders[i] = s[i];
    ctx.onProcessMessages = [&] {
      if (ctx.processMessagesCalls == 200) ctx.sliders[3] = 90;
    };
    TBitmap src = tall, dst;
    RenderSepia(ctx, src, dst);
    return dst;
  };
  // Fewer softening passes than threads, and more.
  for (const int blur : {30, 255}) {
    const TBitmap one = run(1, blur);
    EXPECT_TRUE(run(TestThreadCounts().back(), blur).SamePixels(one)) << blur;
  }
}

// The rings are drawn band by band on all threads, each band only the rings
// that reach it; the vignette must be the one drawn ring after ring on a
// single mask, whatever the picture's shape: strips one and two pixels thin
// either way (a band of a tall one meets a few dozen of its rings), odd and
// even sides, a picture of one pixel.
TEST(ApplyVignette, RingsDrawnInBandsGiveTheSingleMasksPixels) {
  const TBitmap photo = LoadPhoto("coffee.png");
  const struct {
    int w, h;
  } shapes[] = {{photo.Width(), photo.Height()},
                {photo.Width(), 37},
                {23, photo.Height()},
                {3, 2},
                {2, 3000},
                {1, 2999},
                {15000, 2},
                {9001, 1},
                {301, 2001},
                {1, 1},
                {2, 1},
                {1, 2}};
  for (const auto& s : shapes) {
    const TBitmap part = PhotoCrop(photo, 0, 0, s.w, s.h);
    TBitmap expected = part;
    plain::Vignette(expected);
    for (const int threads : TestThreadCounts()) {
      WorkerThreadsScope scope(threads);
      TBitmap b = part;
      ApplyVignette(b);
      EXPECT_TRUE(b.SamePixels(expected)) << s.w << " x " << s.h << ", " << threads << " threads";
    }
  }
}
