// Painting 9 (effect 27).
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "effects/painting/painting9.h"
#include "imaging/paper_textures.h"
#include "imaging/parallel.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/painting9_reference.h"

// The blend skips the draws whose pixels it cannot change, and finds the
// canvas pixels of the blob's colour outside the polygon through its tile
// filter: the pixels and the generator's state must be those of the
// straightforward form.
TEST(RenderPainting9, SameAsThePlainFormOnPhotographs) {
  const struct {
    int params[5];
  } settings[] = {
      {{1, 170, 90, 127, 10}},
      {{1, 255, 0, 255, 255}},  // longest rays, coarsest seeds
      {{1, 0, 100, 0, 0}},
  };
  for (const std::string& name : SamplePhotoNames()) {
    for (const auto& s : settings) {
      const int* p = s.params;
      BasicRenderContext fast = EffectContext(27, {p[0], p[1], p[2], p[3], p[4]});
      BasicRenderContext plainCtx = EffectContext(27, {p[0], p[1], p[2], p[3], p[4]});
      const TBitmap src = PhotoCrop(name, 60, 40, 90, 70);
      TBitmap a(90, 70), b(90, 70);
      RenderPainting9(fast, src, a, p[0], p[1], p[2], p[3], p[4]);
      const uint32_t seed = RandSeed;
      plain::RenderPainting9(plainCtx, src, b, p[0], p[1], p[2], p[3], p[4]);
      EXPECT_EQ(seed, RandSeed) << name << " " << p[1];
      EXPECT_TRUE(a.SamePixels(b)) << name << " " << p[1];
    }
  }
}

// Flat areas of a white seed colour: the rays run to the picture's edges,
// and the white canvas around the polygon takes the paper relief.
TEST(RenderPainting9, SameAsThePlainFormOnFlatAreas) {
  const TBitmap pictures[] = {
      MakeBitmap(70, 50,
                 [](int x, int y) { return x < 35 ? clWhite : (y < 20 ? RGB(200, 30, 30) : RGB(20, 90, 200)); }),
      Uniform(64, 48, RGB(120, 130, 140)),
      MakeBitmap(1, 30, [](int, int y) { return RGB(8 * y, 100, 50); }),
      MakeBitmap(30, 1, [](int x, int) { return RGB(8 * x, 100, 50); }),
      Uniform(1, 1, RGB(5, 5, 5)),
  };
  for (const TBitmap& src : pictures) {
    BasicRenderContext fast = EffectContext(27, {2, 200, 90, 127, 10});
    BasicRenderContext plainCtx = EffectContext(27, {2, 200, 90, 127, 10});
    TBitmap a(src.Width(), src.Height()), b(src.Width(), src.Height());
    RenderPainting9(fast, src, a, 2, 200, 90, 127, 10);
    const uint32_t seed = RandSeed;
    plain::RenderPainting9(plainCtx, src, b, 2, 200, 90, 127, 10);
    EXPECT_EQ(seed, RandSeed) << src.Width() << "x" << src.Height();
    EXPECT_TRUE(a.SamePixels(b)) << src.Width() << "x" << src.Height();
  }
}

