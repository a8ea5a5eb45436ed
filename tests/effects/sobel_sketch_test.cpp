#include "effects/sketch/sobel_sketch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/sobel_sketch_plain.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

using Renderer = void (*)(RenderContext&, const TBitmap&, TBitmap&);

void Defaults(BasicRenderContext& ctx, int effect) { ctx.LoadSliders(EffectByNumber(effect).Defaults.data()); }

// The generator's state after `draws` draws from `seed`.
uint32_t After(uint32_t seed, int64_t draws) {
  for (int64_t i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

int Grey(const TBitmap& b, int x, int y) { return GetRValue(PixelAt(b, x, y)); }

bool AllWhite(const TBitmap& b) { return b.SamePixels(Uniform(b.Width(), b.Height(), clWhite)); }

}  // namespace

// White paper stays white: no edges, and 382 - D - 2 x 255 is negative, so
// no hatching; yet every interior pixel draws its hatching angle.
TEST(SobelSketch, WhiteSourceStaysWhiteAndDrawsOncePerPixel) {
  BasicRenderContext ctx;
  Defaults(ctx, 1);
  RandSeed = 77;
  TBitmap dst;
  RenderSobelSketch(ctx, Uniform(9, 7, clWhite), dst);
  EXPECT_TRUE(AllWhite(dst));
  EXPECT_EQ(RandSeed, After(77, 7 * 5));
}

// A flat mid-grey with D = 255: k = 382 - 255 - 256 < 0, no stroke, but the
// draw is still made.
TEST(SobelSketch, LightHatchingSettingStillDraws) {
  BasicRenderContext ctx;
  const int params[5] = {7, 127, 30, 255, 0};
  ctx.LoadSliders(params);
  RandSeed = 5;
  TBitmap dst;
  RenderSobelSketch(ctx, Uniform(10, 6, RGB(128, 128, 128)), dst);
  EXPECT_TRUE(AllWhite(dst));
  EXPECT_EQ(RandSeed, After(5, 8 * 4));
}

// A black 3 x 3 picture hatches its one interior pixel: k = 382 - 127 = 255,
// steps 0..7 of darkness 21 - s, at the whole-radian angle Random(3). Only
// points in columns and rows 0..1 can be darkened.
TEST(SobelSketch, HatchingStrokeAtWholeRadians) {
  const struct {
    int angle;
    int centre, left, corner;
  } cases[] = {
      // b = 0: dx = s, dy = 0.
      {0, 255 - 42, 255 - 20, 255},
      // b = 1 (cos 0.54, sin 0.84): step 1 lands on the pixel again, step 2 on (0, 0).
      {1, 255 - 42 - 40, 255, 255 - 19},
      // b = 2 (cos -0.42, sin 0.91): step 1 reaches (0, 1), step 2 (0, 2) is in the last row.
      {2, 255 - 42, 255 - 20, 255},
  };
  for (const auto& c : cases) {
    uint32_t seed = 1;
    while (true) {
      RandSeed = seed;
      if (Random(3) == c.angle) break;
      ++seed;
    }
    BasicRenderContext ctx;
    Defaults(ctx, 1);
    RandSeed = seed;
    TBitmap dst;
    RenderSobelSketch(ctx, Uniform(3, 3, clBlack), dst);
    EXPECT_EQ(Grey(dst, 1, 1), c.centre) << "angle " << c.angle;
    EXPECT_EQ(Grey(dst, 0, 1), c.left) << "angle " << c.angle;
    EXPECT_EQ(Grey(dst, 0, 0), c.corner) << "angle " << c.angle;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PixelAt(dst, 2, i), clWhite);
      EXPECT_EQ(PixelAt(dst, i, 2), clWhite);
    }
  }
}

// White with a mid-grey centre pixel, D = 255 (no hatching anywhere): its
// four side neighbours are edges (m = 31). With K = 0 an edge stroke is its
// step 0 alone, of darkness -(150 - I) div 4, laid twice.
TEST(SobelSketch, ZeroStrokeLengthLeavesTheEdgePixelOnly) {
  const struct { int intensity, darkened; } cases[] = {{160, 4}, {154, 2}, {153, 0}, {0, 0}, {255, 2 * 26}};
  const TBitmap src = MakeBitmap(9, 9, [](int x, int y) { return x == 4 && y == 4 ? RGB(128, 128, 128) : clWhite; });
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    const int params[5] = {7, c.intensity, 0, 255, 0};
    ctx.LoadSliders(params);
    TBitmap dst;
    RenderSobelSketch(ctx, src, dst);
    for (const auto& [x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}})
      EXPECT_EQ(Grey(dst, x, y), 255 - c.darkened) << "I " << c.intensity << " at " << x << "," << y;
    EXPECT_EQ(PixelAt(dst, 4, 4), clWhite);
    EXPECT_EQ(PixelAt(dst, 3, 3), clWhite);
  }
}

