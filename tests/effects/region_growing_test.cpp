// Paintings 5 and 6 (effects 8 and 9).
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "effects/painting/region_growing.h"
#include "imaging/paper_textures.h"
#include "imaging/parallel.h"
#include "imaging/resample.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/effects/reference/region_growing_reference.h"

namespace {

int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

// No pixel can seed, so the growth ends at once after 151 missed draws and
// the paper pass colours every pixel: with no grain (impasto) and no edges
// each channel is clamp(clamp(c + d(x, y), 254) + slot 3 - 127).
TEST(RenderRegionGrowing, NearWhiteSourceIsPaintedThroughThePaper) {
  for (const char* kind : {"Impasto", "Watercolor"}) {
    BasicRenderContext ctx = EffectContext(9, {200, 10, 50, 130, 90});
    TBitmap src = MakeBitmap(30, 20, [](int x, int y) { return RGB(250 + x % 6, 251, 250 + y % 2); }), dst;
    RandSeed = 99;
    RenderRegionGrowing(ctx, src, dst, kind);
    EXPECT_EQ(RandSeed, RandSeedAfter(99, 151 * 2 + 30 * 20)) << kind << ": the misses, then a draw per pixel";
    EXPECT_FALSE(ctx.busy) << kind;
    if (std::string(kind) != "Impasto") continue;
    const int mean = ImpastoTextureTable[1024][768];
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        const int d = (mean - ImpastoTextureTable[x][y]) * 180 / 255;
        const TColor s = PixelAt(src, x, y);
        const TColor want =
            RGB(Clamp(Clamp(GetRValue(s) + d, 254) + 3, 255), Clamp(Clamp(GetGValue(s) + d, 254) + 3, 255),
                Clamp(Clamp(GetBValue(s) + d, 254) + 3, 255));
        ASSERT_EQ(PixelAt(dst, x, y), want) << x << "," << y;
      }
  }
}

// Pictures under 140 pixels have no coverage unit; they count each pixel
// on its own and still end. One pixel wide or high, every seed lies in
// column or row 0.
TEST(RenderRegionGrowing, TinyPicturesEnd) {
  const struct { int w, h; } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {11, 12}, {13, 11}};
  for (const auto& s : sizes) {
    for (int strength : {0, 255}) {
      BasicRenderContext ctx = EffectContext(8, {strength, 10, 60, 160, 70});
      TBitmap src = MakeBitmap(s.w, s.h, [](int x, int y) { return RGB(40 + x, 90, 150 - y); }), dst;
      RenderRegionGrowing(ctx, src, dst, "Watercolor");
      EXPECT_EQ(dst.Width(), s.w);
      EXPECT_EQ(dst.Height(), s.h);
      EXPECT_FALSE(ctx.busy) << s.w << "x" << s.h;
    }
  }
}

// A seed of the marker's own colour: the fill must end and the region be
// painted in its mean colour as any other.
TEST(RenderRegionGrowing, SeedInTheMarkerColourIsPainted) {
  BasicRenderContext ctx = EffectContext(9, {255, 10, 50, 127, 0});  // no paper, no tone shift
  TBitmap src = Uniform(40, 30, 0x007FFF), dst;
  RandSeed = 3;
  RenderRegionGrowing(ctx, src, dst, "Impasto");
  int painted = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const TColor c = PixelAt(dst, x, y);
      // Region colours are the mean (255 x count div (count + 1)) plus -8..15;
      // the unpainted rest keeps the source clamped to 254.
      ASSERT_GE(GetRValue(c), 240) << x << "," << y;
      ASSERT_LE(GetBValue(c), 15) << x << "," << y;
      ASSERT_NEAR(GetGValue(c), 127, 15) << x << "," << y;
      if (c != RGB(254, 127, 0)) ++painted;
    }
  EXPECT_GT(painted, 40 * 30 / 2);
}

TEST(RenderRegionGrowing, RegionsAreFlatPatchesOfTheSourceColour) {
  // Two flat halves: every region stays within its half and takes its
  // colour (plus -8..15 and the paper; the paper is off here).
  BasicRenderContext ctx = EffectContext(9, {255, 10, 50, 127, 0});
  TBitmap src = MakeBitmap(60, 40, [](int x, int) { return x < 30 ? RGB(200, 40, 40) : RGB(30, 60, 160); }), dst;
  RenderRegionGrowing(ctx, src, dst, "Impasto");
  for (int y = 0; y < 39; ++y)
    for (int x = 0; x < 59; ++x) {
      if (x == 29) continue;  // the edge darkening's column
      const TColor c = PixelAt(dst, x, y), s = PixelAt(src, x, y);
      ASSERT_NEAR(GetRValue(c), GetRValue(s), 16) << x << "," << y;
      ASSERT_NEAR(GetBValue(c), GetBValue(s), 16) << x << "," << y;
    }
}

