#include "effects/sketch/cartoon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "platform/core/random.h"
#include "tests/effects/cartoon_reference.h"
#include "tests/effects/effect_fixtures.h"

namespace {

constexpr int Defaults[5] = {225, 70, 55, 220, 127};

BasicRenderContext Context(const int (&sliders)[5]) {
  BasicRenderContext ctx = EffectContext(17, sliders);
  return ctx;
}

// The centre of a picture, at most w x h.
TBitmap Centre(const TBitmap& photo, int w, int h) {
  w = std::min(w, photo.Width());
  h = std::min(h, photo.Height());
  const int x0 = (photo.Width() - w) / 2, y0 = (photo.Height() - h) / 2;
  return MakeBitmap(w, h, [&](int x, int y) { return PixelAt(photo, x0 + x, y0 + y); });
}

// Patches whose green is 127, some in the mark colour itself, on a
// gradient: seeds of such colours count their own ring marks as marks.
TBitmap GreenPatches() {
  return MakeBitmap(90, 70, [](int x, int y) {
    const int cell = (x / 15) + 6 * (y / 14);
    if (cell % 4 == 0) return RGB(255, 127, 0);
    if (cell % 4 == 1) return RGB(40 + cell * 3, 127, 200 - cell * 2);
    if (cell % 4 == 2) return RGB(255, 127, (x * y) % 3);
    return RGB(x * 2, y * 3, 60);
  });
}

uint32_t After(uint32_t seed, int draws) {
  for (int i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
  return seed;
}

struct PatchOutcome {
  TBitmap drawing, scratch, pane;
  int64_t painted = 0;
  bool finished = false;
  uint32_t seed = 0;
  int progressReports = 0;
};

template <class Stage>
PatchOutcome RunPatches(Stage stage, const TBitmap& src, const int (&sliders)[5], bool preview, uint32_t seed,
                        int stopAtCall = 0) {
  BasicRenderContext ctx = Context(sliders);
  ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == stopAtCall; };
  ctx.panelVisible = preview;
  ctx.busy = !preview;
  ctx.result = Uniform(src.Width(), src.Height(), clWhite);
  PatchOutcome o;
  o.drawing = Uniform(src.Width(), src.Height(), clWhite);
  o.scratch = Uniform(src.Width(), src.Height(), clWhite);
  RandSeed = seed;
  o.finished = stage(ctx, src, o.drawing, o.scratch, o.painted);
  o.seed = RandSeed;
  o.pane = ctx.result;
  o.progressReports = ctx.progressReports;
  return o;
}

}  // namespace

// The fast patch stage against its literal form: the same drawing, the
// same marks left in the scratch picture, the same count, the same draws,
// the same copies in the result pane.
TEST(Cartoon, PatchStageMatchesItsPlainForm) {
  const int sliderSets[][5] = {
      {225, 70, 55, 220, 127}, {0, 0, 0, 0, 0}, {255, 255, 100, 255, 255}, {255, 0, 50, 0, 0}, {120, 255, 50, 0, 0},
  };
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const std::string& name : SamplePhotoNames()) pictures.push_back({name, Centre(LoadPhoto(name), 260, 200)});
  pictures.push_back({"green patches", GreenPatches()});
  // Isolated seeds: a region of the seed alone, whose box bounds keep no
  // maximum of their own.
  pictures.push_back({"checkerboard", MakeBitmap(24, 20, [](int x, int y) {
                        return (x + y) % 2 ? RGB(40, 40, 40) : RGB(120, 120, 120);
                      })});
  for (const auto& [name, src] : pictures)
    for (const auto& sliders : sliderSets)
      for (bool preview : {false, true}) {
        const PatchOutcome plain = RunPatches(cartoon_reference::PaintPatchesPlain, src, sliders, preview, 4711);
        const PatchOutcome fast = RunPatches(cartoon::PaintPatches, src, sliders, preview, 4711);
        const std::string what = name + " TB1 " + std::to_string(sliders[0]) + " TB2 " + std::to_string(sliders[1]) +
                                 (preview ? " preview" : " full size");
        ASSERT_TRUE(fast.drawing.SamePixels(plain.drawing)) << what;
        ASSERT_TRUE(fast.scratch.SamePixels(plain.scratch)) << what;
        ASSERT_TRUE(fast.pane.SamePixels(plain.pane)) << what;
        ASSERT_EQ(fast.painted, plain.painted) << what;
        ASSERT_EQ(fast.seed, plain.seed) << what;
        ASSERT_EQ(fast.progressReports, plain.progressReports) << what;
      }
}