// Effect 1's darkness (K x m) div 100 against effect 2's ((m div 2) x K)
// div 50 and its 130 in place of 150, on the same edge: the centre pixel's
// upper neighbour (m = 31), K = 100, I = 150, at its step 0.
TEST(SobelSketch, TheTwoSketchesWeighEdgesDifferently) {
  const TBitmap src = MakeBitmap(9, 9, [](int x, int y) { return x == 4 && y == 4 ? RGB(128, 128, 128) : clWhite; });
  const int params[5] = {7, 150, 100, 255, 255};
  BasicRenderContext grey;
  grey.LoadSliders(params);
  TBitmap g;
  RenderSobelSketch(grey, src, g);
  // Steps 0..14, d = 31 - s; step 0 twice and step 1 (dx = -1) elsewhere.
  EXPECT_EQ(Grey(g, 4, 3), 255 - 62);
  BasicRenderContext colour;
  colour.LoadSliders(params);
  TBitmap c;
  RenderColourSobel(colour, src, c);
  // d = 30 - s + 5 at step 0, then multiplied onto white (C = 255):
  // ((P x 255) div 256) x 255 div 256.
  const int p = 255 - 70;
  EXPECT_EQ(Grey(c, 4, 3), (((p * 255) / 256) * 255) / 256);
}

// The colour stage on a white drawing: C = 255 multiplies the drawing onto
// the source, C = 0 leaves white paper at 254; the border keeps the drawing.
TEST(ColourSobel, ColourStageOnBlankPaper) {
  const struct {
    int colour;
    TColor source;
    int interior;
  } cases[] = {
      {255, RGB(100, 100, 100), 98},
      {255, clWhite, 253},
      {0, RGB(100, 100, 100), 254},
      {0, clWhite, 254},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    const int params[5] = {10, 200, 20, 255, c.colour};
    ctx.LoadSliders(params);
    TBitmap dst;
    RenderColourSobel(ctx, Uniform(6, 5, c.source), dst);
    EXPECT_EQ(PixelAt(dst, 2, 2), RGB(c.interior, c.interior, c.interior)) << c.colour;
    EXPECT_EQ(PixelAt(dst, 0, 2), clWhite);
    EXPECT_EQ(PixelAt(dst, 5, 4), clWhite);
  }
}

// Pixels that strokes have already taken to black draw nothing more.
TEST(ColourSobel, SkipsPixelsAlreadyBlack) {
  BasicRenderContext grey, colour;
  Defaults(grey, 1);
  Defaults(colour, 2);
  const TBitmap black = Uniform(40, 30, clBlack);
  TBitmap a, b;
  RandSeed = 3;
  RenderSobelSketch(grey, black, a);
  EXPECT_EQ(RandSeed, After(3, 38 * 28));
  RandSeed = 3;
  RenderColourSobel(colour, black, b);
  uint32_t seed = 3;
  int draws = 0;
  while (seed != RandSeed && draws < 38 * 28) {
    seed = After(seed, 1);
    ++draws;
  }
  EXPECT_EQ(seed, RandSeed);
  EXPECT_LT(draws, 38 * 28);
}

// A full-size run keeps the display open until the drawing is finished:
// every pump inside the run sees it shown, and it closes once, at the end.
TEST(SobelSketch, ProgressClosesOnlyAtTheEnd) {
  for (Renderer render : {&RenderSobelSketch, &RenderColourSobel}) {
    BasicRenderContext ctx;
    Defaults(ctx, render == &RenderSobelSketch ? 1 : 2);
    int pumpsWhileClosed = 0;
    ctx.onProcessMessages = [&] { pumpsWhileClosed += !ctx.progressShown; };
    TBitmap dst;
    render(ctx, MakeBitmap(3, 2100, [](int, int y) { return y % 7 ? clWhite : clBlack; }), dst);
    EXPECT_GT(ctx.processMessagesCalls, 100);
    EXPECT_EQ(pumpsWhileClosed, 0);
    int closes = 0;
    for (const auto& e : ctx.progress) closes += e.step == BasicRenderContext::ProgressStep::Close;
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
  }
}