// The stop test follows the ring growth of every iteration: the regions
// painted so far stay on white, no finishing, Busy still set.
TEST(RenderRegionGrowing, StopKeepsTheRegionsSoFar) {
  BasicRenderContext ctx = EffectContext(8, {200, 10, 60, 160, 70});
  EnsurePaperTextures(ctx);
  const int before = ctx.processMessagesCalls;
  ctx.onProcessMessages = [&] {
    if (ctx.processMessagesCalls == before + 200) ctx.stopRequested = true;
  };
  TBitmap src = PhotoCrop("chelsea.png", 100, 60, 80, 60), dst;
  RenderRegionGrowing(ctx, src, dst, "Watercolor");
  int white = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) white += PixelAt(dst, x, y) == clWhite;
  EXPECT_GT(white, 0);
  EXPECT_LT(white, 80 * 60);
  EXPECT_TRUE(ctx.busy);
  EXPECT_EQ(ctx.processMessagesCalls, before + 200);
}

namespace {

// Painting 5 with the preview's tolerance, which grows fast so that rings
// reach far, and the plain form, both from generator state `seed` and
// stopped after `stopAt` iterations' rings (0: never): the same pixels and
// the same draws.
void ExpectThePlainFormsPixels(const TBitmap& src, uint32_t seed, int stopAt, const std::string& what) {
  TBitmap dst, plainDst;
  uint32_t seedAfter = 0;
  for (bool plainForm : {false, true}) {
    BasicRenderContext ctx = EffectContext(8, {200, 10, 60, 160, 70});
    ctx.busy = false;
    EnsurePaperTextures(ctx);
    const int before = ctx.processMessagesCalls;
    ctx.onProcessMessages = [&] {
      if (stopAt && ctx.processMessagesCalls == before + stopAt) ctx.stopRequested = true;
    };
    RandSeed = seed;
    if (plainForm)
      plain::RenderRegionGrowing(ctx, src, plainDst, "Watercolor");
    else
      RenderRegionGrowing(ctx, src, dst, "Watercolor");
    ASSERT_EQ(ctx.stopRequested, stopAt != 0) << what;
    if (!plainForm) seedAfter = RandSeed;
  }
  EXPECT_EQ(seedAfter, RandSeed) << what;
  EXPECT_TRUE(dst.SamePixels(plainDst)) << what;
}

}  // namespace

// A stop after some iteration's rings leaves what the plain form leaves
// stopped there, on photographs with a wide dark sky, a plain backdrop and
// busy detail: early, while the first regions grow, late, when rings cross
// wide painted areas to the picture's edges, and never; on one thread and
// on all.
TEST(RenderRegionGrowing, StopGivesThePlainFormsPixels) {
  for (const int threads : {1, 0})
    for (const char* name : {"hubble_deep_field.jpg", "camera.png", "coffee.png"})
      for (int stopAt : {40, 150, 0}) {
        SetWorkerThreads(threads);
        ExpectThePlainFormsPixels(
            PhotoCrop(name, 60, 50, 240, 200), 77, stopAt,
            std::string(name) + " stop " + std::to_string(stopAt) + " threads " + std::to_string(threads));
      }
  SetWorkerThreads(0);
}

// A night sky enlarged three times, so that growths by the thousand reach
// across it: most of their rings go on by the runs that earlier rings found
// in the same rows and columns, while the regions painted in between take
// pixels of those runs. Run out and stopped midway, on one thread and on
// all.
TEST(RenderRegionGrowing, WideSkyGivesThePlainFormsPixels) {
  TBitmap crop = PhotoCrop("hubble_deep_field.jpg", 100, 100, 300, 240), src(900, 720);
  ResampleBilinear16(crop, src);
  for (const int threads : {1, 0})
    for (const int stopAt : {700, 0}) {
      SetWorkerThreads(threads);
      ExpectThePlainFormsPixels(src, 5, stopAt,
                                "stop " + std::to_string(stopAt) + " threads " + std::to_string(threads));
    }
  SetWorkerThreads(0);
}

