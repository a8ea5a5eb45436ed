#include "imaging/local_contrast.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "tests/imaging/reference/plain_forms.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

TBitmap Uniform(int w, int h, TColor c) {
  TBitmap b(w, h);
  b.Fill(c);
  return b;
}

using Step = BasicRenderContext::ProgressStep;

}  // namespace

TEST(EnhanceLocalContrast, UniformPictureOfTheAverageColourIsUnchanged) {
  BasicRenderContext ctx;  // averages 116, 149, 69
  TBitmap b = Uniform(20, 18, RGB(116, 149, 69));
  EnhanceLocalContrast(ctx, b, 100);
  // Away from the white bands on the right and at the bottom (their windows
  // reach them from 4 pixels before the edge).
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(PixelAt(b, x, y), RGB(116, 149, 69)) << x << "," << y;
  // The last row and column are treated too: there the band pulls the mean up.
  EXPECT_NE(PixelAt(b, 19, 17), RGB(116, 149, 69));
  EXPECT_NE(PixelAt(b, 19, 0), RGB(116, 149, 69));
}

TEST(EnhanceLocalContrast, PushesAwayFromTheBlendOfMeanAndAverage) {
  BasicRenderContext ctx;
  ctx.averageRed = ctx.averageGreen = ctx.averageBlue = 100;
  TBitmap b = Uniform(20, 20, Grey(200));
  EnhanceLocalContrast(ctx, b, 100);
  // t = (100 + 400) div 3 = 166: 200 + (200 - 166) = 234.
  EXPECT_EQ(PixelAt(b, 0, 0), Grey(234));
  EXPECT_EQ(PixelAt(b, 15, 15), Grey(234));
  // In the corner 56 of the 80 neighbours are white: m = (24 x 200 + 56 x
  // 255) div 80 = 238, t = 192, 200 + 8 = 208.
  EXPECT_EQ(PixelAt(b, 19, 19), Grey(208));
}

TEST(EnhanceLocalContrast, LetsEventsRunEvery25RowsWhileBusy) {
  for (const bool busy : {true, false}) {
    BasicRenderContext ctx;
    ctx.busy = busy;
    TBitmap b = Uniform(3, 71, Grey(50));
    EnhanceLocalContrast(ctx, b, 30);
    // Rows 20, 45 and 70 (25, 50 and 75 in the padded copy).
    EXPECT_EQ(ctx.processMessagesCalls, busy ? 3 : 0);
  }
}

TEST(AdaptiveDetailFilter, FlatPixelsGoToTheirMeanAndDetailIsSharpened) {
  BasicRenderContext ctx;  // half averages 58, 74, 34
  // Background 100; (5, 5) stands out in red only; (15, 5) by less than the
  // limits in every channel.
  TBitmap b = MakeBitmap(21, 12, [](int x, int y) {
    if (x == 5 && y == 5) return RGB(250, 100, 120);
    if (x == 15 && y == 5) return RGB(130, 130, 130);
    return Grey(100);
  });
  AdaptiveDetailFilter(ctx, b, 100);
  // Detail: every channel moves away from its mean 100, blue included.
  EXPECT_EQ(PixelAt(b, 5, 5), RGB(255, 100, 140));
  // Flat: exactly its mean.
  EXPECT_EQ(PixelAt(b, 15, 5), Grey(100));
  // A neighbour of the detail pixel: mean (79 x 100 + 250) div 80 = 101 in
  // red, so red becomes 100 - (-1) = 101.
  EXPECT_EQ(GetRValue(PixelAt(b, 6, 5)), 101);
}

TEST(AdaptiveDetailFilter, PercentZeroChangesNothing) {
  BasicRenderContext ctx;
  TBitmap b = MakeBitmap(13, 11, [](int x, int y) { return RGB(x * 19, y * 23, (x * y) % 256); });
  const TBitmap before(b);
  AdaptiveDetailFilter(ctx, b, 0);
  EXPECT_TRUE(b.SamePixels(before));
  EXPECT_EQ(ctx.processMessagesCalls, 0);
}

TEST(LocalMeanFilters, AgreeWithThePlainFormsOnPhotographs) {
  const struct { int64_t red, green, blue; } averages[] = {{116, 149, 69}, {30, 200, 128}};
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const auto& a : averages) {
      const int64_t bgr[3] = {a.blue, a.green, a.red};
      BasicRenderContext ctx;
      ctx.SetAverageColour(a.red, a.green, a.blue);
      for (const int percent : {10, 35, 100}) {
        TBitmap enhanced(photo), detailed(photo);
        plain::EnhanceLocalContrast(enhanced, percent, bgr);
        plain::AdaptiveDetailFilter(detailed, percent, bgr);
        for (const int threads : TestThreadCounts()) {
          WorkerThreadsScope scope(threads);
          TBitmap fast(photo);
          EnhanceLocalContrast(ctx, fast, percent);
          EXPECT_TRUE(fast.SamePixels(enhanced))
              << "EnhanceLocalContrast " << percent << " " << name << ", " << threads;
          fast = photo;
          AdaptiveDetailFilter(ctx, fast, percent);
          EXPECT_TRUE(fast.SamePixels(detailed))
              << "AdaptiveDetailFilter " << percent << " " << name << ", " << threads;
        }
      }
    }
  }
}

