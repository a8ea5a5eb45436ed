#include "effects/sketch/pencil_sketch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>

#include "imaging/basic_context.h"
#include "imaging/parallel.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/pencil_sketch_plain.h"

namespace {

BasicRenderContext Context(const int (&sliders)[5]) {
  BasicRenderContext ctx = EffectContext(0, sliders);
  // A grain of one tone, so flat pixels show the formula alone.
  ctx.Artworks().Get(Artwork::PencilGrain) = Uniform(512, 8, RGB(90, 90, 90));
  return ctx;
}

int Grey(const TBitmap& b, int x, int y) { return GetRValue(PixelAt(b, x, y)); }

}  // namespace

// T = 0 makes every pixel an edge pixel: e = clamp(c - 2 I + 255 - E1 - E2)
// with E = 0 on a uniform source, m = the sum of e, and the result
// ((100 - K) x m div 3 + K x e) div 100, drawn one pixel up and left.
TEST(PencilSketch, EdgeRuleOnAUniformSource) {
  const struct {
    int colour;
    TColor expected;
  } cases[] = {
      // e = (155, 205, 255), m = 615.
      {80, RGB(165, 205, 245)},
      {0, RGB(205, 205, 205)},
      {100, RGB(155, 205, 255)},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({0, 100, c.colour, 160, 25});
    TBitmap dst;
    RenderPencilSketch(ctx, Uniform(9, 7, RGB(100, 150, 200)), dst);
    ASSERT_EQ(dst.Width(), 9);
    ASSERT_EQ(dst.Height(), 7);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(PixelAt(dst, x, y), x < 7 && y < 5 ? c.expected : clWhite)
            << "K " << c.colour << " " << x << "," << y;
  }
}

// A flat grey 128 (L = 128, quantised to 120) over grain 90:
// s = L - 90 + 2 (D - 127) + C x L div 64 - C, plus L div 2 where the
// grain jump has set the lighten flag, unless "Soften edges" is ticked.
TEST(PencilSketch, FlatRuleFollowsGrainAndSliders) {
  const struct {
    int darken, contrast;
    bool soften;
    std::set<int> tones;
  } cases[] = {
      {127, 0, true, {158}},
      {127, 0, false, {158, 222}},
      {100, 25, true, {129}},  // 38 - 54 + 50 - 25 = 9
      {255, 0, true, {255}},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({25, 100, 80, c.darken, c.contrast});
    ctx.softenEdges = c.soften;
    TBitmap dst;
    RenderPencilSketch(ctx, Uniform(40, 30, RGB(128, 128, 128)), dst);
    std::set<int> tones;
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 36; ++x) {
        tones.insert(Grey(dst, x, y));
        ASSERT_EQ(PixelAt(dst, x, y), RGB(Grey(dst, x, y), Grey(dst, x, y), Grey(dst, x, y)));
      }
    EXPECT_EQ(tones, c.tones) << "D " << c.darken << " C " << c.contrast << " soften " << c.soften;
  }
}

// The effect's own soften: only pixels of mean 1 or 254 and above, in
// place, (2 v + the eight neighbours) div 10. On the flat grey drawing the
// white band's column W - 2 softens, reading its already softened upper
// neighbour: (510 + 3 x 158 + 5 x 255) div 10 = 225 at row 1, then
// (510 + 3 x 158 + 225 + 4 x 255) div 10 = 222.
TEST(PencilSketch, SoftensOnlyThePaper) {
  BasicRenderContext ctx = Context({25, 100, 80, 127, 0});
  ctx.softenEdges = true;
  TBitmap dst;
  RenderPencilSketch(ctx, Uniform(12, 10, RGB(128, 128, 128)), dst);
  EXPECT_EQ(Grey(dst, 10, 1), 225);
  EXPECT_EQ(Grey(dst, 10, 2), 222);
  EXPECT_EQ(Grey(dst, 9, 1), 158);
  EXPECT_EQ(Grey(dst, 11, 1), 255);  // the last column is left out
  EXPECT_EQ(Grey(dst, 10, 0), 255);  // and so is the first row
}

