#include "imaging/median.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "tests/imaging/reference/plain_forms.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

using Step = BasicRenderContext::ProgressStep;

class MedianTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMedianHistogram(); }
};

}  // namespace

TEST_F(MedianTest, MedianOfValuesTakesTheLowMiddleRank) {
  const struct {
    std::vector<uint16_t> values;
    int rank, start, expected;
  } cases[] = {
      {{5, 3, 9, 1, 7, 2, 8, 4, 6}, 4, 1, 4},  // 3 x 3: the 4th smallest
      {{40, 10, 30, 20}, 1, 10, 10},           // 2 x 2: the smallest
      {{7, 7, 7, 7}, 1, 7, 7},
      {{255, 0, 255, 255}, 1, 0, 0},
      {{200, 200, 100, 100}, 2, 100, 100},
      {{9, 9, 3, 3}, 1, 5, 9},  // a start above the minimum skips what lies below it
      {{1, 2, 3, 4}, 3, 5, 0},  // none reaches the rank from 5 up
  };
  for (const auto& c : cases) {
    MedianHistogram[256] = c.rank;
    MedianHistogram[257] = static_cast<int32_t>(c.values.size()) - 1;
    EXPECT_EQ(MedianOfValues(c.values, static_cast<int>(c.values.size()) - 1, c.start), c.expected);
  }
  // The counters hold the last window's counts.
  EXPECT_EQ(MedianHistogram[1], 1);
  EXPECT_EQ(MedianHistogram[4], 1);
}

TEST_F(MedianTest, MedianOfValuesRefusesIndicesAndValuesOutOfRange) {
  const std::vector<uint16_t> values{1, 2, 3, 4};
  MedianHistogram[256] = 1;
  MedianHistogram[257] = 4;  // one past the last value
  EXPECT_THROW(MedianOfValues(values, 3, 0), ERangeError);
  MedianHistogram[257] = 3;
  EXPECT_THROW(MedianOfValues(values, 7, 0), ERangeError);
  const std::vector<uint16_t> large{1, 256, 3, 4};
  EXPECT_THROW(MedianOfValues(large, 3, 0), ERangeError);
  try {
    MedianOfValues(values, 3, -1);
    FAIL();
  } catch (const ERangeError& e) {
    EXPECT_NE(e.Message().find("MedianOfValues"), std::string::npos);
  }
}

TEST(SortBytes, CountingSortBothWays) {
  const struct {
    std::vector<uint8_t> in;
    int ascending;
    std::vector<uint8_t> out;
  } cases[] = {
      {{3, 1, 2}, 0, {3, 2, 1}},
      {{3, 1, 2}, 1, {1, 2, 3}},
      {{255, 0, 7, 0, 255}, 1, {0, 0, 7, 255, 255}},
      {{255, 0, 7, 0, 255}, 2, {255, 255, 7, 0, 0}},
      {{}, 1, {}},
  };
  for (auto c : cases) {
    SortBytes(c.in, c.ascending);
    EXPECT_EQ(c.in, c.out);
  }
}

namespace {

// 9 x 9, background 50, the 3 x 3 window around (4, 4) holding 1..9 and the
// 2 x 2 window ending at (7, 7) holding 10, 20, 30, 40.
TBitmap RankFixture() {
  return MakeBitmap(9, 9, [](int x, int y) {
    if (x >= 3 && x <= 5 && y >= 3 && y <= 5) return Grey((y - 3) * 3 + (x - 3) + 1);
    if (x >= 6 && y >= 6 && x <= 7 && y <= 7) return Grey(10 * ((y - 6) * 2 + (x - 6) + 1));
    return Grey(50);
  });
}

}  // namespace