TEST(BlockLocalContrast, TwoOffsetPassesOnA25PixelSquare) {
  // Uniform 200, strength 50 (25 %). First pass: blocks at 0 and 10 (20..24
  // untouched), the level pulled towards each block's mean along the row:
  // 209 then 204. Second pass: blocks at 5 and 15 over that result.
  BasicRenderContext ctx;
  TBitmap b = Uniform(25, 25, Grey(200));
  BlockLocalContrast(ctx, b, 50);
  const struct {
    int x, y, v;
  } cases[] = {
      {0, 0, 209},   {12, 0, 204},  {22, 0, 200},  {2, 22, 200}, {7, 7, 219}, {12, 12, 213}, {22, 7, 204}, {7, 22, 208},
      {17, 17, 209}, {22, 22, 204}, {12, 22, 208}, {17, 7, 209}, {4, 4, 209}, {4, 14, 209},  {14, 4, 204},
  };
  for (const auto& c : cases) EXPECT_EQ(PixelAt(b, c.x, c.y), Grey(c.v)) << c.x << "," << c.y;
}

TEST(BlockLocalContrast, ProgressOnlyAtStrength20AndEventsOnlyWhileThePanelIsHidden) {
  BasicRenderContext ctx;
  TBitmap b = Uniform(30, 45, Grey(90));
  BlockLocalContrast(ctx, b, 50);
  EXPECT_TRUE(ctx.progress.empty());
  // Block rows 0..3 in each pass.
  EXPECT_EQ(ctx.processMessagesCalls, 8);

  BasicRenderContext twenty;
  BlockLocalContrast(twenty, b, 20);
  ASSERT_FALSE(twenty.progress.empty());
  EXPECT_EQ(twenty.progress.front().step, Step::Open);
  EXPECT_EQ(twenty.progress.back().step, Step::Close);
  EXPECT_FALSE(twenty.progressShown);

  BasicRenderContext panel;
  panel.panelVisible = true;
  BlockLocalContrast(panel, b, 20);
  EXPECT_EQ(panel.processMessagesCalls, 0);
  EXPECT_TRUE(panel.progress.empty());
}

TEST(BlockLocalContrast, TinyPicturesGetOneBlockAndReportWithoutATotal) {
  for (const auto& [w, h] : {std::pair{7, 4}, std::pair{12, 16}, std::pair{1, 1}, std::pair{0, 3}}) {
    BasicRenderContext ctx;
    TBitmap b = Uniform(w, h, Grey(180));
    BlockLocalContrast(ctx, b, 20);
  }
  // 12 x 16: one block row in each pass, totals of 0; the second closes.
  BasicRenderContext ctx;
  TBitmap b = Uniform(12, 16, Grey(180));
  BlockLocalContrast(ctx, b, 20);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
}

TEST(BlockLocalContrast, APartBlockIsMeasuredWithWhatTheBlockPictureHeld) {
  // 7 x 4: the one block copies 28 pixels of 100 into the white 10 x 10 block
  // picture: mean (28 x 100 + 72 x 255) div 100 = 211, level 169, and
  // 100 + (-69 x 25) div 100 = 83. No block of the shifted grid fits.
  BasicRenderContext ctx;
  TBitmap b = Uniform(7, 4, Grey(100));
  BlockLocalContrast(ctx, b, 50);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(b, x, y), Grey(83)) << x << "," << y;
}

TEST(BlockLocalContrast, StopsAfterABlockRowOrABlockOfThePassOverTheGrid) {
  const TBitmap start = MakeBitmap(40, 40, [](int x, int y) { return Grey(60 + x * 3 + y); });
  // Stop while events run after the first block row: the rows below stay.
  BasicRenderContext ctx;
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  TBitmap b(start);
  BlockLocalContrast(ctx, b, 50);
  EXPECT_EQ(ctx.processMessagesCalls, 1);
  EXPECT_NE(PixelAt(b, 3, 3), PixelAt(start, 3, 3));
  for (int x = 0; x < 40; ++x) EXPECT_EQ(PixelAt(b, x, 10), PixelAt(start, x, 10));

  // With the panel shown the first pass runs through; the second stops after
  // its first block.
  BasicRenderContext panel;
  panel.panelVisible = true;
  panel.stopRequested = true;
  TBitmap full(start), stopped(start);
  BasicRenderContext plainRun;
  plainRun.panelVisible = true;
  BlockLocalContrast(plainRun, full, 50);
  BlockLocalContrast(panel, stopped, 50);
  EXPECT_NE(PixelAt(stopped, 30, 8), PixelAt(full, 30, 8));  // block (2, 0) of the second pass not done
  EXPECT_EQ(PixelAt(stopped, 8, 8), PixelAt(full, 8, 8));    // block (0, 0) of it done
}

