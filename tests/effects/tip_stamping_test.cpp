// The tip stamping of painting 7 and the oil pastel: the fast form against
// the plain one on real photographs, the levels of the worked examples, the
// search for a place on a picture that offers none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/painting/pencil_strokes.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/tip_stamping.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/tip_stamping_reference.h"
#include "tests/support/threads.h"

namespace {

std::vector<StampLevel> Levels(const StampingRules& rules, int minSize) {
  std::vector<StampLevel> levels;
  for (StampLevel l = FirstStampLevel(rules); minSize + 5 <= l.Size; l = NextStampLevel(rules, l)) levels.push_back(l);
  return levels;
}

}  // namespace

// The fast form's runs: each trial in turn, 32 bytes at a time where the
// processor can and 16 at a time, and trials judged ahead on one thread and
// on all, their places searched in lanes where the processor can and one
// draw after another.
struct FastRun {
  tip_stamping::JudgeAhead judge;
  int threads;
  tip_stamping::Chunks chunks = tip_stamping::Chunks::Widest;
  tip_stamping::PlaceSearch search = tip_stamping::PlaceSearch::Lanes;
};
std::vector<FastRun> FastRuns() {
  std::vector<FastRun> runs = {{tip_stamping::JudgeAhead::BySize, 1},
                               {tip_stamping::JudgeAhead::BySize, 1, tip_stamping::Chunks::Narrow}};
  for (int threads : TestThreadCounts()) {
    runs.push_back({tip_stamping::JudgeAhead::Always, threads});
    runs.push_back(
        {tip_stamping::JudgeAhead::Always, threads, tip_stamping::Chunks::Widest, tip_stamping::PlaceSearch::OneByOne});
  }
  return runs;
}

class JudgeAheadScope {
 public:
  explicit JudgeAheadScope(const FastRun& run) {
    tip_stamping::UseJudgeAhead(run.judge);
    tip_stamping::UseChunks(run.chunks);
    tip_stamping::UsePlaceSearch(run.search);
  }
  ~JudgeAheadScope() {
    tip_stamping::UseJudgeAhead(tip_stamping::JudgeAhead::BySize);
    tip_stamping::UseChunks(tip_stamping::Chunks::Widest);
    tip_stamping::UsePlaceSearch(tip_stamping::PlaceSearch::Lanes);
  }
};

std::string Described(const FastRun& run) {
  std::string text = run.judge == tip_stamping::JudgeAhead::Always ? "judged ahead" : "in turn";
  text += " on " + std::to_string(run.threads) + " threads";
  if (run.chunks == tip_stamping::Chunks::Narrow) text += ", 16 bytes at a time";
  if (run.search == tip_stamping::PlaceSearch::OneByOne) text += ", places one draw after another";
  return text;
}