// Whole photographs, where seeds on a dark, even ground grow rings far past
// the area they paint while earlier seeds' marks lie about the picture:
// the plain form's outcome on one thread and on all, run to its end and
// stopped after some seeds (the renderer drops the scratch picture then,
// with the stopped seed's ring marks the plain form wrote in it).
TEST(Cartoon, PatchStageMatchesItsPlainFormOnWholePhotographs) {
  const struct {
    const char* photo;
    int stopAtCall;  // 0: runs to its end
  } cases[] = {{"hubble_deep_field.jpg", 0}, {"hubble_deep_field.jpg", 300}, {"coffee.png", 0}, {"coffee.png", 25}};
  for (const auto& c : cases) {
    const TBitmap src = LoadPhoto(c.photo);
    const PatchOutcome plain =
        RunPatches(cartoon_reference::PaintPatchesPlain, src, Defaults, false, 2024, c.stopAtCall);
    ASSERT_EQ(plain.finished, c.stopAtCall == 0) << c.photo;
    for (const int threads : {1, 0}) {
      SetWorkerThreads(threads);
      const PatchOutcome fast = RunPatches(cartoon::PaintPatches, src, Defaults, false, 2024, c.stopAtCall);
      const std::string what =
          std::string(c.photo) + " stop " + std::to_string(c.stopAtCall) + " threads " + std::to_string(threads);
      EXPECT_EQ(fast.finished, plain.finished) << what;
      EXPECT_TRUE(fast.drawing.SamePixels(plain.drawing)) << what;
      if (plain.finished) {
        EXPECT_TRUE(fast.scratch.SamePixels(plain.scratch)) << what;
      }
      EXPECT_TRUE(fast.pane.SamePixels(plain.pane)) << what;
      EXPECT_EQ(fast.painted, plain.painted) << what;
      EXPECT_EQ(fast.seed, plain.seed) << what;
    }
  }
  SetWorkerThreads(0);
}

// A ring whose sides each cross a whole word of 64 pixels far from the seed
// colour, with one matching pixel before it and two after: the runs break
// there (2 a side, 8 in all, short of the 11 that let growth go on), where
// a run carried over the word would reach 3 a side. Tiles of 128 x 128
// pixels hold the word at rows and columns 33 from their point (32, 32);
// the generator starts where its first seed falls on such a point.
TEST(Cartoon, RingRunsBreakAtAWordOfFarPixels) {
  const TBitmap src = MakeBitmap(384, 384, [](int x, int y) {
    const int tx = x % 128, ty = y % 128;
    const bool far = ((ty == 127 || ty == 65) && tx < 64) || ((tx == 127 || tx == 65) && ty < 64);
    return far ? RGB(220, 100, 100) : RGB(100, 100, 100);
  });
  uint32_t start = 1;
  for (;; ++start) {
    RandSeed = start;
    const int x = Random(src.Width() - 1), y = Random(src.Height() - 1);
    if (x % 128 == 32 && y % 128 == 32 && x > 128 - 32 && y > 128 - 32) break;
  }
  const PatchOutcome plain = RunPatches(cartoon_reference::PaintPatchesPlain, src, Defaults, false, start);
  const PatchOutcome fast = RunPatches(cartoon::PaintPatches, src, Defaults, false, start);
  EXPECT_TRUE(fast.drawing.SamePixels(plain.drawing));
  EXPECT_TRUE(fast.scratch.SamePixels(plain.scratch));
  EXPECT_EQ(fast.painted, plain.painted);
  EXPECT_EQ(fast.seed, plain.seed);
}

// The box scan's bounds from marked pixels in any order against the scan
// itself, columns outer and rows inner. Among the sets: one pixel, and a
// leftmost pixel that alone holds the largest row.
TEST(Cartoon, ScanBoundsAsTheColumnScanKeepsThem) {
  std::vector<std::vector<TPoint>> sets = {
      {{5, 7}},        {{0, 8}, {1, 3}, {2, 5}, {2, 4}}, {{3, 8}, {4, 2}, {5, 6}}, {{0, 0}}, {{1, 1}, {1, 2}},
      {{6, 1}, {2, 1}}};
  RandSeed = 3;
  for (int n = 0; n < 300; ++n) {
    std::vector<TPoint> set;
    const int count = 1 + Random(6);
    for (int i = 0; i < count; ++i) {
      const TPoint p{Random(9), Random(9)};
      if (std::find(set.begin(), set.end(), p) == set.end()) set.push_back(p);
    }
    sets.push_back(set);
  }
  for (std::vector<TPoint> set : sets) {
    int minX = 9, maxX = 1, minY = 9, maxY = 1;
    for (int cx = 0; cx < 9; ++cx)
      for (int cy = 0; cy < 9; ++cy) {
        if (std::find(set.begin(), set.end(), TPoint{cx, cy}) == set.end()) continue;
        if (cx < minX)
          minX = cx;
        else if (cx > maxX)
          maxX = cx;
        if (cy < minY)
          minY = cy;
        else if (cy > maxY)
          maxY = cy;
      }
    std::reverse(set.begin(), set.end());
    const cartoon::ScanBounds b = cartoon::MarkedScanBounds(set, 9, 9);
    std::string what;
    for (const TPoint& p : set) {
      what += '(';
      what += std::to_string(p.X);
      what += ',';
      what += std::to_string(p.Y);
      what += ')';
    }
    EXPECT_EQ(b.MinX, minX) << what;
    EXPECT_EQ(b.MaxX, maxX) << what;
    EXPECT_EQ(b.MinY, minY) << what;
    EXPECT_EQ(b.MaxY, maxY) << what;
  }
}