// At each look during a full-size run the result pane shows the drawing as
// it stands, on a night sky where thousands of small regions fall all over
// the picture between looks, and on a portrait of large ones.
TEST(RenderRegionGrowing, ResultPaneShowsTheDrawingAtEachLook) {
  TBitmap sky = PhotoCrop("hubble_deep_field.jpg", 100, 100, 300, 240), wide(900, 720);
  ResampleBilinear16(sky, wide);
  for (const TBitmap& src : {wide, PhotoCrop("chelsea.png", 40, 30, 300, 240)}) {
    BasicRenderContext ctx = EffectContext(8, {200, 10, 60, 160, 70});
    EnsurePaperTextures(ctx);
    ctx.result = TBitmap(src.Width(), src.Height());
    TBitmap dst;
    int looks = 0, unlike = 0;
    ctx.onProcessMessages = [&] {
      if (ctx.resultRefreshes == looks) return;
      looks = ctx.resultRefreshes;
      unlike += !ctx.result.SamePixels(dst);
    };
    RandSeed = 5;
    RenderRegionGrowing(ctx, src, dst, "Watercolor");
    EXPECT_GT(looks, 3) << src.Width();
    EXPECT_EQ(unlike, 0) << src.Width();
    EXPECT_TRUE(ctx.result.SamePixels(dst)) << src.Width();
  }
}

// Thin stripes of a far colour every seven columns over a dark, slightly
// noisy ground: the rows hold short runs side by side, each shorter than
// growth needs, that rings of earlier growths found in neighbouring
// stretches; a side still counts only its longest run.
TEST(RenderRegionGrowing, ShortRunsOfOneSideDoNotAddUp) {
  RandSeed = 1049;
  const TBitmap src = MakeBitmap(560, 300, [](int x, int) {
    const int n = Random(6);
    return x % 7 == 0 ? RGB(200, 200, 40) : RGB(20 + n, 30 + n, 40 + n);
  });
  ExpectThePlainFormsPixels(src, 1, 0, "stripes");
}

// A checkerboard of two far colours, a little noisy, where a seed's nearest
// rings cross squares of the other colour: the next seed's rings, read while
// a square near it is painted, see the square's pixels unpainted and far,
// which cut the runs that after the painting join across it; so a ring
// that ended the growth may go on, or one that went on end. On one thread,
// where those rings are read before the painting, and on all.
TEST(RenderRegionGrowing, RingsThatMeetTheRegionPaintedMeanwhileGiveThePlainFormsPixels) {
  RandSeed = 1052;
  const TBitmap src = MakeBitmap(200, 160, [](int x, int y) {
    const int n = Random(3);
    return (x / 6 + y / 6) % 2 ? RGB(200, 60, 60 + n) : RGB(40, 40 + n, 40);
  });
  for (const int threads : {1, 0}) {
    SetWorkerThreads(threads);
    for (const uint32_t seed : {1u, 3u})
      ExpectThePlainFormsPixels(src, seed, 0, "seed " + std::to_string(seed) + " threads " + std::to_string(threads));
  }
  SetWorkerThreads(0);
}

// Every pixel around the first seed differs from it by one less than its
// ring's tolerance, so all are marks, but for one ring that differs by its
// tolerance exactly and bounds the region: the rings nearest the seed each
// have a tolerance of their own, those past them the same one, and a ring
// judged by its neighbour's tolerance leaves a hole in the region or takes
// the bounding ring in.
TEST(RenderRegionGrowing, MarksKeepEachRingsTolerance) {
  const int t = 10;  // the slider as ExpectThePlainFormsPixels sets it
  const auto tolerance = [&](int ring) { return std::max(t / 8, t - ring) + 1; };  // the first iteration's
  constexpr int kWidth = 64, kHeight = 56;
  RandSeed = 21;
  const int x = Random(kWidth - 1), y = Random(kHeight - 1);
  for (const int bound : {0, t - t / 8 - 2, t - t / 8 - 1, t - t / 8, t - t / 8 + 1}) {
    const TBitmap src = MakeBitmap(kWidth, kHeight, [&](int i, int j) {
      const int ring = std::max(std::abs(i - x), std::abs(j - y));
      if (ring == 0) return RGB(100, 80, 60);
      return RGB(100 + tolerance(ring) - (ring == bound ? 0 : 1), 80, 60);
    });
    ExpectThePlainFormsPixels(src, 21, 0, "bounding ring " + std::to_string(bound));
  }
}

TEST(RegionGrowingChain, EightAndNineRenderAndFinish) {
  for (int effect : {8, 9}) {
    BasicRenderContext ctx = EffectContext(effect, {200, 10, 60, 160, 70});
    ctx.source = PhotoCrop("coffee.png", 250, 150, 50, 40);
    ctx.softenEdges = true;
    RunFullSizeEffect(ctx, effect);
    EXPECT_EQ(ctx.result.Width(), 50);
    EXPECT_EQ(ctx.result.Height(), 40);
    EXPECT_FALSE(ctx.progressShown) << effect;
    EXPECT_FALSE(ctx.busy) << effect << ": the renderer clears Busy at its end";
  }
}

