// Painting 1 (effect 4), and the full-size chains of the four stroke
// paintings (4, 15, 16, 20).
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "effects/painting/painting.h"
#include "imaging/parallel.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/painting_walk_reference.h"

TEST(Painting, TheUnderpaintingSeedsTheWalk) {
  // With the underpainting the engine sets the generator to 1969 and the
  // walk draws on from there; without it the walk draws from wherever the
  // generator stands, so runs differ.
  const TBitmap src = PhotoCrop("chelsea.png", 150, 80, 40, 30);
  auto run = [&](int edge, uint32_t seed) {
    BasicRenderContext ctx = EffectContext(4, {90, edge, 2, 140, 50});
    TBitmap dst(40, 30);
    RandSeed = seed;
    RenderPainting(ctx, src, dst);
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_FALSE(ctx.busy);
    return dst;
  };
  EXPECT_TRUE(run(110, 1).SamePixels(run(110, 2)));
  EXPECT_FALSE(run(10, 1).SamePixels(run(10, 2)));
}

TEST(Painting, TheWalkGivesThePlainFormsPixelsAndDraws) {
  struct Case {
    const char* photo;
    int blending, strength, width, height;
  };
  // The defaults; strokes that always go on and run into the border; no
  // blending at all; one pass, and several that carry the walker over; a
  // picture wide enough that a pass can go on from the last one 100
  // columns to the left; one that fits a second cache of 1 MB, and one
  // larger than any the walk walks without asking for memory ahead; and
  // widths whose rows in the walk's layout would be a whole number of 4 KiB
  // apart, walked with and without asking ahead.
  const Case cases[] = {
      {"coffee.png", 90, 25, 90, 70},
      {"astronaut.png", 255, 6, 90, 70},
      {"hubble_deep_field.jpg", 0, 3, 90, 70},
      {"chelsea.png", 140, 0, 90, 70},
      {"camera.png", 90, 9, 90, 70},
      {"chelsea.png", 255, 12, 160, 70},
      {"coffee.png", 90, 1, 400, 340},
      {"hubble_deep_field.jpg", 90, 1, 940, 800},
      {"hubble_deep_field.jpg", 90, 1, 1024, 600},
      {"coffee.png", 90, 4, 1024, 40},
  };
  // Both forms of the neighbour search (the wide one where the processor
  // has it), on one thread and on all.
  for (const bool plainSteps : {false, true})
    for (const Case& c : cases)
      for (const int threads : {1, 0}) {
        SCOPED_TRACE(std::string(c.photo) + " at " + std::to_string(threads) + " threads" +
                     (plainSteps ? ", plain steps" : ""));
        SetWorkerThreads(threads);
        painting1::ForcePlainSteps(plainSteps);
        BasicRenderContext ctx = EffectContext(4, {c.blending, 110, c.strength, 140, 50});
        TBitmap fast = PhotoCrop(c.photo, 60, 40, c.width, c.height), slow(fast);
        RandSeed = 1969;
        EXPECT_TRUE(painting1::Walk(ctx, fast));
        const uint32_t fastSeed = RandSeed;
        RandSeed = 1969;
        plain::WalkPainting1(slow, c.blending, c.strength);
        EXPECT_EQ(fastSeed, RandSeed);
        EXPECT_TRUE(fast.SamePixels(slow));
      }
  painting1::ForcePlainSteps(false);
  SetWorkerThreads(0);
}

