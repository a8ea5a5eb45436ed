// Painting 10 (effect 28).
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "effects/painting/painting10.h"
#include "imaging/parallel.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/painting10_reference.h"

// The preview's worked values: levels 1825 down to 200, 813 even levels,
// one batch a level, 33,214 attempts.
TEST(Painting10, PlannedAttemptsOfThePreview) {
  EXPECT_EQ(painting10::PlannedAttempts(200, 200, 50, 50), 33214);
  // Batches grow with the area: (4000 div 20) * (3000 div 20) div 100 = 300.
  EXPECT_EQ(painting10::PlannedAttempts(4000, 3000, 50, 50), 300 * 33214);
  // Iterations 0: one attempt a batch on each even level from 1800 down.
  EXPECT_EQ(painting10::PlannedAttempts(200, 200, 50, 0), (1800 - 200) / 2 + 1);
}

// A stroke needs its seed one pixel in from every edge and the 3 x 3 square
// around it; narrower or lower pictures stay white.
TEST(RenderPainting10, PicturesUnderThreePixelsStayWhite) {
  const struct { int w, h; } sizes[] = {{1, 1}, {1, 20}, {2, 20}, {20, 1}, {20, 2}, {2, 2}};
  for (const auto& s : sizes) {
    BasicRenderContext ctx = EffectContext(28, {50, 50, 50, 130, 130});
    TBitmap src = MakeBitmap(s.w, s.h, [](int x, int y) { return RGB(30 * x, 10 * y, 90); }), dst;
    RenderPainting10(ctx, src, dst, 50, 50, 50, 130, 130);
    EXPECT_TRUE(dst.SamePixels(Uniform(s.w, s.h, clWhite))) << s.w << "x" << s.h;
    EXPECT_EQ(RandSeed, 69006u) << s.w << "x" << s.h << ": no draws";
  }
}

TEST(RenderPainting10, PaintsTheSourceColours) {
  BasicRenderContext ctx = EffectContext(28, {50, 50, 50, 130, 128});
  TBitmap src = MakeBitmap(48, 40, [](int x, int) { return x < 24 ? RGB(180, 40, 30) : RGB(40, 70, 170); }), dst;
  RenderPainting10(ctx, src, dst, 50, 50, 50, 130, 128);
  // Away from the boundary the strokes carry each half's colour: red
  // stays above blue on the left and below it on the right.
  int left = 0, right = 0;
  for (int y = 5; y < 35; ++y) {
    const TColor l = PixelAt(dst, 8, y), r = PixelAt(dst, 40, y);
    left += GetRValue(l) > GetBValue(l);
    right += GetRValue(r) < GetBValue(r);
  }
  EXPECT_GT(left, 25);
  EXPECT_GT(right, 25);
}

// Stops are tested before each batch of an even level: the run returns
// with the strokes so far, unsharpened, and closes the progress display.
TEST(RenderPainting10, StopReturnsBeforeTheNextBatch) {
  BasicRenderContext ctx = EffectContext(28, {50, 50, 50, 130, 130});
  ctx.onProcessMessages = [&] {
    if (ctx.processMessagesCalls == 500) ctx.stopRequested = true;
  };
  TBitmap src = PhotoCrop("astronaut.png", 150, 100, 60, 50), dst;
  RenderPainting10(ctx, src, dst, 50, 50, 50, 130, 130);
  EXPECT_LE(ctx.processMessagesCalls, 500 + 8) << "at most the rest of one batch";
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_FALSE(dst.SamePixels(Uniform(60, 50, clWhite)));
}

TEST(Painting10Chain, PaintsIntoTheResultAndFinishes) {
  BasicRenderContext ctx = EffectContext(28, {50, 50, 50, 130, 130});
  ctx.source = PhotoCrop("coffee.png", 250, 150, 40, 30);
  ctx.paperTexture = true;
  RunFullSizeEffect(ctx, 28);
  EXPECT_EQ(ctx.result.Width(), 40);
  EXPECT_EQ(ctx.result.Height(), 30);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_TRUE(ctx.source.SamePixels(PhotoCrop("coffee.png", 250, 150, 40, 30))) << "the source stays as it was";
}

// The renderer against the stroke-by-stroke form on parts of every sample
// photograph: defaults, every slider at 0 (levels down to 0, one stroke a
// batch), every slider at its maximum, and small strokes with high alpha
// (the gentle and the tiny-stroke weakenings).
struct Painting10Setting {
  int p[5];
};
class RenderPainting10Plain : public testing::TestWithParam<Painting10Setting> {};