// The texture: S = 64, 128, 256 (128 with no item selected), the tile
// repeating over its full width. A 3 x 3 tile whose column 0 is 255 and the
// rest 128 darkens columns 3, 6, ... of white paper; row 0 and column 0
// are left alone. The picture is 2 rows high, so nothing is drawn.
TEST(PencilSketch, PaperTextureOverTheWholeTile) {
  const struct {
    int item, column0, others;
  } cases[] = {
      {0, 192, 255},  // 255 + 64 - 1275 div 10
      {1, 128, 255},
      {2, 1, 255},
      {-1, 128, 255},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({25, 100, 80, 160, 25});
    ctx.paperTexture = true;
    ctx.textureStrengthIndex = c.item;
    ctx.Artworks().Get(Artwork::PaperTile) =
        MakeBitmap(3, 3, [](int x, int) { return x == 0 ? clWhite : RGB(128, 128, 128); });
    TBitmap dst;
    RenderPencilSketch(ctx, Uniform(8, 2, clBlack), dst);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(Grey(dst, x, 0), 255) << x;
      EXPECT_EQ(Grey(dst, x, 1), x == 0 ? 255 : x % 3 == 0 ? c.column0 : c.others) << "item " << c.item << " x " << x;
    }
  }
}

TEST(PencilSketch, TinyPicturesStayWhite) {
  for (const auto& [w, h] : {std::pair{2, 9}, {9, 2}, {1, 1}, {0, 0}, {3, 3}}) {
    BasicRenderContext ctx = Context({25, 100, 80, 160, 25});
    ctx.softenEdges = true;
    TBitmap dst(5, 5);
    RenderPencilSketch(ctx, Uniform(w, h, clBlack), dst);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (w < 3 || h < 3 || (x == 2 || y == 2)) {
          EXPECT_EQ(PixelAt(dst, x, y), clWhite) << w << "x" << h;
        }
  }
}

// Seeded with 1969: the same drawing whatever the generator held before.
TEST(PencilSketch, SameDrawingOnEveryRun) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  BasicRenderContext ctx = EffectContext(0, {25, 100, 80, 160, 25});
  RandSeed = 1;
  TBitmap a, b;
  RenderPencilSketch(ctx, photo, a);
  const uint32_t after = RandSeed;
  RandSeed = 123456;
  RenderPencilSketch(ctx, photo, b);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(RandSeed, after);
}

// The rows drawn on all threads from the generator walked ahead give the
// plain one-row-after-another drawing: with the sliders still, with one
// moved during the run (read again at each row), and with a stop.
TEST(PencilSketch, RowsDrawnAheadMatchThePlainFormOnAPhoto) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  const struct {
    const char* name;
    int atCall;  // the event loop's call that acts, 0 for none
    bool stop;
  } cases[] = {{"still", 0, false}, {"threshold moved", 200, false}, {"stopped", 300, true}};
  for (const auto& c : cases) {
    auto run = [&](auto render) {
      BasicRenderContext ctx = EffectContext(0, {25, 100, 80, 160, 25});
      int calls = 0;
      ctx.onProcessMessages = [&] {
        if (++calls != c.atCall) return;
        if (c.stop)
          ctx.stopRequested = true;
        else
          ctx.sliders[0] = 60;
      };
      TBitmap dst;
      render(ctx, dst);
      return std::make_pair(std::move(dst), RandSeed);
    };
    const auto fast = run([&](BasicRenderContext& ctx, TBitmap& dst) { RenderPencilSketch(ctx, photo, dst); });
    const auto slow = run([&](BasicRenderContext& ctx, TBitmap& dst) { plain::PencilSketchRows(ctx, photo, dst); });
    EXPECT_TRUE(fast.first.SamePixels(slow.first)) << c.name;
    EXPECT_EQ(fast.second, slow.second) << c.name << ": the generator where the drawing left it";
  }
}

