#include "effects/painting/edge_strokes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "imaging/angle_table.h"
#include "imaging/basic_context.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "platform/core/errors.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/edge_strokes_reference.h"
#include "tests/support/photos.h"

namespace {

// Black with one white pixel at (cx, cy): its four side neighbours get the
// only strokeable gradients (|g| = 510 div 4 = 127 along one axis, m = 63);
// the diagonal neighbours have |gx| = |gy| and get none.
TBitmap SpotFixture(int w, int h, int cx, int cy) {
  return MakeBitmap(w, h, [=](int x, int y) { return x == cx && y == cy ? clWhite : clBlack; });
}

int Grey(const TBitmap& b, int x, int y) { return GetRValue(PixelAt(b, x, y)); }

bool AllWhite(const TBitmap& b) { return b.SamePixels(Uniform(b.Width(), b.Height(), clWhite)); }

}  // namespace

// m = 63, Length 50, Tone 150: steps 0..15 of darkness 31 - s. The side
// neighbours (gx != 0, gy = 0) stroke vertically with dy = s - 1 (the angle
// 1.5707 lies just below a right angle), the upper and lower ones (gx = 0)
// horizontally with dx = -s.
TEST(DrawEdgeStrokes, StrokeShapesAlongEdges) {
  BasicRenderContext ctx;
  const TBitmap src = SpotFixture(41, 41, 20, 20);
  TBitmap dst;
  DrawEdgeStrokes(ctx, src, dst, 1, 150, 50);
  ASSERT_EQ(dst.Width(), 41);
  ASSERT_EQ(dst.Height(), 41);
  // The stroke's own pixel: twice 31 at step 0 and twice 30 at step 1.
  EXPECT_EQ(Grey(dst, 19, 20), 255 - 62 - 60);
  EXPECT_EQ(Grey(dst, 21, 20), 255 - 62 - 60);
  // Vertical strokes: row 20 + k is step k + 1, darkness 30 - k.
  for (int k = 2; k <= 14; ++k) {
    EXPECT_EQ(Grey(dst, 19, 20 + k), 255 - (30 - k)) << k;
    EXPECT_EQ(Grey(dst, 21, 20 - k), 255 - (30 - k)) << k;
  }
  EXPECT_EQ(Grey(dst, 19, 35), 255);  // step 16 is past the last
  // Horizontal strokes: the pixel itself only at step 0, then column 20 + s.
  EXPECT_EQ(Grey(dst, 20, 19), 255 - 62);
  for (int s = 2; s <= 15; ++s) {
    EXPECT_EQ(Grey(dst, 20 + s, 21), 255 - (31 - s)) << s;
    EXPECT_EQ(Grey(dst, 20 - s, 19), 255 - (31 - s)) << s;
  }
  EXPECT_EQ(Grey(dst, 36, 21), 255);
  // The diagonal neighbours stroke nothing: off the four lines all is white.
  EXPECT_EQ(PixelAt(dst, 24, 24), clWhite);
  EXPECT_EQ(PixelAt(dst, 16, 24), clWhite);
}

// The centre pixel (20, 19)'s darkness at step 0 for the parameters: twice
// the stroke's first darkness ((m div 2) x Length div 50 - (150 - Tone) div 4).
TEST(DrawEdgeStrokes, DarknessFollowsLengthAndTone) {
  const struct {
    int length, tone, darkened;
  } cases[] = {
      {50, 150, 2 * 31}, {20, 180, 2 * 19},  // (31 x 20) div 50 = 12, + 7
      {0, 160, 2 * 2},   {0, 154, 2 * 1},    // Length 0: step 0 alone, -(150 - Tone) div 4
      {0, 153, 0},       {0, 100, 0},        // ... which is not positive at Tone 153 and below
      {100, 0, 2 * 25},                      // 62 - 37
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    TBitmap dst;
    DrawEdgeStrokes(ctx, SpotFixture(41, 41, 20, 20), dst, 1, c.tone, c.length);
    EXPECT_EQ(Grey(dst, 20, 19), 255 - c.darkened) << "length " << c.length << " tone " << c.tone;
  }
}