TEST_F(MedianTest, HistogramFilterWorkedValues) {
  const TBitmap src = RankFixture();
  BasicRenderContext ctx;
  TBitmap three(9, 9), two(9, 9);
  MedianFilterHistogram(ctx, src, three, 3, 1, 1);
  MedianFilterHistogram(ctx, src, two, 2, 1, 1);
  EXPECT_EQ(PixelAt(three, 4, 4), Grey(4));  // one below the middle of 1..9
  // Size 2 takes columns and rows x - 1 .. x: the smallest of 10, 20, 30, 40.
  EXPECT_EQ(PixelAt(two, 7, 7), Grey(10));
  EXPECT_EQ(PixelAt(two, 1, 1), Grey(50));
}

TEST_F(MedianTest, HistogramFilterSizeIsLimitedTo2Through11) {
  const TBitmap src = MakeBitmap(16, 14, [](int x, int y) { return RGB(x * 15, y * 17, (x * y * 7) % 256); });
  BasicRenderContext ctx;
  const struct { int given, used; } cases[] = {{12, 11}, {100, 11}, {1, 2}, {-3, 2}};
  for (const auto& c : cases) {
    TBitmap given(16, 14), used(16, 14);
    MedianFilterHistogram(ctx, src, given, c.given, 1, 1);
    MedianFilterHistogram(ctx, src, used, c.used, 1, 1);
    EXPECT_TRUE(given.SamePixels(used)) << c.given;
  }
}

TEST_F(MedianTest, HistogramFilterOnAUniformPictureWhitensOnlyTheBottomRightCorner) {
  TBitmap src(12, 10);
  src.Fill(Grey(30));
  BasicRenderContext ctx;
  TBitmap dst(12, 10);
  MedianFilterHistogram(ctx, src, dst, 5, 1, 1);
  // The corner's window: 3 x 3 of the picture, 16 of 25 white; the 12th
  // smallest is white.
  EXPECT_EQ(PixelAt(dst, 11, 9), clWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PixelAt(dst, x, y), Grey(30)) << x << "," << y;
  // Left and top take the picture from further in: all dark.
  EXPECT_EQ(PixelAt(dst, 0, 9), Grey(30));
}

TEST_F(MedianTest, HistogramFilterStopLeavesTheDestination) {
  const TBitmap src = RankFixture();
  TBitmap dst(9, 9);
  dst.Fill(clRed);
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext ctx;
    ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == 6; };
    MedianFilterHistogram(ctx, src, dst, 3, 1, 1);
    EXPECT_EQ(ctx.processMessagesCalls, 6);
    EXPECT_EQ(PixelAt(dst, 0, 0), clRed);
    EXPECT_EQ(PixelAt(dst, 8, 8), clRed);
  }

  // With the panel shown events do not run, but the stop is still tested.
  BasicRenderContext panel;
  panel.panelVisible = true;
  panel.stopRequested = true;
  MedianFilterHistogram(panel, src, dst, 3, 1, 1);
  EXPECT_EQ(panel.processMessagesCalls, 0);
  EXPECT_EQ(PixelAt(dst, 4, 4), clRed);
}

TEST_F(MedianTest, HistogramFilterProgressClosesOnlyAfterTheLastRow) {
  // Pictures only a few rows taller than the window (no rows to count by
  // the picture's height alone) and a larger one.
  for (const auto& [w, h, size] :
       {std::tuple{6, 6, 5}, std::tuple{4, 3, 2}, std::tuple{7, 13, 11}, std::tuple{20, 30, 3}}) {
    BasicRenderContext ctx;
    bool closedEarly = false;
    ctx.onProcessMessages = [&] { closedEarly |= !ctx.progressShown; };
    TBitmap src(w, h), dst(w, h);
    MedianFilterHistogram(ctx, src, dst, size, 1, 1);
    EXPECT_FALSE(closedEarly) << w << " x " << h << " size " << size;
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.front().step, Step::Open);
    EXPECT_EQ(ctx.progress.back().step, Step::Close);
    EXPECT_EQ(
        std::count_if(ctx.progress.begin(), ctx.progress.end(), [](const auto& e) { return e.step == Step::Close; }),
        1);
  }
  // Pass 1 of 2 leaves the display open at half way.
  BasicRenderContext ctx;
  TBitmap src(10, 10), dst(10, 10);
  MedianFilterHistogram(ctx, src, dst, 3, 1, 2);
  EXPECT_TRUE(ctx.progressShown);
  EXPECT_EQ(ctx.lastPercent, 50);
}