TEST(Painting, AStopDuringTheWalkEndsItAsThePlainFormDoes) {
  // The event loop runs ahead of each pass and every 100 steps within one;
  // a stop seen there ends the pass one step later. Pictures that take the
  // walk with and without asking memory ahead, a stop in the first pass
  // and in a later one, with both forms of the neighbour search.
  struct Case {
    const char* photo;
    int width, height, pass, call;
  };
  const Case cases[] = {
      {"coffee.png", 90, 70, 0, 3},
      {"hubble_deep_field.jpg", 940, 800, 1, 40},
      {"chelsea.png", 400, 340, 2, 1},
  };
  for (const bool plainSteps : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.photo) + (plainSteps ? ", plain steps" : ""));
      painting1::ForcePlainSteps(plainSteps);
      BasicRenderContext ctx = EffectContext(4, {90, 110, 3, 140, 50});
      // Each pass: one call ahead of it, then one each 100 steps.
      const int64_t steps = static_cast<int64_t>(c.width) * c.height;
      const int64_t perPass = 1 + (steps + 1) / 100;
      int64_t calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls == c.pass * perPass + 1 + c.call) ctx.stopRequested = true;
      };
      TBitmap fast = PhotoCrop(c.photo, 60, 40, c.width, c.height), slow(fast);
      RandSeed = 1969;
      EXPECT_FALSE(painting1::Walk(ctx, fast));
      const uint32_t fastSeed = RandSeed;
      RandSeed = 1969;
      plain::WalkPainting1(slow, 90, 3, c.pass, 100 * c.call);
      EXPECT_EQ(fastSeed, RandSeed);
      EXPECT_TRUE(fast.SamePixels(slow));
    }
  painting1::ForcePlainSteps(false);
}

TEST(Painting, SamePixelsOnOneThreadAndOnAll) {
  // A picture tall enough that the finishing stages split into bands.
  const TBitmap src = LoadPhoto("coffee.png");
  TBitmap result[2];
  for (const int threads : {1, 0}) {
    SetWorkerThreads(threads);
    BasicRenderContext ctx = EffectContext(4, {90, 110, 1, 160, 120});
    result[threads] = TBitmap(src.Width(), src.Height());
    RenderPainting(ctx, src, result[threads]);
  }
  SetWorkerThreads(0);
  EXPECT_TRUE(result[0].SamePixels(result[1]));
}

TEST(Painting, ThePaperRepeatsEvery1023ColumnsAnd767Rows) {
  // A flat picture: no walking stroke paints, no underpainting; what
  // differs from place to place is the paper alone.
  // (Away from the border, where the local contrast sees the edge.)
  const TBitmap src = Uniform(1040, 780, RGB(150, 120, 90));
  BasicRenderContext ctx = EffectContext(4, {90, 0, 0, 140, 255});
  TBitmap dst(1040, 780);
  RenderPainting(ctx, src, dst);
  for (int y = 5; y < 8; ++y)
    for (int x = 5; x < 12; ++x) {
      ASSERT_EQ(PixelAt(dst, x, y), PixelAt(dst, x + 1023, y)) << x << "," << y;
      ASSERT_EQ(PixelAt(dst, x, y), PixelAt(dst, x, y + 767)) << x << "," << y;
    }
  int differ = 0;
  for (int x = 6; x < 40; ++x) differ += PixelAt(dst, x, 5) != PixelAt(dst, 5, 5);
  EXPECT_GT(differ, 0);
}

TEST(Painting, TheWalkShowsInTheResultPaneUnlessThePictureIs200Wide) {
  for (int w : {200, 201}) {
    BasicRenderContext ctx = EffectContext(4, {90, 0, 3, 140, 50});
    ctx.result = Uniform(w, 20, clBlue);
    const TBitmap src = PhotoCrop("coffee.png", 100, 100, w, 20);
    TBitmap dst(w, 20);
    RenderPainting(ctx, src, dst);
    EXPECT_EQ(PixelAt(ctx.result, 5, 5) == clBlue, w == 200) << w;
    EXPECT_GT(ctx.resultRefreshes, 0);
  }
}

TEST(Painting, AnyFailureInsideShowsTheMemoryNotice) {
  BasicRenderContext ctx("/nonexistent/artwork");
  ctx.LoadSliders(EffectByNumber(4).Defaults.data());
  ctx.progressShown = true;
  const TBitmap src = PhotoCrop("coffee.png", 100, 100, 30, 20);
  TBitmap dst(30, 20);
  EXPECT_NO_THROW(RenderPainting(ctx, src, dst));
  ASSERT_EQ(ctx.messages.size(), 1u);
  EXPECT_EQ(ctx.messages[0], NotEnoughMemoryNotice);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_TRUE(ctx.busy);  // not cleared on an error
}