TEST(TipStamping, SamePixelsAndDrawsAsThePlainForm) {
  struct Case {
    const char* photo;
    StampTips tips;
    int minSize, maxSize, strokes, precision;
    bool opening, customBrush, x2;
    uint32_t seed;
  };
  const Case cases[] = {
      {"coffee.png", StampTips::BrushStrip, 10, 200, 50, 190, true, false, false, 1969},
      {"astronaut.png", StampTips::BrushStrip, 8, 60, 30, 255, true, true, false, 1969},
      {"chelsea.png", StampTips::BrushStrip, 20, 150, 40, 190, false, false, true, 1969},  // frame band
      {"hubble_deep_field.jpg", StampTips::BrushStrip, 5, 30, 20, 0, true, false, false, 1969},
      {"coffee.png", StampTips::PencilPicture, 0, 200, 20, 200, false, false, false, 77},
      {"camera.png", StampTips::PencilPicture, 6, 40, 40, 120, false, false, false, 12345},
  };
  // The artwork loads once for all cases.
  BasicRenderContext fast, plainCtx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const TBitmap src = PhotoCrop(c.photo, 30, 20, 100, 70);
    StampingRules rules;
    for (BasicRenderContext* ctx : {&fast, &plainCtx}) {
      ctx->useCustomBrush = c.customBrush;
      ctx->doubleBrushSize = c.x2;
      ctx->sliders[0] = c.minSize;
      ctx->sliders[1] = c.maxSize;
      ctx->sliders[2] = c.strokes;
      ctx->sliders[4] = c.precision;
    }
    if (c.tips == StampTips::BrushStrip)
      rules = random_strokes::Rules(fast, 100, 70, c.minSize, c.maxSize, c.strokes, c.precision, c.opening);
    else
      rules = pencil_strokes::Rules(fast, 100, 70);
    TBitmap want(100, 70);
    want.Fill(c.tips == StampTips::BrushStrip ? 0xFBFFFF : 0xF0FFFF);
    const TBitmap paper = want;
    RandSeed = c.seed;
    EXPECT_EQ(plain::RunTipStamping(plainCtx, src, want, rules), StampingEnd::Finished);
    const uint32_t plainSeed = RandSeed;
    for (const FastRun& run : FastRuns()) {
      SCOPED_TRACE(Described(run));
      WorkerThreadsScope threads(run.threads);
      JudgeAheadScope judge(run);
      TBitmap got = paper;
      RandSeed = c.seed;
      EXPECT_EQ(RunTipStamping(fast, src, got, rules), StampingEnd::Finished);
      EXPECT_EQ(RandSeed, plainSeed);
      EXPECT_TRUE(got.SamePixels(want));
      EXPECT_TRUE(fast.Picture(Artwork::BrushImage).SamePixels(plainCtx.Picture(Artwork::BrushImage)));
    }
  }
}

TEST(TipStamping, AStopLeavesThePaintingAsTrialsInTurnLeaveIt) {
  // Stopped at a pass of the event loop, with stamps judged ahead and laid,
  // or with the large tips' squares that the picture's edges cut taken 32
  // bytes at a time: the same picture as trials in turn 16 bytes at a time.
  struct Case {
    int effect;
    const char* photo;
    int stopAt;  // the pass of the event loop that sees the stop
    TColor paper;
  };
  const Case cases[] = {
      {16, "astronaut.png", 3, 0xF0FFFF},  // at the third tip change
      {15, "coffee.png", 12, 0xFBFFFF},    // well into the levels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const TBitmap src = PhotoCrop(c.photo, 150, 150, 120, 90);
    TBitmap want;
    std::vector<FastRun> runs = FastRuns();
    // The 16-byte form first: the others are held to it.
    std::rotate(runs.begin(), runs.begin() + 1, runs.begin() + 2);
    for (const FastRun& run : runs) {
      SCOPED_TRACE(Described(run));
      WorkerThreadsScope threads(run.threads);
      JudgeAheadScope judge(run);
      BasicRenderContext ctx = EffectContext(c.effect, EffectByNumber(c.effect).Defaults);
      ctx.onProcessMessages = [&] {
        if (ctx.processMessagesCalls == c.stopAt) ctx.stopRequested = true;
      };
      const StampingRules rules = c.effect == 16 ? pencil_strokes::Rules(ctx, 120, 90)
                                                 : random_strokes::Rules(ctx, 120, 90, 10, 200, 50, 190, true);
      TBitmap got = Uniform(120, 90, c.paper);
      RandSeed = 7;
      EXPECT_EQ(RunTipStamping(ctx, src, got, rules), StampingEnd::Stopped);
      if (want.Empty())
        want = got;
      else
        EXPECT_TRUE(got.SamePixels(want));
    }
    EXPECT_FALSE(want.SamePixels(Uniform(120, 90, c.paper)));
  }
}