// The box as the column scan finds it, from a scan along the rows: on
// scattered maps, on single pixels, and where the first pixel of the
// column scan is alone on the lowest row (the bottom then comes from the
// other pixels).
TEST(RegionGrowingMeasure, RowScanGivesTheColumnScansBox) {
  const TColor marker = 0x007FFF;
  const TBitmap src = PhotoCrop("coffee.png", 200, 100, 24, 20);
  std::vector<TBitmap> maps;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    RandSeed = seed;
    maps.push_back(MakeBitmap(24, 20, [&](int, int) { return Random(4 + seed) == 0 ? marker : clWhite; }));
  }
  maps.push_back(MakeBitmap(24, 20, [&](int x, int y) { return x == 9 && y == 7 ? marker : clWhite; }));
  maps.push_back(MakeBitmap(24, 20, [&](int x, int y) {
    return (x == 3 && y == 15) || (x > 5 && x < 12 && (y == 4 || y == 9)) ? marker : clWhite;
  }));
  maps.push_back(
      MakeBitmap(24, 20, [&](int x, int y) { return (x == 0 && y < 1) || (x == 1 && y == 0) ? marker : clWhite; }));
  for (size_t m = 0; m < maps.size(); ++m)
    for (const TRect& square : {Rect(0, 0, 24, 20), Rect(2, 3, 15, 18), Rect(5, 5, 5, 9)}) {
      const region_growing::RegionStats a = region_growing::MeasureRegion(src, maps[m], square, marker);
      const region_growing::RegionStats b = region_growing::MeasureRegionPlain(src, maps[m], square, marker);
      EXPECT_EQ(a.count, b.count) << m;
      EXPECT_EQ(a.sumR + 2 * a.sumG + 3 * a.sumB, b.sumR + 2 * b.sumG + 3 * b.sumB) << m;
      EXPECT_EQ(a.minX, b.minX) << m << " " << square.Left;
      EXPECT_EQ(a.maxX, b.maxX) << m << " " << square.Left;
      EXPECT_EQ(a.minY, b.minY) << m << " " << square.Left;
      EXPECT_EQ(a.maxY, b.maxY) << m << " " << square.Left;
    }
}

// The renderer against the pixel-by-pixel form on parts of every sample
// photograph: both papers at their defaults, at full size and in the
// preview (where the tolerance grows sixteen times faster), every slider at
// 0, every slider at its maximum, and a strong paper with a tight tolerance.
struct RegionGrowingSetting {
  int effect;
  int p[5];
  bool busy;
};
class RenderRegionGrowingPlain : public testing::TestWithParam<RegionGrowingSetting> {};

TEST_P(RenderRegionGrowingPlain, SamePixelsAsThePlainForm) {
  const RegionGrowingSetting& set = GetParam();
  const int* p = set.p;
  const std::string kind = set.effect == 8 ? "Watercolor" : "Impasto";
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    pictures.emplace_back(name, PhotoCrop(name, photo.Width() / 4, photo.Height() / 5, std::min(photo.Width(), 400),
                                          std::min(photo.Height(), 320)));
  }
  // Flat patches of a few colours, one of them the marker's: regions of one
  // colour meet the marks that earlier, dropped regions of it left.
  const TColor flat[] = {RGB(200, 40, 40), 0x007FFF, RGB(30, 60, 160), RGB(90, 127, 90)};
  pictures.emplace_back("flat",
                        MakeBitmap(150, 110, [&](int x, int y) { return flat[(x / 9 + y / 7 + x * y / 301) % 4]; }));
  for (const auto& [name, src] : pictures) {
    BasicRenderContext ctx = EffectContext(set.effect, {p[0], p[1], p[2], p[3], p[4]});
    BasicRenderContext plainCtx = EffectContext(set.effect, {p[0], p[1], p[2], p[3], p[4]});
    ctx.busy = plainCtx.busy = set.busy;
    TBitmap dst, plainDst;
    RandSeed = 4321;
    RenderRegionGrowing(ctx, src, dst, kind);
    const uint32_t seedAfter = RandSeed;
    RandSeed = 4321;
    plain::RenderRegionGrowing(plainCtx, src, plainDst, kind);
    EXPECT_EQ(seedAfter, RandSeed) << name;
    EXPECT_TRUE(dst.SamePixels(plainDst)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RenderRegionGrowingPlain,
                         testing::Values(RegionGrowingSetting{8, {200, 10, 60, 160, 70}, true},
                                         RegionGrowingSetting{9, {200, 10, 60, 140, 50}, true},
                                         RegionGrowingSetting{8, {200, 10, 60, 160, 70}, false},
                                         RegionGrowingSetting{9, {0, 0, 0, 0, 0}, true},
                                         RegionGrowingSetting{8, {255, 255, 100, 255, 255}, true},
                                         RegionGrowingSetting{9, {255, 3, 70, 127, 255}, true}));