// A stop seen at row 20 ends the run with the strokes so far: no colour
// stage, no finishing, the display left to the caller.
TEST(SobelSketch, StopKeepsThePartialDrawing) {
  const TBitmap photo = LoadPhoto("coffee.png");
  for (Renderer render : {&RenderSobelSketch, &RenderColourSobel}) {
    BasicRenderContext ctx;
    Defaults(ctx, render == &RenderSobelSketch ? 1 : 2);
    ctx.softenEdges = true;
    ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
    TBitmap dst;
    render(ctx, photo, dst);
    EXPECT_EQ(ctx.processMessagesCalls, 1);
    EXPECT_TRUE(ctx.progressShown);
    // Rows below the reach of the first 20 rows' strokes are untouched.
    for (int y = 60; y < photo.Height(); y += 17)
      for (int x = 0; x < photo.Width(); x += 13) ASSERT_EQ(PixelAt(dst, x, y), clWhite) << x << "," << y;
    int drawn = 0;
    for (int y = 0; y <= 20; ++y)
      for (int x = 0; x < photo.Width(); ++x) drawn += PixelAt(dst, x, y) != clWhite;
    EXPECT_GT(drawn, photo.Width());
  }
}

// The preview (panel visible) never pumps and, in the stroke pass, never
// tests the stop request (the colour sketch's saturation step still would).
TEST(SobelSketch, PreviewRunsToTheEnd) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  for (Renderer render : {&RenderSobelSketch, &RenderColourSobel}) {
    BasicRenderContext ctx;
    Defaults(ctx, render == &RenderSobelSketch ? 1 : 2);
    ctx.panelVisible = true;
    ctx.busy = false;
    ctx.stopRequested = render == &RenderSobelSketch;
    RandSeed = 11;
    TBitmap previewed;
    render(ctx, photo, previewed);
    EXPECT_EQ(ctx.processMessagesCalls, 0);
    BasicRenderContext full;
    Defaults(full, render == &RenderSobelSketch ? 1 : 2);
    RandSeed = 11;
    TBitmap whole;
    render(full, photo, whole);
    EXPECT_TRUE(previewed.SamePixels(whole));
  }
}

// The black-and-white sketch lays its rows on all threads in a grey plane;
// it must match the plain one-row-after-another drawing: with the sliders
// still, with one moved during the run (read again at the next 20th row),
// and with a stop; on a night sky too, hatched all over with the longest
// strokes.
TEST(SobelSketch, RowsLaidOnAllThreadsMatchThePlainFormOnAPhoto) {
  const struct {
    const char* photo;
    const char* name;
    int atCall;          // the event loop's call that acts, 0 for none
    int slot, position;  // the slider it moves, or -1 for a stop
  } cases[] = {{"astronaut.png", "still", 0, 0, 0},
               {"astronaut.png", "stroke length moved", 4, 2, 90},
               {"astronaut.png", "threshold and lightness moved", 9, 0, 60},
               {"astronaut.png", "stopped", 12, -1, 0},
               {"hubble_deep_field.jpg", "still", 0, 0, 0},
               {"hubble_deep_field.jpg", "stopped", 20, -1, 0}};
  for (const auto& c : cases) {
    const TBitmap photo = LoadPhoto(c.photo);
    auto run = [&](auto render) {
      BasicRenderContext ctx;
      Defaults(ctx, 1);
      int calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls != c.atCall) return;
        if (c.slot < 0) {
          ctx.stopRequested = true;
          return;
        }
        ctx.sliders[c.slot] = c.position;
        if (c.slot == 0) ctx.sliders[3] = 20;
      };
      RandSeed = 77;
      TBitmap dst;
      render(ctx, dst);
      return std::make_pair(std::move(dst), RandSeed);
    };
    const auto slow = run([&](BasicRenderContext& ctx, TBitmap& dst) { plain::SobelSketch(ctx, photo, dst); });
    for (const int threads : TestThreadCounts()) {
      WorkerThreadsScope scope(threads);
      const auto fast = run([&](BasicRenderContext& ctx, TBitmap& dst) { RenderSobelSketch(ctx, photo, dst); });
      EXPECT_TRUE(fast.first.SamePixels(slow.first)) << c.photo << ", " << c.name << ", " << threads << " threads";
      EXPECT_EQ(fast.second, slow.second) << c.name << ": the generator where the drawing left it";
    }
  }
}