TEST(RandomStrokes, WorkedValuesOfThePreview) {
  BasicRenderContext ctx;
  const StampingRules r = random_strokes::Rules(ctx, 200, 200, 10, 200, 50, 190, true);
  EXPECT_EQ(r.StartSize, 206);
  EXPECT_EQ(r.Threshold, 6);
  EXPECT_EQ(r.Factor, 894);
  EXPECT_EQ(r.Budget, 2000000);
  const int sizes[] = {206, 185, 166, 149, 134, 120, 108, 97, 87, 78, 70, 63,
                       56,  50,  45,  40,  36,  32,  28,  25, 22, 19, 17, 15};
  const int64_t quotas[] = {47,  58,  72,  90,   111,  138,  171,  212,  264,  328,  408,  503,
                            637, 800, 987, 1250, 1543, 1953, 2551, 3200, 4132, 5540, 6920, 8888};
  const std::vector<StampLevel> levels = Levels(r, 10);
  ASSERT_EQ(levels.size(), 24u);
  for (size_t i = 0; i < levels.size(); ++i) {
    EXPECT_EQ(levels[i].Size, sizes[i]) << i;
    EXPECT_EQ(levels[i].Quota, quotas[i]) << i;
  }
  // The attempt at the next size, 13, is the last.
  EXPECT_EQ(NextStampLevel(r, levels.back()).Size, 13);
}

TEST(RandomStrokes, DerivedValuesAtTheEdges) {
  BasicRenderContext ctx;
  // The minimum above the maximum becomes the maximum.
  StampingRules r = random_strokes::Rules(ctx, 200, 200, 120, 80, 50, 190, true);
  EXPECT_EQ(r.MinSize, 80);
  EXPECT_EQ(r.StartSize - r.MinSize, 6);
  ctx.doubleBrushSize = true;
  r = random_strokes::Rules(ctx, 200, 200, 120, 80, 50, 190, true);
  EXPECT_EQ(r.StartSize - r.MinSize, 80 * 194 / 100 + 5 - 80);
  r = random_strokes::Rules(ctx, 200, 200, 0, 255, 50, 190, true);
  EXPECT_EQ(r.StartSize, 499);
  // Precision 255 and 0.
  r = random_strokes::Rules(ctx, 200, 200, 10, 200, 50, 255, true);
  EXPECT_EQ(r.Threshold, 0);
  EXPECT_EQ(r.Factor, 1024);
  r = random_strokes::Rules(ctx, 200, 200, 10, 200, 50, 0, true);
  EXPECT_EQ(r.Threshold, 25);
  EXPECT_EQ(r.Factor, 514);
  // No strokes: no budget, one attempt a level.
  r = random_strokes::Rules(ctx, 200, 200, 10, 200, 0, 190, true);
  EXPECT_EQ(r.Budget, 0);
  EXPECT_EQ(FirstStampLevel(r).Quota, 0);
  // The cap comes before "MAX"; the budget comes from dst's size as passed.
  r = random_strokes::Rules(ctx, 8000, 6000, 0, 50, 100, 190, true);
  EXPECT_EQ(r.Budget, 700000000);
  ctx.maxMarked[2] = true;
  r = random_strokes::Rules(ctx, 8000, 6000, 0, 50, 100, 190, true);
  EXPECT_EQ(r.Budget, 2100000000);
  r = random_strokes::Rules(ctx, 20, 10, 0, 50, 100, 190, true);
  EXPECT_EQ(r.Budget, 100 * 100 * 4 * 3);
}