// A seed in the mark colour fills nothing (the fill's colour is already
// there) and the stage still ends; on the effect as a whole too.
TEST(Cartoon, SeedInTheMarkColourEnds) {
  const TBitmap src = Uniform(30, 24, RGB(255, 127, 0));
  const PatchOutcome plain = RunPatches(cartoon_reference::PaintPatchesPlain, src, Defaults, false, 99);
  const PatchOutcome fast = RunPatches(cartoon::PaintPatches, src, Defaults, false, 99);
  EXPECT_TRUE(fast.finished);
  EXPECT_TRUE(fast.drawing.SamePixels(plain.drawing));
  EXPECT_GT(fast.painted, 0);

  BasicRenderContext ctx = Context(Defaults);
  TBitmap dst;
  RenderCartoon(ctx, src, dst);
  EXPECT_EQ(dst.Width(), 30);
  EXPECT_FALSE(ctx.busy);
}

// No pixel with a channel below 250: 151 misses (302 draws) end the patch
// stage, the drawing takes the source at 254, which posterises to 255; the
// remaining stages keep white (brightness at 50, no outline at TB3 0, no
// saturation change at 127).
TEST(Cartoon, NearWhiteSourceHasNoSeed) {
  BasicRenderContext ctx = Context({225, 70, 50, 0, 127});
  TBitmap dst;
  RandSeed = 8;
  RenderCartoon(ctx, MakeBitmap(25, 20, [](int x, int y) { return RGB(250 + x % 6, 255, 250 + y % 6); }), dst);
  EXPECT_EQ(RandSeed, After(8, 302));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 25; ++x) ASSERT_EQ(PixelAt(dst, x, y), clWhite) << x << "," << y;
}

// Pictures of fewer than 140 (and 100) pixels: the coverage step and the
// progress step are one pixel instead of nothing.
TEST(Cartoon, TinyPicturesRender) {
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {11, 12}, {9, 11}, {1, 40}, {40, 1}, {0, 0}}) {
    for (bool preview : {false, true}) {
      BasicRenderContext ctx = Context(Defaults);
      ctx.panelVisible = preview;
      TBitmap src = MakeBitmap(w, h, [](int x, int y) { return RGB(30 + 20 * x, 90, 200 - 5 * y); }), dst;
      RenderCartoon(ctx, src, dst);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_FALSE(ctx.busy);
    }
  }
}

// A stop seen after a seed's growth (the panel hidden) ends the run at
// once: the patches so far on white, not posterised, Busy left set.
// The outline stage as written: column by column, the threshold read after
// each column's event loop.
void PlainOutlines(RenderContext& ctx, const TBitmap& blurred, TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int x = 1; x <= w - 2; ++x) {
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    const int threshold = 255 - ctx.Slider(static_cast<int>(Cartoon1Slot::EdgeIntensity));
    for (int y = 1; y <= h - 2; ++y) {
      int sum = 0;
      for (int c = 0; c < 3; ++c)
        sum += std::abs(blurred.ScanLine(y - 1)[3 * x + c] - blurred.ScanLine(y + 1)[3 * x + c]) +
               std::abs(blurred.ScanLine(y)[3 * x - 3 + c] - blurred.ScanLine(y)[3 * x + 3 + c]);
      const int e = std::min(255, sum / 3);
      if (e <= threshold) continue;
      uint8_t* p = bmp.ScanLine(y) + 3 * x;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::clamp(p[c] + 1 - 2 * e, 0, 255));
    }
  }
}