TEST(DrawEdgeStrokes, NoStrokesGiveWhiteAtTheSourceSize) {
  const struct {
    const char* what;
    TBitmap src;
    int threshold;
  } cases[] = {
      {"uniform", MakeBitmap(12, 9, [](int, int) { return RGB(90, 40, 200); }), 0},
      {"threshold above 255", SpotFixture(12, 9, 5, 4), 256},
      {"two columns", SpotFixture(2, 9, 0, 4), 0},
      {"two rows", SpotFixture(9, 2, 4, 0), 0},
      {"diagonal step", MakeBitmap(12, 12, [](int x, int y) { return x > y ? clWhite : clBlack; }), 0},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    TBitmap dst(3, 3);
    DrawEdgeStrokes(ctx, c.src, dst, c.threshold, 200, 50);
    EXPECT_EQ(dst.Width(), c.src.Width()) << c.what;
    EXPECT_EQ(dst.Height(), c.src.Height()) << c.what;
    EXPECT_TRUE(AllWhite(dst)) << c.what;
  }
}

// Strokes reach row and column 0 but never the last row or column.
TEST(DrawEdgeStrokes, LastRowAndColumnStayWhite) {
  BasicRenderContext ctx;
  TBitmap dst;
  DrawEdgeStrokes(ctx, SpotFixture(9, 9, 6, 6), dst, 1, 150, 50);
  EXPECT_LT(Grey(dst, 0, 5), 255);  // horizontal stroke of (6, 5)
  EXPECT_LT(Grey(dst, 5, 0), 255);  // vertical stroke of (5, 6)
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(PixelAt(dst, 8, i), clWhite) << i;
    EXPECT_EQ(PixelAt(dst, i, 8), clWhite) << i;
  }
  EXPECT_LT(Grey(dst, 7, 7), 255);  // the strokes do run that far
}

TEST(DrawEdgeStrokes, FinishesWithThePanelOptions) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  BasicRenderContext plain;
  TBitmap strokes;
  DrawEdgeStrokes(plain, photo, strokes, 4, 180, 20);

  BasicRenderContext soft;
  soft.softenEdges = true;
  TBitmap finished;
  DrawEdgeStrokes(soft, photo, finished, 4, 180, 20);
  TBitmap expected;
  ApplyFinishOptions(soft, strokes, expected);
  EXPECT_TRUE(finished.SamePixels(expected));
}

TEST(DrawEdgeStrokes, OnePictureAsSourceAndDestination) {
  const TBitmap photo = LoadPhoto("coffee.png");
  BasicRenderContext ctx;
  TBitmap separate;
  DrawEdgeStrokes(ctx, photo, separate, 15, 190, 25);
  TBitmap same(photo);
  DrawEdgeStrokes(ctx, same, same, 15, 190, 25);
  EXPECT_TRUE(same.SamePixels(separate));
}

// A full-size run pumps every 20 rows and stops there without finishing; it
// reports pass 1 of 2 of its caller's display and never closes it. The preview neither
// reports nor pumps. All edges of the fixture lie in its top 14 rows.
TEST(DrawEdgeStrokes, ProgressAndStop) {
  const TBitmap src =
      MakeBitmap(30, 100, [](int x, int y) { return y < 13 && (x / 3 + y / 5) % 2 ? clWhite : clBlack; });
  BasicRenderContext full;
  TBitmap whole;
  DrawEdgeStrokes(full, src, whole, 4, 180, 20);
  EXPECT_EQ(full.processMessagesCalls, 4);  // rows 20, 40, 60, 80
  EXPECT_EQ(full.resultRefreshes, 4);
  ASSERT_FALSE(full.progress.empty());
  for (const auto& e : full.progress) EXPECT_EQ(e.step, BasicRenderContext::ProgressStep::Report);
  EXPECT_EQ(full.lastPercent, 49);  // (98 x 100 div 100) x 101 div 99 div 2

  BasicRenderContext stopped;
  stopped.onProcessMessages = [&] { stopped.stopRequested = true; };
  stopped.softenEdges = true;
  TBitmap partial;
  DrawEdgeStrokes(stopped, src, partial, 4, 180, 20);
  EXPECT_EQ(stopped.processMessagesCalls, 1);
  EXPECT_TRUE(partial.SamePixels(whole));  // every stroke, but not softened

  BasicRenderContext preview;
  preview.panelVisible = true;
  preview.onProcessMessages = [&] { preview.stopRequested = true; };
  TBitmap previewed;
  DrawEdgeStrokes(preview, src, previewed, 4, 180, 20);
  EXPECT_EQ(preview.processMessagesCalls, 0);
  EXPECT_TRUE(preview.progress.empty());
  EXPECT_TRUE(previewed.SamePixels(whole));
}