TEST_F(MedianTest, HistogramFilterRefusesASmallerDestination) {
  BasicRenderContext ctx;
  TBitmap src(8, 8), dst(8, 7);
  dst.Fill(clRed);
  EXPECT_THROW(MedianFilterHistogram(ctx, src, dst, 3, 1, 1), ERangeError);
  EXPECT_EQ(PixelAt(dst, 0, 0), clRed);
  TBitmap alpha(8, 8, pf32bit);
  EXPECT_THROW(MedianFilterHistogram(ctx, alpha, alpha, 3, 1, 1), EInvalidGraphic);
}

TEST_F(MedianTest, HistogramFilterOnALargerDestinationWhitensWhatNoWindowReaches) {
  const TBitmap src = RankFixture();
  BasicRenderContext ctx;
  TBitmap dst(14, 12), expected(14, 12);
  plain::MedianFilterHistogram(src, expected, 3);
  // Twice: the second run's result may take the memory of the first's red
  // destination, which the filter must whiten where no window reaches.
  for (int run = 0; run < 2; ++run) {
    dst.Fill(clRed);
    MedianFilterHistogram(ctx, src, dst, 3, 1, 1);
    EXPECT_TRUE(dst.SamePixels(expected));
    EXPECT_EQ(PixelAt(dst, 13, 11), clWhite);
  }
}

TEST(MedianFilterSorted, WorkedValues) {
  BasicRenderContext ctx;
  // Interior: the middle of 1..9.
  const TBitmap src = RankFixture();
  EXPECT_EQ(PixelAt(MedianFilterSorted(ctx, src, 3), 4, 4), Grey(5));
  const struct {
    int w, h;
    std::vector<int> values;  // row by row
    int x, y, expected;
  } cases[] = {
      // A corner window of 4 values: the upper-middle and the one above it.
      {3, 3, {1, 2, 9, 3, 4, 9, 9, 9, 9}, 0, 0, 3},
      // An edge window of 6 values 1..6: (4 + 5) div 2.
      {3, 3, {1, 2, 3, 4, 5, 6, 200, 200, 200}, 1, 0, 4},
      // Two values (a one-pixel-wide picture): their mean, nothing beyond.
      {1, 2, {10, 30}, 0, 0, 20},
      {1, 2, {10, 30}, 0, 1, 20},
      {2, 1, {255, 254}, 1, 0, 254},
      // Three values in a column: the middle.
      {1, 3, {90, 10, 50}, 0, 1, 50},
  };
  for (const auto& c : cases) {
    const TBitmap b = MakeBitmap(c.w, c.h, [&](int x, int y) { return Grey(c.values[y * c.w + x]); });
    EXPECT_EQ(PixelAt(MedianFilterSorted(ctx, b, 3), c.x, c.y), Grey(c.expected))
        << c.w << " x " << c.h << " at " << c.x << "," << c.y;
  }
}

TEST(MedianFilterSorted, UniformPictureAndSizesZeroAndOne) {
  BasicRenderContext ctx;
  TBitmap uniform(7, 5);
  uniform.Fill(RGB(10, 200, 99));
  EXPECT_TRUE(MedianFilterSorted(ctx, uniform, 5).SamePixels(uniform));
  const TBitmap src = RankFixture();
  EXPECT_TRUE(MedianFilterSorted(ctx, src, 0).SamePixels(src));
  EXPECT_TRUE(MedianFilterSorted(ctx, src, 1).SamePixels(src));
  TBitmap empty;
  EXPECT_TRUE(MedianFilterSorted(ctx, empty, 3).Empty());
  EXPECT_THROW(MedianFilterSorted(ctx, src, -1), ERangeError);
}