TEST_P(RenderPainting10Plain, SamePixelsAsThePlainForm) {
  const int* p = GetParam().p;
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    const TBitmap part = PhotoCrop(name, photo.Width() / 3, photo.Height() / 4, std::min(photo.Width(), 120),
                                   std::min(photo.Height(), 96));
    BasicRenderContext plainCtx = EffectContext(28, {p[0], p[1], p[2], p[3], p[4]});
    TBitmap plainSrc = part, plainDst;
    plain::RenderPainting10(plainCtx, plainSrc, plainDst, p[0], p[1], p[2], p[3], p[4]);
    const uint32_t plainSeed = RandSeed;
    // Both lane widths: the widest the processor has, and 8.
    for (bool narrow : {false, true}) {
      painting10::ForceNarrowLanes(narrow);
      BasicRenderContext ctx = EffectContext(28, {p[0], p[1], p[2], p[3], p[4]});
      TBitmap src = part, dst;
      RenderPainting10(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
      painting10::ForceNarrowLanes(false);
      EXPECT_EQ(RandSeed, plainSeed) << name << " narrow " << narrow;
      EXPECT_TRUE(dst.SamePixels(plainDst)) << name << " narrow " << narrow;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RenderPainting10Plain,
                         testing::Values(Painting10Setting{{50, 50, 50, 130, 130}}, Painting10Setting{{0, 0, 0, 0, 0}},
                                         Painting10Setting{{255, 255, 100, 255, 255}},
                                         Painting10Setting{{20, 40, 10, 60, 200}}));

// The gate and the tiles are worked out in bands of rows: on a crop tall
// enough for several bands, at one thread and at all, against the plain
// form; and stopped midway, one thread against all.
TEST(RenderPainting10, SetUpInBandsGivesThePlainPixels) {
  const struct Case {
    int p[5];
    int stopAfter;  // event-loop calls before a stop, 0 for none
  } cases[] = {{{50, 4, 50, 130, 130}, 0}, {{20, 2, 150, 200, 90}, 0}, {{50, 4, 50, 130, 130}, 900}};
  const TBitmap part = PhotoCrop("coffee.png", 40, 60, 512, 300);
  for (const Case& c : cases) {
    TBitmap plainDst;
    int oneThreadCalls = 0;
    if (c.stopAfter == 0) {
      BasicRenderContext plainCtx = EffectContext(28, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]});
      TBitmap plainSrc = part;
      plain::RenderPainting10(plainCtx, plainSrc, plainDst, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]);
    }
    for (const int threads : {1, 0}) {
      SetWorkerThreads(threads);
      BasicRenderContext ctx = EffectContext(28, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]});
      ctx.onProcessMessages = [&] {
        if (ctx.processMessagesCalls == c.stopAfter) ctx.stopRequested = true;
      };
      TBitmap src = part, dst;
      RenderPainting10(ctx, src, dst, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]);
      SetWorkerThreads(0);
      SCOPED_TRACE(std::string(threads == 1 ? "one thread" : "all threads") + ", abstraction " +
                   std::to_string(c.p[2]) + (c.stopAfter ? ", stopped" : ""));
      if (c.stopAfter == 0) {
        EXPECT_TRUE(dst.SamePixels(plainDst));
      } else if (threads == 1) {
        EXPECT_FALSE(ctx.progressShown) << "the stop closes the progress display";
        plainDst = dst;
        oneThreadCalls = ctx.processMessagesCalls;
      } else {
        EXPECT_EQ(ctx.processMessagesCalls, oneThreadCalls);
        EXPECT_TRUE(dst.SamePixels(plainDst));
      }
    }
  }
}

// The strokes kept back and laid together, and below level 1500 drawn
// ahead and judged on the other threads, against each attempt worked out
// and laid in turn, on one thread and on all, on crops wide enough that
// several boxes wait at once: the defaults, small brushes with much
// abstraction, and runs stopped midway (the stop takes the strokes kept
// back with it), one of them among the night sky's many small strokes.
// With the panel shown, the small strokes are laid on the other threads
// while the next ones are drawn (with one thread, when the drawing waits
// for them); hidden, while a stretch is drawn ahead.
TEST(RenderPainting10, StrokesKeptBackGiveTheSamePixels) {
  const struct Case {
    const char* photo;
    int p[5];
    int stopAfter;  // event-loop calls before a stop, 0 for none
  } cases[] = {
      {"coffee.png", {50, 50, 50, 130, 130}, 0},
      {"astronaut.png", {20, 40, 150, 200, 90}, 0},
      {"chelsea.png", {50, 50, 50, 130, 130}, 150},
      {"hubble_deep_field.jpg", {50, 100, 0, 255, 255}, 400},
      {"camera.png", {255, 255, 100, 255, 255}, 0},
      {"coffee.png", {50, 50, 50, 130, 130}, 12000},
      {"hubble_deep_field.jpg", {50, 50, 50, 130, 130}, 0},
      {"hubble_deep_field.jpg", {50, 50, 50, 130, 130}, 40000},
  };
  for (const Case& c : cases)
    for (const bool panelShown : {false, true}) {
      TBitmap results[3];
      uint32_t seeds[3];
      int calls[3];
      for (int run = 0; run < 3; ++run) {
        SetWorkerThreads(run == 2 ? 0 : 1);
        painting10::LayEachStrokeAtOnce(run == 0);
        painting10::UseJudgeAhead(run == 0 ? painting10::JudgeAhead::Never : painting10::JudgeAhead::Always);
        BasicRenderContext ctx = EffectContext(28, {c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]});
        ctx.panelVisible = panelShown;
        ctx.onProcessMessages = [&] {
          if (ctx.processMessagesCalls == c.stopAfter) ctx.stopRequested = true;
        };
        TBitmap src = PhotoCrop(c.photo, 20, 10, 360, 240);
        RenderPainting10(ctx, src, results[run], c.p[0], c.p[1], c.p[2], c.p[3], c.p[4]);
        seeds[run] = RandSeed;
        calls[run] = ctx.processMessagesCalls;
      }
      painting10::LayEachStrokeAtOnce(false);
      painting10::UseJudgeAhead(painting10::JudgeAhead::BySize);
      SetWorkerThreads(0);
      for (int run = 1; run < 3; ++run) {
        SCOPED_TRACE(std::string(c.photo) + (run == 1 ? " on one thread" : " on all threads") +
                     (panelShown ? ", panel shown" : ""));
        EXPECT_EQ(seeds[run], seeds[0]);
        EXPECT_EQ(calls[run], calls[0]);
        EXPECT_TRUE(results[run].SamePixels(results[0]));
      }
    }
}