// Later blobs are worked out while earlier ones are drawn on the mask and
// blended on other threads, and a seed or ray that reads a queued blob's
// box waits for it; a blob across the dark sky of the deep field reaches
// far past its seed and is blended in bands of tile columns on all
// threads, once the blobs before it are done. On photographs with four and
// five blobs an iteration, on one thread and on all, shown on the panel's
// preview or stopped midway, the pixels and the generator must be the
// plain form's.
TEST(RenderPainting9, SameAsThePlainFormWithBlendsAlongside) {
  const TBitmap coffee = PhotoCrop("coffee.png", 100, 50, 400, 300);
  const TBitmap sky = PhotoCrop("hubble_deep_field.jpg", 0, 0, 480, 360);
  const struct {
    const TBitmap* src;
    int params[5];
    bool panel;
    int stopAtCall;  // the event loop's pump after which the stop comes, 0 for none
    int blobsDone;
  } cases[] = {
      {&coffee, {2, 170, 90, 127, 10}, true, 0, -1},
      {&coffee, {2, 255, 0, 0, 255}, false, 0, -1},
      // A pump after the edge map, then one after each blob of iterations 0, 25, 50.
      {&coffee, {2, 170, 90, 0, 10}, false, 1 + 4 + 4 + 3, 50 * 4 + 3},
      {&sky, {1, 170, 90, 127, 10}, false, 0, -1},
      {&sky, {1, 255, 60, 127, 10}, true, 0, -1},
      // After the fifth blob of iteration 25.
      {&sky, {1, 170, 90, 0, 10}, false, 1 + 5 + 5, 25 * 5 + 5},
  };
  for (const auto& c : cases) {
    const int* p = c.params;
    const TBitmap& src = *c.src;
    BasicRenderContext plainCtx = EffectContext(27, {p[0], p[1], p[2], p[3], p[4]});
    TBitmap expected(src.Width(), src.Height());
    plain::RenderPainting9(plainCtx, src, expected, p[0], p[1], p[2], p[3], p[4], c.blobsDone);
    const uint32_t expectedSeed = RandSeed;
    for (const int threads : {1, 0}) {
      SetWorkerThreads(threads);
      BasicRenderContext ctx = EffectContext(27, {p[0], p[1], p[2], p[3], p[4]});
      ctx.panelVisible = c.panel;
      ctx.result = src;
      EnsurePaperTextures(ctx);
      const int start = ctx.processMessagesCalls;
      ctx.onProcessMessages = [&] {
        if (c.stopAtCall > 0 && ctx.processMessagesCalls == start + c.stopAtCall) ctx.stopRequested = true;
      };
      TBitmap dst(src.Width(), src.Height());
      RenderPainting9(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
      const std::string what = std::to_string(src.Width()) + " wide, " + std::to_string(threads) + " threads, brush " +
                               std::to_string(p[1]) + ", stop " + std::to_string(c.stopAtCall);
      EXPECT_TRUE(dst.SamePixels(expected)) << what;
      EXPECT_EQ(RandSeed, expectedSeed) << what;
      EXPECT_EQ(ctx.stopRequested, c.stopAtCall > 0);
    }
  }
  SetWorkerThreads(0);
}

// The lightening and the edge pass go in bands: a whole photograph, tall
// enough to split, on one thread and on all, after two iterations of blobs.
TEST(RenderPainting9, FinishSameOnOneThreadAndOnAll) {
  const TBitmap src = LoadPhoto("chelsea.png");
  BasicRenderContext plainCtx = EffectContext(27, {2, 170, 90, 160, 60});
  TBitmap expected(src.Width(), src.Height());
  plain::RenderPainting9(plainCtx, src, expected, 2, 170, 90, 160, 60);
  for (const int threads : {1, 0}) {
    SetWorkerThreads(threads);
    BasicRenderContext ctx = EffectContext(27, {2, 170, 90, 160, 60});
    TBitmap dst(src.Width(), src.Height());
    RenderPainting9(ctx, src, dst, 2, 170, 90, 160, 60);
    EXPECT_TRUE(dst.SamePixels(expected)) << threads << " threads";
  }
  SetWorkerThreads(0);
}

// The stop is tested after every blob: the blobs so far stay, without the
// lightening and the edge pass, and the progress display closes.
TEST(RenderPainting9, StopAfterABlob) {
  BasicRenderContext ctx = EffectContext(27, {7, 170, 90, 0, 255});
  const TBitmap src = PhotoCrop("chelsea.png", 100, 50, 80, 60);
  TBitmap dst(80, 60);
  EnsurePaperTextures(ctx);
  const int start = ctx.processMessagesCalls;
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  RenderPainting9(ctx, src, dst, 7, 170, 90, 0, 255);
  EXPECT_FALSE(ctx.progressShown);
  // Iteration 0 lets the event loop run after its first blob; with
  // lightness 255 a finished picture would be far lighter.
  int light = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) light += PixelAt(dst, x, y) == clWhite;
  EXPECT_GT(light, 80 * 60 / 2) << "one blob on white";
  EXPECT_EQ(ctx.processMessagesCalls - start, 2) << "after the edge map and after the first blob";
}

// Every 50 iterations a full-size run shows the canvas on the result pane
// (after the first time only what the blobs since have changed).
TEST(RenderPainting9, ResultPaneShowsTheCanvas) {
  BasicRenderContext ctx = EffectContext(27, {1, 170, 90, 0, 10});
  EnsurePaperTextures(ctx);
  const TBitmap src = PhotoCrop("astronaut.png", 100, 50, 80, 60);
  ctx.result = src;
  TBitmap dst(80, 60);
  // The loop runs once after the edge map and after each of the two blobs
  // of iterations 0, 25 and 50; stop after the first blob of iteration 50.
  const int start = ctx.processMessagesCalls;
  ctx.onProcessMessages = [&] {
    if (ctx.processMessagesCalls == start + 6) ctx.stopRequested = true;
  };
  RenderPainting9(ctx, src, dst, 1, 170, 90, 0, 10);
  EXPECT_TRUE(ctx.result.SamePixels(dst));
  EXPECT_FALSE(dst.SamePixels(Uniform(80, 60, clWhite)));
}

TEST(RenderPainting9, NoIterationsOnlyCloseTheProgress) {
  BasicRenderContext ctx = EffectContext(27, {0, 170, 90, 0, 10});
  ctx.progressShown = true;
  const TBitmap src = PhotoCrop("camera.png", 100, 50, 40, 30);
  TBitmap dst(40, 30);
  RenderPainting9(ctx, src, dst, 0, 170, 90, 0, 10);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_EQ(ctx.currentEffect, 27);
}

TEST(RenderPainting9, SizesMustAgree) {
  BasicRenderContext ctx = EffectContext(27, {7, 170, 90, 127, 10});
  const TBitmap src(10, 8);
  TBitmap dst(8, 10);
  EXPECT_THROW(RenderPainting9(ctx, src, dst, 7, 170, 90, 127, 10), EInvalidGraphic);
}

TEST(Painting9Chain, RendersAndFinishes) {
  BasicRenderContext ctx = EffectContext(27, {1, 170, 90, 127, 10});
  ctx.source = PhotoCrop("coffee.png", 250, 150, 50, 40);
  ctx.softenEdges = true;
  RunFullSizeEffect(ctx, 27);
  EXPECT_EQ(ctx.result.Width(), 50);
  EXPECT_EQ(ctx.result.Height(), 40);
  EXPECT_FALSE(ctx.progressShown);
}