// In bands on all threads and on one, with the edge slider moved during the
// run's event loop: the plain form's pixels and event-loop calls.
TEST(Cartoon, OutlinesInBandsGiveThePlainFormsPixels) {
  const struct {
    const char* photo;
    bool panel;
    int edge, moveAt, movedTo;  // moveAt: event-loop call that moves the slider; 0: none
  } cases[] = {
      {"coffee.png", true, 220, 0, 0},
      {"astronaut.png", false, 200, 90, 250},
      {"camera.png", false, 255, 300, 120},
  };
  for (const auto& c : cases)
    for (const int threads : {1, 0}) {
      SetWorkerThreads(threads);
      const TBitmap photo = LoadPhoto(c.photo);
      TBitmap blurred(photo);
      SoftenBitmap(blurred);
      TBitmap out[2] = {photo, photo};
      BasicRenderContext ctx[2] = {Context(Defaults), Context(Defaults)};
      for (int k = 0; k < 2; ++k) {
        ctx[k].panelVisible = c.panel;
        ctx[k].sliders[static_cast<int>(Cartoon1Slot::EdgeIntensity)] = c.edge;
        ctx[k].onProcessMessages = [&ctx, k, &c] {
          if (c.moveAt && ctx[k].processMessagesCalls == c.moveAt)
            ctx[k].sliders[static_cast<int>(Cartoon1Slot::EdgeIntensity)] = c.movedTo;
        };
      }
      cartoon::DrawOutlines(ctx[0], blurred, out[0]);
      PlainOutlines(ctx[1], blurred, out[1]);
      const std::string what = std::string(c.photo) + " threads " + std::to_string(threads);
      EXPECT_TRUE(out[0].SamePixels(out[1])) << what;
      EXPECT_FALSE(out[0].SamePixels(photo)) << what;
      EXPECT_EQ(ctx[0].processMessagesCalls, ctx[1].processMessagesCalls) << what;
    }
  SetWorkerThreads(0);
}

TEST(Cartoon, StopDuringThePatchesKeepsThemOnWhite) {
  BasicRenderContext ctx = Context(Defaults);
  int seeds = 0;
  ctx.onProcessMessages = [&] { ctx.stopRequested = ++seeds == 6; };
  TBitmap dst;
  RenderCartoon(ctx, Centre(LoadPhoto("coffee.png"), 200, 160), dst);
  EXPECT_EQ(ctx.processMessagesCalls, 6);
  EXPECT_TRUE(ctx.busy);
  int white = 0, painted = 0;
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      const TColor c = PixelAt(dst, x, y);
      if (c == clWhite) {
        ++white;
      } else {
        ++painted;
        EXPECT_TRUE(GetRValue(c) <= 254 && GetGValue(c) <= 254 && GetBValue(c) <= 254);
      }
    }
  EXPECT_GT(white, 0);
  EXPECT_GT(painted, 0);
}

// A full-size run reports its three passes and closes the display at its
// end, shows the finished drawing in the result pane and clears Busy. The
// preview reports nothing and leaves the pane alone.
TEST(Cartoon, FullSizeAndPreview) {
  const TBitmap src = Centre(LoadPhoto("astronaut.png"), 180, 150);
  BasicRenderContext full = Context(Defaults);
  full.result = Uniform(180, 150, clBlack);
  TBitmap dst;
  RenderCartoon(full, src, dst);
  EXPECT_FALSE(full.busy);
  EXPECT_TRUE(full.result.SamePixels(dst));
  EXPECT_EQ(full.progress.front().step, BasicRenderContext::ProgressStep::Open);
  EXPECT_EQ(full.progress.back().step, BasicRenderContext::ProgressStep::Close);
  EXPECT_FALSE(full.progressShown);

  BasicRenderContext preview = Context(Defaults);
  preview.panelVisible = true;
  preview.result = Uniform(180, 150, clBlack);
  RenderCartoon(preview, src, dst);
  EXPECT_FALSE(preview.busy);
  EXPECT_TRUE(preview.progress.empty());
  EXPECT_TRUE(preview.result.SamePixels(Uniform(180, 150, clBlack)));
}

// No seed of its own: runs from different generator states differ.
TEST(Cartoon, DrawsFromTheRunningGenerator) {
  const TBitmap src = Centre(LoadPhoto("chelsea.png"), 160, 120);
  BasicRenderContext ctx = Context(Defaults);
  TBitmap a, b;
  RandSeed = 1;
  RenderCartoon(ctx, src, a);
  RandSeed = 2;
  RenderCartoon(ctx, src, b);
  EXPECT_FALSE(a.SamePixels(b));
  EXPECT_TRUE(src.SamePixels(Centre(LoadPhoto("chelsea.png"), 160, 120)));  // the source is only read
}
