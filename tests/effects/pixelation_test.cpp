/*
 * Checks the painter that covers a white canvas with flat squares or dots, each laid down only
 * where a window test on the source and the canvas so far calls for it. Where two runs must agree,
 * RandSeed is set to the same value before each, so both try the same places. PlainDecision spells
 * that window test out and is handed to the renderer in place of its own, as DecideShape is
 * elsewhere. The thread count and forced rounds outlast a test, so the one that sets them puts
 * them back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <set>

#include "effects/painting/pixelation.h"
#include "effects/painting/pixelation_internal.h"
#include "imaging/basic_context.h"
#include "imaging/parallel.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/support/photos.h"

namespace {

// The window test as written: the four figures over the whole window.
ShapeDecision PlainDecision(const ShapeRows& rows, int x, int y, int s, int level) {
  ShapeDecision out;
  // Half rounds down and both ends are included, so s = 10 and s = 11 both give a window of 11 by
  // 11 pixels.
  const int half = s / 2;
  long sum[3] = {0, 0, 0}, dsum[3] = {0, 0, 0}, count = 0;
  for (int yy = y - half; yy <= y + half; ++yy)
    for (int xx = x - half; xx <= x + half; ++xx) {
      // Row 0 and column 0 are left out as well as everything past the picture, so the averages
      // below divide by the pixels really visited.
      if (xx < 1 || yy < 1 || xx >= rows.w || yy >= rows.h) continue;
      for (int c = 0; c < 3; ++c) {
        sum[c] += rows.src[yy][xx * 3 + c];
        dsum[c] += rows.dst[yy][xx * 3 + c];
      }
      ++count;
    }
  // A picture one pixel wide or high has no pixel that counts; returning the default decision here
  // avoids dividing by zero.
  if (count == 0) return out;
  // The means are cut to whole numbers before the detail is measured from them, so a faster form
  // has to round at the same point to give equal verdicts.
  const long m[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
  long detail = 0, err = 0;
  for (int yy = y - half; yy <= y + half; ++yy)
    for (int xx = x - half; xx <= x + half; ++xx) {
      if (xx < 1 || yy < 1 || xx >= rows.w || yy >= rows.h) continue;
      for (int c = 0; c < 3; ++c) {
        detail += std::labs(rows.src[yy][xx * 3 + c] - m[c]);
        err += std::labs(rows.src[yy][xx * 3 + c] - rows.dst[yy][xx * 3 + c]);
      }
    }
  // Both figures add up the three channels per pixel. A flat window has detail 0 and v = 15, so at
  // level 65 the error e must reach 81 before a shape is painted.
  const long v = detail / count + 15, e = err / count;
  out.b = static_cast<int>(m[0]), out.g = static_cast<int>(m[1]), out.r = static_cast<int>(m[2]);
  // The second condition ignores the level: a window whose canvas average is above 250 in all
  // three channels counts as still blank.
  out.paint = level + v < e || (dsum[0] / count > 250 && dsum[1] / count > 250 && dsum[2] / count > 250);
  return out;
}

}  // namespace

TEST(RenderColouredSquares, LowersTheMinimumSizeToTheMaximumAndGoesOn) {
  const TBitmap photo = PhotoCrop("coffee.png", 250, 150, 40, 30);
  // Slot 3, the minimum size, is 200 and slot 4, the maximum, is 100; the run must write the
  // lowered value back to both slider and label.
  BasicRenderContext ctx = EffectContext(10, {65, 100, 55, 200, 100});
  TBitmap src = photo, dst;
  RandSeed = 5;
  RenderColouredSquares(ctx, src, dst);
  EXPECT_EQ(ctx.sliders[3], 100);
  EXPECT_EQ(ctx.valueLabels[3], "100");
  EXPECT_FALSE(ctx.stopRequested);
  // The same drawing as with the sliders set consistently to begin with.
  BasicRenderContext consistent = EffectContext(10, {65, 100, 55, 100, 100});
  TBitmap src2 = photo, expected;
  RandSeed = 5;
  RenderColouredSquares(consistent, src2, expected);
  EXPECT_TRUE(dst.SamePixels(expected));
  // Two blank canvases would also be equal, so this makes sure that something was drawn.
  EXPECT_FALSE(dst.SamePixels(Uniform(40, 30, clWhite)));
}

TEST(RenderColouredSquares, StopShowsTheDrawingInTheResultPaneOnlyForAFullSizeRun) {
  // The stop is already set when the run begins, so the drawing is still white. The colour left in
  // the result pane tells the outcomes apart: white is the drawing, red the old result untouched,
  // near-black the source.
  const struct {
    bool panelVisible, manualBrush, paneGetsDrawing;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    BasicRenderContext ctx = EffectContext(10, {65, 100, 55, 15, 180});
    ctx.panelVisible = c.panelVisible;
    ctx.manualBrushActive = c.manualBrush;
    ctx.stopRequested = true;
    ctx.source = Uniform(12, 12, RGB(1, 2, 3));
    ctx.result = Uniform(12, 12, RGB(200, 0, 0));
    TBitmap dst;
    RenderColouredSquares(ctx, ctx.source, dst);
    const TColor want = c.paneGetsDrawing ? clWhite : (c.manualBrush ? RGB(200, 0, 0) : RGB(1, 2, 3));
    EXPECT_EQ(PixelAt(ctx.result, 5, 5), want) << c.panelVisible << c.manualBrush;
  }
}

TEST(RenderColouredSquares, SlotOneAtZeroThrowsTwoShapesPerSizeAtFullSizeAndFourInThePreview) {
  // Defaults: sizes 39 down to 5, 35 of them; two draws per shape.
  const struct {
    bool busy;
    int draws;
  } cases[] = {{true, 35 * 2 * 2}, {false, 35 * 4 * 2}};
  for (const auto& c : cases) {
    BasicRenderContext ctx = EffectContext(10, {65, 0, 55, 15, 180});
    ctx.busy = c.busy;
    ctx.panelVisible = !c.busy;
    TBitmap src = LoadPhoto("palette_color.png"), dst;
    RandSeed = 77;
    // Replays the expected number of draws to find the seed they lead to. The range given here
    // does not matter, as each call moves the seed on by one step whatever its range.
    for (int i = 0; i < c.draws; ++i) Random(2);
    const uint32_t expected = RandSeed;
    RandSeed = 77;
    RenderColouredSquares(ctx, src, dst);
    EXPECT_EQ(RandSeed, expected) << c.busy;
    EXPECT_FALSE(ctx.busy);
  }
}

TEST(RenderColouredSquares, BlankPlacesArePaintedWhateverTheThreshold) {
  // On the untouched canvas the error is 245 + 235 + 225 = 705, against 255 + 15 = 270 for a flat
  // window at the highest level, and the canvas average is above 250 too. The comparison also
  // takes in row 0 and column 0, which the window test skips.
  BasicRenderContext ctx = EffectContext(10, {255, 100, 50, 15, 180});
  TBitmap src = Uniform(30, 30, RGB(10, 20, 30)), dst;
  RenderColouredSquares(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(src));
}

TEST(RenderColouredSquares, PictureOnePixelAcrossStaysWhite) {
  for (const auto& size : {std::pair{1, 20}, std::pair{20, 1}}) {
    // Level 0 and slot 1 at 255 favour painting as far as they can, so only the empty window keeps
    // the canvas white.
    BasicRenderContext ctx = EffectContext(10, {0, 255, 50, 15, 180});
    TBitmap src = Uniform(size.first, size.second, RGB(10, 20, 30)), dst;
    RenderColouredSquares(ctx, src, dst);
    EXPECT_TRUE(dst.SamePixels(Uniform(size.first, size.second, clWhite)));
  }
}

TEST(RenderColouredCircles, DotsHaveAnOutlineTenLevelsDarker) {
  const TColor fill = RGB(100, 150, 200), outline = RGB(90, 140, 190);
  for (const bool dots : {false, true}) {
    BasicRenderContext ctx = EffectContext(dots ? 11 : 10, {65, 0, 50, 15, 180});
    TBitmap src = Uniform(60, 60, fill), dst;
    if (dots)
      RenderColouredCircles(ctx, src, dst);
    else
      RenderColouredSquares(ctx, src, dst);
    std::set<TColor> colours;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) colours.insert(PixelAt(dst, x, y));
    EXPECT_TRUE(colours.count(fill)) << dots;
    EXPECT_EQ(colours.count(outline), dots ? 1u : 0u);
    // White is allowed because few shapes are thrown with slot 1 at 0; any other colour left over
    // would mean blending or a wrong average.
    colours.erase(fill), colours.erase(outline), colours.erase(clWhite);
    EXPECT_TRUE(colours.empty()) << dots;
  }
}

TEST(RenderColouredShapes, FastWindowTestGivesThePlainFormsPixels) {
  const int params[][5] = {{65, 100, 55, 15, 180}, {0, 255, 100, 0, 255}};
  for (const auto& p : params) {
    TBitmap src = LoadPhoto("chelsea.png"), fast, plain;
    BasicRenderContext a = EffectContext(10, {p[0], p[1], p[2], p[3], p[4]});
    BasicRenderContext b = EffectContext(10, {p[0], p[1], p[2], p[3], p[4]});
    RandSeed = 5;
    RenderColouredShapes(a, src, fast, ShapeKind::Square, "fast");
    RandSeed = 5;
    RenderColouredShapes(b, src, plain, ShapeKind::Square, "plain", PlainDecision);
    RandSeed = 5;
    TBitmap early;
    BasicRenderContext c = EffectContext(10, {p[0], p[1], p[2], p[3], p[4]});
    // DecideShape goes in by the same parameter as PlainDecision, while the first run leaves the
    // choice to the renderer. A mismatch in fast alone therefore points at what the renderer does
    // when no test is supplied.
    RenderColouredShapes(c, src, early, ShapeKind::Square, "early", DecideShape);
    EXPECT_TRUE(early.SamePixels(plain)) << p[0];
    EXPECT_TRUE(fast.SamePixels(plain)) << p[0];
  }
}

// Small crops with many shapes, so that painted boxes often meet each other
// and the tiles' edges; a stop lands in the middle of a size. Each place
// judged as it comes, and judged ahead in rounds, where a verdict kept must
// be one that no shape painted earlier in the round could change; whole
// photographs too, where the rounds grow long.
TEST(RenderColouredShapes, SumsKeptWhilePaintingGiveThePlainLoopsPixelsAndDrawsAtOneAndAllThreads) {
  const struct {
    const char* photo;
    int x0, y0, w, h;
    ShapeKind kind;
    std::array<int, 5> sliders;
    int stopAfter;  // event-loop calls before a stop; 0: none
    int levelAt;    // event-loop calls before slot 0 moves to 0; 0: never
  } cases[] = {
      {"coffee.png", 120, 80, 160, 120, ShapeKind::Square, {65, 255, 55, 0, 60}, 0, 0},
      {"astronaut.png", 200, 40, 150, 130, ShapeKind::Dot, {20, 255, 55, 15, 180}, 0, 0},
      {"chelsea.png", 60, 30, 140, 110, ShapeKind::Dot, {0, 200, 55, 0, 100}, 1500, 0},
      {"camera.png", 100, 100, 130, 150, ShapeKind::Square, {40, 255, 55, 0, 255}, 777, 0},
      // The threshold moved during the run; pictures of several tiles, not
      // a whole number of them across.
      {"coffee.png", 0, 0, 300, 220, ShapeKind::Square, {120, 255, 55, 0, 120}, 0, 4000},
      {"astronaut.png", 100, 60, 260, 200, ShapeKind::Dot, {90, 180, 55, 0, 200}, 0, 2500},
      {"hubble_deep_field.jpg", 0, 0, 1000, 872, ShapeKind::Dot, {65, 100, 55, 15, 180}, 60000, 0},
      {"astronaut.png", 0, 0, 512, 512, ShapeKind::Square, {65, 100, 55, 15, 180}, 0, 30000},
  };
  for (const auto& c : cases)
    for (const auto& [threads, rounds] : {std::pair{1, false}, {1, true}, {0, true}}) {
      // A count of 0 asks for all threads, as in the last of the three combinations.
      SetWorkerThreads(threads);
      ForceRounds(rounds);
      const TBitmap crop = PhotoCrop(c.photo, c.x0, c.y0, c.w, c.h);
      TBitmap out[2];
      uint32_t seed[2];
      BasicRenderContext ctx[2] = {EffectContext(10, c.sliders), EffectContext(10, c.sliders)};
      for (int k = 0; k < 2; ++k) {
        ctx[k].busy = true;
        ctx[k].source = crop;
        // The triggers fire on an exact call count, so both runs meet the stop or the new level at
        // the same point only if they call the event loop equally often, which is checked below.
        ctx[k].onProcessMessages = [&ctx, k, &c] {
          if (c.stopAfter && ctx[k].processMessagesCalls == c.stopAfter) ctx[k].stopRequested = true;
          if (c.levelAt && ctx[k].processMessagesCalls == c.levelAt) ctx[k].sliders[0] = 0;
        };
        RandSeed = 9;
        // Run 0 judges each place through DecideShape and is the reference; run 1 passes null and
        // takes the renderer's own route.
        RenderColouredShapes(ctx[k], crop, out[k], c.kind, "shapes", k ? nullptr : DecideShape);
        seed[k] = RandSeed;
      }
      const std::string what =
          std::string(c.photo) + " threads " + std::to_string(threads) + (rounds ? " in rounds" : "");
      EXPECT_TRUE(out[1].SamePixels(out[0])) << what;
      // Equal seeds show that both runs made the same number of draws, even where the pixels alone
      // would not reveal a difference.
      EXPECT_EQ(seed[1], seed[0]) << what;
      EXPECT_EQ(ctx[1].processMessagesCalls, ctx[0].processMessagesCalls) << what;
      // Also proves that a run with a stop lasted long enough to reach it.
      EXPECT_EQ(ctx[1].stopRequested, c.stopAfter != 0) << what;
      EXPECT_TRUE(ctx[1].result.SamePixels(ctx[0].result)) << what;
    }
  SetWorkerThreads(0);
  ForceRounds(false);
}