TEST(MedianFilterSorted, StopLeavesTheColumnsNotYetDoneWhite) {
  // Stops seen before column 10, 32, 33 and 130 of a 200-column picture;
  // with threads the columns after the stop are done too and whitened again.
  for (const auto& [threads, done] : {std::pair{1, 10}, {1, 32}, {1, 33}, {1, 0}, {4, 10}, {4, 130}, {16, 1}}) {
    WorkerThreadsScope scope(threads);
    TBitmap src(200, 6);
    src.Fill(clBlack);
    BasicRenderContext ctx;
    ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == done + 1; };
    for (const int size : {3, 5}) {
      ctx.processMessagesCalls = 0;
      ctx.stopRequested = false;
      const TBitmap out = MedianFilterSorted(ctx, src, size);
      EXPECT_EQ(ctx.processMessagesCalls, done + 1);
      for (int x = 0; x < 200; ++x)
        EXPECT_EQ(PixelAt(out, x, 5), x < done ? clBlack : clWhite) << threads << " threads, " << done << " " << x;
    }
  }
}

TEST_F(MedianTest, FastFormsAgreeWithThePlainFormsOnPhotographs) {
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    BasicRenderContext ctx;
    // The larger windows on the smaller photographs: the plain forms take
    // their time.
    const bool small = photo.Width() * photo.Height() < 200000;
    // Every lane width at one thread, the widest at many.
    const struct {
      int threads;
      MedianLanes lanes;
    } runs[] = {{1, MedianLanes::Widest},
                {1, MedianLanes::UpTo32},
                {1, MedianLanes::Sixteen},
                {TestThreadCounts().back(), MedianLanes::Widest}};
    for (const int size : small ? std::vector{2, 3, 4, 5, 6, 7, 8, 9, 10, 11} : std::vector{3, 5, 6}) {
      TBitmap expected(photo.Width(), photo.Height());
      plain::MedianFilterHistogram(photo, expected, size);
      for (const auto& run : runs) {
        WorkerThreadsScope scope(run.threads);
        UseMedianLanes(run.lanes);
        TBitmap fast(photo.Width(), photo.Height());
        MedianFilterHistogram(ctx, photo, fast, size, 1, 1);
        EXPECT_TRUE(fast.SamePixels(expected)) << "MedianFilterHistogram " << size << " " << name << ", " << run.threads
                                               << " threads, lanes " << static_cast<int>(run.lanes);
      }
    }
    for (const int size : small ? std::vector{0, 3, 4, 5, 9} : std::vector{3, 4, 5}) {
      const TBitmap expected = plain::MedianFilterSorted(photo, size);
      for (const auto& run : runs) {
        WorkerThreadsScope scope(run.threads);
        UseMedianLanes(run.lanes);
        EXPECT_TRUE(MedianFilterSorted(ctx, photo, size).SamePixels(expected))
            << "MedianFilterSorted " << size << " " << name << ", " << run.threads << " threads, lanes "
            << static_cast<int>(run.lanes);
      }
    }
    UseMedianLanes(MedianLanes::Widest);
  }
}

TEST_F(MedianTest, FastFormsAgreeOnPicturesThinnerThanTheWindow) {
  BasicRenderContext ctx;
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{6, 2}, std::pair{3, 12}}) {
    const TBitmap b = MakeBitmap(w, h, [](int x, int y) { return RGB((x * 71 + y * 13) % 256, y * 40, x * 90); });
    for (const int size : {2, 3, 5, 11}) {
      TBitmap fast(w, h), expected(w, h);
      MedianFilterHistogram(ctx, b, fast, size, 1, 1);
      plain::MedianFilterHistogram(b, expected, size);
      EXPECT_TRUE(fast.SamePixels(expected)) << w << " x " << h << " size " << size;
      EXPECT_TRUE(MedianFilterSorted(ctx, b, size).SamePixels(plain::MedianFilterSorted(b, size)))
          << w << " x " << h << " size " << size;
    }
  }
}