TEST(DrawEdgeStrokes, RefusesPicturesItCannotHold) {
  BasicRenderContext ctx;
  TBitmap dst;
  EXPECT_THROW(DrawEdgeStrokes(ctx, TBitmap(4, 4, pf32bit), dst, 4, 180, 20), EInvalidGraphic);
}

// The stroke offsets' floor against the library's, on every step of strokes
// at the table's angles and on values a hair off an integer.
TEST(DrawEdgeStrokes, OffsetFloorIsExact) {
  FillAngleTable();
  for (int gx = -255; gx <= 255; gx += 7)
    for (int gy = -255; gy <= 255; gy += 5) {
      const long double a = AngleTable(gx, gy);
      const long double c = std::cos(a), s = std::sin(a);
      for (int step = 0; step <= 130; ++step) {
        ASSERT_EQ(edge_strokes::FloorToInt(c * step), static_cast<int>(std::floor(c * step))) << gx << "," << gy;
        ASSERT_EQ(edge_strokes::FloorToInt(s * step), static_cast<int>(std::floor(s * step))) << gx << "," << gy;
      }
    }
  for (const long double v :
       {3.0L, -3.0L, 0.0L, -0.0L, std::nextafter(3.0L, 0.0L), std::nextafter(3.0L, 4.0L), std::nextafter(-3.0L, 0.0L),
        std::nextafter(-3.0L, -4.0L), 0.5L, -0.5L, 1e-19L, -1e-19L}) {
    EXPECT_EQ(edge_strokes::FloorToInt(v), static_cast<int>(std::floor(v))) << static_cast<double>(v);
  }
}

// Bands of rows on all threads, each laying every stroke that reaches it,
// against the one-thread loop: on photographs tall enough for several bands,
// with short and long strokes, and stopped at the first, a middle and the
// last turn of the event loop.
TEST(DrawEdgeStrokes, ThePlainFormsPixelsOnOneThreadAndOnAll) {
  struct Case {
    const char* photo;
    int threshold, tone, length, stopAtCall;
  } cases[] = {
      {"coffee.png", 4, 180, 20, 0},     {"coffee.png", 15, 185, 20, 0}, {"hubble_deep_field.jpg", 4, 180, 50, 0},
      {"chelsea.png", 4, 180, 20, 1},    {"chelsea.png", 4, 180, 20, 7}, {"astronaut.png", 1, 150, 50, 25},
      {"astronaut.png", 1, 150, 50, 10},
  };
  for (const Case& c : cases) {
    const TBitmap src = LoadPhoto(c.photo);
    auto stopAt = [&](BasicRenderContext& ctx) {
      if (c.stopAtCall > 0)
        ctx.onProcessMessages = [&ctx, &c] { ctx.stopRequested = ctx.processMessagesCalls >= c.stopAtCall; };
    };
    BasicRenderContext plainCtx;
    stopAt(plainCtx);
    TBitmap expected;
    plain::DrawEdgeStrokes(plainCtx, src, expected, c.threshold, c.tone, c.length);
    for (const int threads : {1, 0}) {
      SetWorkerThreads(threads);
      BasicRenderContext ctx;
      stopAt(ctx);
      TBitmap got;
      DrawEdgeStrokes(ctx, src, got, c.threshold, c.tone, c.length);
      EXPECT_TRUE(got.SamePixels(expected)) << c.photo << " threads " << threads << " stop " << c.stopAtCall;
      EXPECT_EQ(ctx.processMessagesCalls, plainCtx.processMessagesCalls) << c.photo;
      EXPECT_EQ(ctx.lastPercent, plainCtx.lastPercent) << c.photo;
    }
  }
  SetWorkerThreads(0);
}