// A turned picture leaves white corners, whose pixels are drawn in runs up
// to the next that draws a new grain row: a photograph in a white diamond
// (rows of white from end to end above and below it, white paper of every
// length at the ends of the others, white inside it too), on one thread and
// on all, with the threshold moved to 0 and back while it runs, and stopped.
TEST(PencilSketch, WhitePaperAroundATurnedPictureMatchesThePlainForm) {
  const TBitmap photo = LoadPhoto("coffee.png");
  const int w = 301, h = 203;
  const TBitmap diamond = MakeBitmap(w, h, [&](int x, int y) {
    const bool inside = std::abs(x - w / 2) * h + std::abs(y - h / 2) * w < w * h * 2 / 5;
    const bool hole = (x - 150) * (x - 150) + (y - 100) * (y - 100) < 80;
    return inside && !hole ? PixelAt(photo, x + 100, y + 50) : clWhite;
  });
  const struct {
    const char* name;
    std::array<int, 5> sliders;
    int atCall;     // the event loop's call that acts, 0 for none
    int threshold;  // what the threshold becomes there, -1 for a stop
  } cases[] = {{"still", {25, 100, 80, 160, 25}, 0, 0},
               {"threshold to 0 and back", {25, 100, 80, 160, 25}, 60, 0},
               {"high threshold", {200, 255, 100, 0, 255}, 0, 0},
               {"stopped", {25, 100, 80, 160, 25}, 120, -1}};
  for (const auto& c : cases)
    for (const int threads : {1, 0}) {
      auto run = [&](auto render) {
        BasicRenderContext ctx = EffectContext(0, c.sliders);
        int calls = 0;
        ctx.onProcessMessages = [&] {
          ++calls;
          if (calls == c.atCall && c.threshold < 0) ctx.stopRequested = true;
          if (calls == c.atCall && c.threshold >= 0) ctx.sliders[0] = c.threshold;
          if (calls == c.atCall + 40 && c.threshold >= 0) ctx.sliders[0] = c.sliders[0];
        };
        TBitmap dst;
        render(ctx, dst);
        return std::make_pair(std::move(dst), RandSeed);
      };
      SetWorkerThreads(threads);
      const auto fast = run([&](BasicRenderContext& ctx, TBitmap& dst) { RenderPencilSketch(ctx, diamond, dst); });
      SetWorkerThreads(0);
      const auto slow = run([&](BasicRenderContext& ctx, TBitmap& dst) { plain::PencilSketchRows(ctx, diamond, dst); });
      EXPECT_TRUE(fast.first.SamePixels(slow.first)) << c.name << ", " << threads << " threads";
      EXPECT_EQ(fast.second, slow.second) << c.name << ", " << threads << " threads";
    }
}

// A full-size run reports pass 2 of 3 and pumps once per row; a stop ends
// it before the next row, without soften or texture. The preview (Busy
// clear) never pumps but still stops.
TEST(PencilSketch, ProgressAndStop) {
  BasicRenderContext full = Context({25, 100, 80, 160, 25});
  TBitmap dst;
  RenderPencilSketch(full, Uniform(10, 23, RGB(60, 60, 60)), dst);
  EXPECT_EQ(full.processMessagesCalls, 21);
  EXPECT_EQ(full.lastPercent, (100 + 101) / 3);  // (20, 20, 2, 3) at the last row
  for (const auto& e : full.progress) EXPECT_EQ(e.step, BasicRenderContext::ProgressStep::Report);

  BasicRenderContext stopped = Context({25, 100, 80, 160, 25});
  stopped.paperTexture = true;
  stopped.onProcessMessages = [&] { stopped.stopRequested = true; };
  RenderPencilSketch(stopped, Uniform(10, 23, RGB(60, 60, 60)), dst);
  EXPECT_EQ(stopped.processMessagesCalls, 1);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(PixelAt(dst, x, y), clWhite);

  BasicRenderContext preview = Context({25, 100, 80, 160, 25});
  preview.busy = false;
  preview.panelVisible = true;
  preview.stopRequested = true;
  RenderPencilSketch(preview, Uniform(10, 23, RGB(60, 60, 60)), dst);
  EXPECT_EQ(preview.processMessagesCalls, 0);
  EXPECT_EQ(PixelAt(dst, 3, 3), clWhite);
}

TEST(PencilSketch, RefusesBadInput) {
  BasicRenderContext ctx = Context({25, 100, 80, 160, 25});
  TBitmap dst;
  EXPECT_THROW(RenderPencilSketch(ctx, TBitmap(5, 5, pf32bit), dst), EInvalidGraphic);
  ctx.Artworks().Get(Artwork::PencilGrain) = Uniform(256, 166, clBlack);
  EXPECT_THROW(RenderPencilSketch(ctx, Uniform(5, 5, clBlack), dst), EInvalidGraphic);
}