TEST(PencilStrokes, WorkedValuesOfThePreview) {
  BasicRenderContext ctx = EffectContext(16, EffectByNumber(16).Defaults);
  const StampingRules r = pencil_strokes::Rules(ctx, 200, 200);
  EXPECT_FALSE(ctx.stopRequested);  // slot 0 stays where it is
  EXPECT_EQ(r.StartSize, 206);
  EXPECT_EQ(r.Threshold, 5);
  EXPECT_EQ(r.Factor, 940);
  EXPECT_EQ(r.Budget, 266666);
  const std::vector<StampLevel> levels = Levels(r, 0);
  ASSERT_EQ(levels.size(), 31u);
  EXPECT_EQ(levels.front().Size, 206);
  EXPECT_EQ(levels.front().Quota, 6);
  EXPECT_EQ(levels[1].Quota, 7);
  EXPECT_EQ(levels[2].Quota, 9);
  EXPECT_EQ(levels[29].Size, 6);
  EXPECT_EQ(levels[29].Quota, 7407);
  EXPECT_EQ(levels[30].Size, 5);
  EXPECT_EQ(levels[30].Quota, 10666);
  EXPECT_EQ(NextStampLevel(r, levels.back()).Size, 4);
  // Precision 255 and 0.
  ctx.sliders[4] = 255;
  EXPECT_EQ(pencil_strokes::Rules(ctx, 200, 200).Factor, 1022);
  ctx.sliders[4] = 0;
  EXPECT_EQ(pencil_strokes::Rules(ctx, 200, 200).Threshold, 25);
  EXPECT_EQ(pencil_strokes::Rules(ctx, 200, 200).Factor, 640);
  // The cap.
  ctx.sliders[0] = 0;
  ctx.sliders[1] = 50;
  ctx.sliders[2] = 100;
  EXPECT_EQ(pencil_strokes::Rules(ctx, 15000, 15000).Budget, 5000000000);
}

TEST(PencilStrokes, SlotZeroAtOrAboveSlotOneIsMovedDownAndTheRunGoesOn) {
  const int equal[5] = {90, 90, 20, 100, 200};
  BasicRenderContext same = EffectContext(16, equal);
  const StampingRules r = pencil_strokes::Rules(same, 200, 200);
  EXPECT_FALSE(same.stopRequested);  // set to the value it has: no change
  EXPECT_EQ(r.StartSize - r.MinSize, 6);

  const int above[5] = {150, 90, 20, 100, 200};
  BasicRenderContext ctx = EffectContext(16, above);
  TBitmap src = PhotoCrop("coffee.png", 100, 100, 40, 30), dst;
  TBitmap srcCopy = src, expected;
  RandSeed = 5;  // the oil pastel draws from the running generator
  RenderPencilStrokes(ctx, src, dst);
  EXPECT_EQ(ctx.sliders[0], 90);
  EXPECT_FALSE(ctx.stopRequested);
  // As if the user had set the minimum down to the maximum first.
  BasicRenderContext consistent = EffectContext(16, equal);
  RandSeed = 5;
  RenderPencilStrokes(consistent, srcCopy, expected);
  EXPECT_TRUE(dst.SamePixels(expected));
  EXPECT_FALSE(dst.SamePixels(Uniform(40, 30, 0xF0FFFF)));
}

TEST(TipStamping, APictureWithoutAPlaceEndsTheRun) {
  // White on the $FBFFFF canvas: no red differs by the threshold anywhere.
  // The search gives up, letting the event loop run on its way, and the
  // painting is finished as it stands.
  BasicRenderContext ctx = EffectContext(15, EffectByNumber(15).Defaults);
  TBitmap src = Uniform(50, 40, clWhite), dst(50, 40);
  RenderRandomStrokes(ctx, src, dst, 10, 200, 50, 30, 190);
  EXPECT_FALSE(ctx.busy);
  EXPECT_TRUE(dst.SamePixels(Uniform(50, 40, 0xFBFFFF)));
  EXPECT_GE(ctx.processMessagesCalls, tip_stamping::SearchLimit(50, 40) / 65536);

  // A stop asked for during the search is honoured there.
  BasicRenderContext stop = EffectContext(16, EffectByNumber(16).Defaults);
  int searching = 0;
  stop.onProcessMessages = [&] {
    if (++searching == 3) stop.stopRequested = true;
  };
  TBitmap white = Uniform(50, 40, clWhite), out;
  RenderPencilStrokes(stop, white, out);
  EXPECT_TRUE(stop.stopRequested);
  EXPECT_FALSE(stop.busy);
  EXPECT_LT(stop.processMessagesCalls, 20);
}

