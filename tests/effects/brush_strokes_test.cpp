// The brush-stamp engine: the fast form against the plain one on real
// photographs, the worked rules on small fixtures, stops.
#include <gtest/gtest.h>

#include "effects/painting/brush_strokes.h"
#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "tests/effects/reference/brush_strokes_reference.h"
#include "tests/effects/effect_fixtures.h"

namespace {

struct EngineCase {
  const char* photo;
  int size, count, range, pass;
  int slot1, slot2;
  bool customBrush;
};

}  // namespace

TEST(PaintBrushStrokes, SamePixelsAsThePlainForm) {
  const EngineCase cases[] = {
      {"coffee.png", 28, 199, 104, 1, 25, 70, false},    // painting 8, first layer
      {"coffee.png", 14, 199, 96, 2, 25, 70, false},     // painting 8, second layer
      {"chelsea.png", 10, 100, 100, 2, 110, 25, false},  // painting 1
      {"astronaut.png", 15, 40, 130, 1, 0, 100, true},   // odd size, custom brush
      {"camera.png", 40, 0, 161, 1, 255, 0, false},      // count 0, long cooldowns
  };
  BasicRenderContext fast, plainCtx;
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.photo);
    const TBitmap src = PhotoCrop(c.photo, 40, 30, 110, 80);
    for (BasicRenderContext* ctx : {&fast, &plainCtx}) {
      ctx->sliders[1] = c.slot1;
      ctx->sliders[2] = c.slot2;
      ctx->useCustomBrush = c.customBrush;
      ctx->currentEffect = 20;
    }
    TBitmap got = PhotoCrop(c.photo, 0, 0, 110, 80), want = got;
    PaintBrushStrokes(fast, src, got, c.size, c.count, c.range, c.pass);
    const uint32_t fastSeed = RandSeed;
    plain::PaintBrushStrokes(plainCtx, src, want, c.size, c.count, c.range, c.pass);
    EXPECT_EQ(fastSeed, RandSeed);
    EXPECT_TRUE(got.SamePixels(want));
  }
}

TEST(PaintBrushStrokes, AnOddSizeIsTheNextEvenOne) {
  const TBitmap src = PhotoCrop("chelsea.png", 100, 60, 90, 70);
  BasicRenderContext ctx;
  ctx.sliders[2] = 50;
  TBitmap odd(src), even(src);
  PaintBrushStrokes(ctx, src, odd, 15, 30, 110, 1);
  PaintBrushStrokes(ctx, src, even, 16, 30, 110, 1);
  EXPECT_TRUE(odd.SamePixels(even));
  EXPECT_FALSE(odd.SamePixels(src));
}

TEST(PaintBrushStrokes, AnEvenSourceUnderRange98PaintsNothing) {
  // Contrast 0 everywhere: a pixel is tried only when Random(range) >= 97.
  // Every pixel still draws its two numbers.
  const TBitmap src = MakeBitmap(30, 20, [](int, int) { return RGB(90, 120, 30); });
  BasicRenderContext ctx;
  TBitmap dst = MakeBitmap(30, 20, [](int x, int y) { return RGB(x * 8, y * 12, 200); });
  const TBitmap before(dst);
  PaintBrushStrokes(ctx, src, dst, 10, 100, 97, 2);
  EXPECT_TRUE(dst.SamePixels(before));
  uint32_t expected = 1969;
  for (int i = 0; i < 2 * 30 * 20; ++i) expected = expected * 134775813u + 1u;
  EXPECT_EQ(RandSeed, expected);
}

TEST(PaintBrushStrokes, LeavesTheWorkingBrushInThePicture) {
  BasicRenderContext ctx;
  const TBitmap src = PhotoCrop("coffee.png", 0, 0, 20, 20);
  TBitmap dst(src);
  PaintBrushStrokes(ctx, src, dst, 10, 10, 100, 1);
  TBitmap cell(250, 250);
  ExtractTile(ctx.Picture(Artwork::BrushTips), cell, 250, 250, 1, 2);
  EXPECT_TRUE(ctx.Picture(Artwork::BrushImage).SamePixels(cell));
  ctx.useCustomBrush = true;
  PaintBrushStrokes(ctx, src, dst, 10, 10, 100, 2);
  EXPECT_TRUE(ctx.Picture(Artwork::BrushImage).SamePixels(ctx.Picture(Artwork::CustomBrush)));
}

TEST(PaintBrushStrokes, StopOnEntryChangesNothing) {
  BasicRenderContext ctx;
  ctx.stopRequested = true;
  const TBitmap src = PhotoCrop("coffee.png", 0, 0, 40, 30);
  TBitmap dst(src);
  RandSeed = 5;
  PaintBrushStrokes(ctx, src, dst, 10, 100, 100, 1);
  EXPECT_EQ(RandSeed, 5u);
  EXPECT_TRUE(dst.SamePixels(src));
  EXPECT_EQ(ctx.processMessagesCalls, 0);
}

TEST(PaintBrushStrokes, AStopInEitherPhaseReturnsAtTheNextTest) {
  const TBitmap src = PhotoCrop("astronaut.png", 100, 100, 160, 120);
  // The event loop runs once after the contrast map, once in each of the
  // eight turns of the tip, then every 15 rows (8 times for 120 rows) and
  // after each row of blocks: call 12 comes at row 30 of the first phase,
  // call 19 after the second row of blocks.
  for (int stopAt : {12, 19}) {
    SCOPED_TRACE(stopAt);
    BasicRenderContext ctx;
    ctx.currentEffect = 20;
    int callsAfterStop = 0;
    ctx.onProcessMessages = [&] {
      if (ctx.stopRequested) ++callsAfterStop;
      if (ctx.processMessagesCalls == stopAt) ctx.stopRequested = true;
    };
    TBitmap dst(src);
    PaintBrushStrokes(ctx, src, dst, 16, 50, 110, 1);
    EXPECT_EQ(callsAfterStop, 0);
    const bool secondPhase = stopAt == 19;
    // Only the second phase closes the progress display on its way out.
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.back().step == BasicRenderContext::ProgressStep::Close, secondPhase);
  }
}

TEST(PaintBrushStrokes, RefusesArgumentsOutsideItsTables) {
  BasicRenderContext ctx;
  TBitmap a(8, 8), b(8, 8), c(9, 8);
  EXPECT_THROW(PaintBrushStrokes(ctx, a, b, 257, 10, 100, 1), ERangeError);
  EXPECT_THROW(PaintBrushStrokes(ctx, a, b, 0, 10, 100, 1), ERangeError);
  EXPECT_THROW(PaintBrushStrokes(ctx, a, b, 10, 2501, 100, 1), ERangeError);
  EXPECT_THROW(PaintBrushStrokes(ctx, a, b, 10, 10, 100, 3), ERangeError);
  EXPECT_THROW(PaintBrushStrokes(ctx, a, c, 10, 10, 100, 1), ERangeError);
  try {
    PaintBrushStrokes(ctx, a, b, 300, 10, 100, 1);
  } catch (const ERangeError& e) {
    EXPECT_NE(std::string(e.what()).find("PaintBrushStrokes"), std::string::npos);
  }
}