TEST(ComputeAverageColour, MeansOfEachChannelSummedFromZero) {
  BasicRenderContext ctx;
  ctx.SetAverageColour(500, 600, 700);
  TBitmap b = Uniform(7, 3, RGB(10, 20, 30));
  ComputeAverageColour(ctx, b);
  EXPECT_EQ(ctx.averageRed, 10);
  EXPECT_EQ(ctx.averageGreen, 20);
  EXPECT_EQ(ctx.averageBlue, 30);
  TBitmap halves = MakeBitmap(2, 1, [](int x, int) { return x ? RGB(255, 1, 0) : RGB(0, 0, 0); });
  ComputeAverageColour(ctx, halves);
  EXPECT_EQ(ctx.averageRed, 127);
  EXPECT_EQ(ctx.averageGreen, 0);
  EXPECT_EQ(ctx.averageBlue, 0);
}

TEST(ComputeAverageColour, EmptyPictureIsRefusedAndTheAveragesStay) {
  BasicRenderContext ctx;
  TBitmap empty;
  EXPECT_THROW(ComputeAverageColour(ctx, empty), EInvalidGraphic);
  EXPECT_EQ(ctx.averageRed, 116);
  EXPECT_EQ(ctx.averageGreen, 149);
  EXPECT_EQ(ctx.averageBlue, 69);
}

TEST(LocalContrastFilters, RunOnEverySamplePhotograph) {
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    BasicRenderContext ctx;
    ComputeAverageColour(ctx, photo);
    EXPECT_GE(ctx.averageRed, 0);
    EXPECT_LE(ctx.averageRed, 255);
    TBitmap b(photo);
    BlockLocalContrast(ctx, b, 50);
    EXPECT_EQ(b.Width(), photo.Width()) << name;
  }
}

TEST(LocalMeanFilters, AgreeWithThePlainFormsAcrossRoundsOfBands) {
  // Tall enough for several rounds of bands on every thread count, so rows
  // near a round's end are read by the next round as they were.
  const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap tall(photo.Width(), photo.Height() * 4);
  for (int y = 0; y < tall.Height(); ++y) {
    const int sy = (y / photo.Height()) % 2 ? photo.Height() - 1 - y % photo.Height() : y % photo.Height();
    std::copy_n(photo.ScanLine(sy), photo.RowBytes(), tall.ScanLine(y));
  }
  const int64_t bgr[3] = {69, 149, 116};
  TBitmap enhanced(tall), detailed(tall);
  plain::EnhanceLocalContrast(enhanced, 60, bgr);
  plain::AdaptiveDetailFilter(detailed, 60, bgr);
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext ctx;
    ctx.busy = true;
    TBitmap fast(tall);
    EnhanceLocalContrast(ctx, fast, 60);
    EXPECT_TRUE(fast.SamePixels(enhanced)) << threads << " threads";
    EXPECT_EQ(ctx.processMessagesCalls, tall.Height() / 25) << threads << " threads";
    fast = tall;
    AdaptiveDetailFilter(ctx, fast, 60);
    EXPECT_TRUE(fast.SamePixels(detailed)) << threads << " threads";
  }
}

// The rows of blocks go to all threads; on a photograph they must match the
// plain block-by-block passes, at one thread and at several, run through
// and stopped in the event loop of either pass.
TEST(BlockLocalContrast, RowsOfBlocksOnAllThreadsMatchThePlainPassesOnAPhoto) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  const int rows = (photo.Height() - 10) / 10 + 1;
  for (const int stopAtCall : {0, 7, rows + 9}) {
    auto run = [&](auto render) {
      BasicRenderContext ctx;
      ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == stopAtCall; };
      TBitmap b(photo);
      render(ctx, b);
      return std::make_pair(std::move(b), ctx.processMessagesCalls);
    };
    const auto slow = run([](BasicRenderContext& ctx, TBitmap& b) { plain::BlockLocalContrast(ctx, b, 25); });
    for (const int threads : TestThreadCounts()) {
      WorkerThreadsScope scope(threads);
      const auto fast = run([](BasicRenderContext& ctx, TBitmap& b) { BlockLocalContrast(ctx, b, 50); });
      EXPECT_TRUE(fast.first.SamePixels(slow.first)) << "stop at " << stopAtCall << ", " << threads << " threads";
      EXPECT_EQ(fast.second, slow.second) << "stop at " << stopAtCall << ", " << threads << " threads";
    }
  }
}