TEST(RandomStrokes, FrameBandsWhileFinalizing) {
  // The frame's path: no opening phase, the frame colour as the canvas, no
  // edge strokes, no progress; with edge intensity 0 the closing pass
  // changes nothing.
  BasicRenderContext ctx;
  ctx.currentEffect = 3;
  ctx.finalizing = true;
  ctx.frameFillColour = RGB(20, 40, 160);
  TBitmap band = PhotoCrop("chelsea.png", 0, 0, 120, 30), out;
  RenderRandomStrokes(ctx, band, out, 30, 150, 40, 0, 190);
  EXPECT_TRUE(ctx.progress.empty());
  EXPECT_EQ(PixelAt(out, 119, 29), RGB(20, 40, 160));  // the last column and row keep the canvas or paint
  int canvas = 0, painted = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x) (PixelAt(out, x, y) == RGB(20, 40, 160) ? canvas : painted)++;
  EXPECT_GT(painted, 0);
  EXPECT_GT(canvas, 0);

  // The panel visible while finalizing: nothing at all.
  BasicRenderContext preview;
  preview.finalizing = true;
  preview.panelVisible = true;
  TBitmap src = PhotoCrop("chelsea.png", 0, 0, 40, 30), dst = Uniform(7, 5, clRed);
  RenderRandomStrokes(preview, src, dst, 10, 200, 50, 30, 190);
  EXPECT_TRUE(dst.SamePixels(Uniform(7, 5, clRed)));
}

TEST(RandomStrokes, AStopLeavesThePaintingWithoutItsLastPass) {
  BasicRenderContext ctx = EffectContext(15, EffectByNumber(15).Defaults);
  int calls = 0, afterStop = 0;
  ctx.onProcessMessages = [&] {
    if (ctx.stopRequested) ++afterStop;
    if (++calls == 40) ctx.stopRequested = true;
  };
  TBitmap src = PhotoCrop("astronaut.png", 150, 150, 120, 90), dst;
  RenderRandomStrokes(ctx, src, dst, 10, 200, 50, 30, 190);
  EXPECT_LE(afterStop, 2);  // the turn of a tip and the tip change itself may let it run
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_TRUE(ctx.busy);  // left to the caller
}

TEST(TipStamping, TipsTurnedBy40DegreesBeyond501Rows) {
  // A tip of 400 or 360 pixels turned by exactly 40 degrees fills a patch
  // of its bounding box, beyond 501 rows: from these seeds the generator
  // gives such a turn at one of the two levels, each of one attempt. The
  // tiny picture keeps the trials cheap.
  const TBitmap src = PhotoCrop("coffee.png", 200, 100, 40, 30);
  BasicRenderContext fast, plainCtx;
  StampingRules rules = random_strokes::Rules(fast, 40, 30, 10, 200, 50, 190, false);
  rules.StartSize = 445;
  rules.MinSize = 350;
  rules.Budget = 0;
  for (uint32_t seed : {84u, 301u, 353u}) {
    TBitmap got = Uniform(40, 30, 0xFBFFFF), want = got;
    RandSeed = seed;
    EXPECT_EQ(RunTipStamping(fast, src, got, rules), StampingEnd::Finished);
    const uint32_t fastSeed = RandSeed;
    RandSeed = seed;
    plain::RunTipStamping(plainCtx, src, want, rules);
    EXPECT_EQ(fastSeed, RandSeed);
    EXPECT_TRUE(got.SamePixels(want));
  }
}

TEST(RandomStrokes, LargeTipsWithX2) {
  BasicRenderContext ctx = EffectContext(15, EffectByNumber(15).Defaults);
  ctx.doubleBrushSize = true;
  TBitmap src = PhotoCrop("coffee.png", 0, 0, 120, 80), dst;
  RenderRandomStrokes(ctx, src, dst, 250, 255, 100, 30, 190);
  EXPECT_FALSE(ctx.busy);
  EXPECT_EQ(dst.Width(), 120);
}