TEST(Painting, PicturesUnder3PixelsSkipTheWalk) {
  for (int w : {1, 2}) {
    BasicRenderContext ctx = EffectContext(4, EffectByNumber(4).Defaults);
    const TBitmap src = Uniform(w, 2, RGB(10, 200, 30));
    TBitmap dst(w, 2);
    RenderPainting(ctx, src, dst);
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_FALSE(ctx.busy);
  }
}

TEST(Painting, AStopDuringTheUnderpaintingEndsTheRunBeforeTheWalk) {
  BasicRenderContext ctx = EffectContext(4, EffectByNumber(4).Defaults);
  // Asked during the edge strokes' first progress point.
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  const TBitmap src = PhotoCrop("astronaut.png", 100, 100, 60, 40);
  TBitmap dst(60, 40);
  RenderPainting(ctx, src, dst);
  EXPECT_TRUE(ctx.busy);
  EXPECT_FALSE(ctx.progressShown);
  // The source copied in, and not one walking step on it.
  EXPECT_TRUE(dst.SamePixels(src));
}

TEST(StrokePaintingChains, LeaveTheSourceAsItWas) {
  struct Case {
    int effect;
    bool customBrush, x2;
  };
  for (const Case c : {Case{4, false, false}, Case{15, false, false}, Case{15, true, true}, Case{16, false, false},
                       Case{20, false, false}, Case{20, true, false}}) {
    SCOPED_TRACE(c.effect);
    BasicRenderContext ctx = EffectContext(c.effect, EffectByNumber(c.effect).Defaults);
    ctx.useCustomBrush = c.customBrush;
    ctx.doubleBrushSize = c.x2;
    ctx.source = PhotoCrop("coffee.png", 250, 150, 64, 48);
    const TBitmap before(ctx.source);
    ctx.result = ctx.source;
    // Twice: a source changed in place would show it the more.
    for (int run = 0; run < 2; ++run) {
      ctx.stopRequested = false;
      RunFullSizeEffect(ctx, c.effect);
    }
    EXPECT_TRUE(ctx.source.SamePixels(before));
    EXPECT_EQ(ctx.result.Width(), 64);
    EXPECT_EQ(ctx.result.Height(), 48);
    EXPECT_FALSE(ctx.result.SamePixels(before));
  }
}

TEST(StrokePaintingChains, Painting7BringsTheMinimumDownToTheMaximumFirst) {
  BasicRenderContext ctx = EffectContext(15, {120, 80, 50, 30, 190});
  ctx.source = PhotoCrop("coffee.png", 250, 150, 40, 30);
  ctx.result = ctx.source;
  RunFullSizeEffect(ctx, 15);
  EXPECT_EQ(ctx.sliders[0], 80);
  // The correction must not stop the run it belongs to: strokes are painted.
  EXPECT_FALSE(ctx.stopRequested);
  int colours = 0;
  const TColor first = PixelAt(ctx.result, 0, 0);
  for (int y = 0; y < ctx.result.Height(); ++y)
    for (int x = 0; x < ctx.result.Width(); ++x) colours += PixelAt(ctx.result, x, y) != first;
  EXPECT_GT(colours, ctx.result.Width() * ctx.result.Height() / 4);
}

TEST(StrokePaintingChains, Painting7KeepsAStopThatCameBeforeIt) {
  BasicRenderContext ctx = EffectContext(15, {120, 80, 50, 30, 190});
  ctx.source = PhotoCrop("coffee.png", 250, 150, 40, 30);
  ctx.result = ctx.source;
  ctx.stopRequested = true;
  RunFullSizeEffect(ctx, 15);
  EXPECT_TRUE(ctx.stopRequested);
}