// The strokes are drawn in a grey plane; a full-size run's result pane
// still shows the drawing so far whenever the event loop runs: the colour
// sketch the rows up to there, as the plain drawing does; the black-and-white
// one the rounds laid so far, never darker than the end and not all white
// once a round is laid.
TEST(SobelSketch, TheDrawingSoFarShowsWheneverTheEventLoopRuns) {
  const TBitmap night = PhotoCrop("hubble_deep_field.jpg", 300, 0, 90, 872);
  const auto snapshots = [&](int effect, auto render) {
    BasicRenderContext ctx;
    Defaults(ctx, effect);
    std::vector<TBitmap> seen;
    TBitmap dst;
    ctx.onProcessMessages = [&] { seen.push_back(dst); };
    RandSeed = 21;
    render(ctx, dst);
    seen.push_back(dst);
    return seen;
  };
  const auto colour = snapshots(2, [&](BasicRenderContext& ctx, TBitmap& dst) { RenderColourSobel(ctx, night, dst); });
  const auto plainColour =
      snapshots(2, [&](BasicRenderContext& ctx, TBitmap& dst) { plain::ColourSobel(ctx, night, dst); });
  ASSERT_EQ(colour.size(), plainColour.size());
  for (size_t i = 0; i < colour.size(); ++i) EXPECT_TRUE(colour[i].SamePixels(plainColour[i])) << "look " << i;

  WorkerThreadsScope scope(1);  // rounds of a few bands' rows
  const auto grey = snapshots(1, [&](BasicRenderContext& ctx, TBitmap& dst) { RenderSobelSketch(ctx, night, dst); });
  const TBitmap& end = grey.back();
  int partial = 0;
  for (size_t i = 0; i + 1 < grey.size(); ++i) {
    const TBitmap& look = grey[i];
    for (int y = 0; y < night.Height(); ++y)
      for (int x = 0; x < night.Width(); ++x)
        ASSERT_GE(Grey(look, x, y), Grey(end, x, y)) << "look " << i << " at " << x << "," << y;
    partial += !AllWhite(look) && !look.SamePixels(end);
  }
  EXPECT_GT(partial, 0);
}

// The colour sketch works out its gradients ahead on all threads and takes
// its edge directions from a table; it must match the plain drawing that
// works each out as it comes: with the sliders still, with the threshold
// and stroke length moved during the run, and with a stop.
TEST(ColourSobel, MeasuresWorkedOutAheadMatchThePlainFormOnAPhoto) {
  const TBitmap photo = LoadPhoto("coffee.png");
  const struct {
    const char* name;
    int atCall;          // the event loop's call that acts, 0 for none
    int slot, position;  // the slider it moves, or -1 for a stop
  } cases[] = {
      {"still", 0, 0, 0}, {"threshold moved", 3, 0, 2}, {"stroke length moved", 6, 2, 90}, {"stopped", 8, -1, 0}};
  for (const auto& c : cases) {
    auto run = [&](auto render) {
      BasicRenderContext ctx;
      Defaults(ctx, 2);
      int calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls != c.atCall) return;
        if (c.slot < 0)
          ctx.stopRequested = true;
        else
          ctx.sliders[c.slot] = c.position;
      };
      RandSeed = 5;
      TBitmap dst;
      render(ctx, dst);
      return std::make_pair(std::move(dst), RandSeed);
    };
    const auto slow = run([&](BasicRenderContext& ctx, TBitmap& dst) { plain::ColourSobel(ctx, photo, dst); });
    for (const int threads : TestThreadCounts()) {
      WorkerThreadsScope scope(threads);
      const auto fast = run([&](BasicRenderContext& ctx, TBitmap& dst) { RenderColourSobel(ctx, photo, dst); });
      EXPECT_TRUE(fast.first.SamePixels(slow.first)) << c.name << ", " << threads << " threads";
      EXPECT_EQ(fast.second, slow.second) << c.name << ": the generator where the drawing left it";
    }
  }
}
