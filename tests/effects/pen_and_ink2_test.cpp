#include "effects/sketch/pen_and_ink2.h"

#include <gtest/gtest.h>

#include <cstring>

#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/random.h"
#include "tests/effects/reference/ink_plain.h"
#include "tests/support/photos.h"

namespace {

BasicRenderContext InkContext(int details, int shift, int simplification) {
  BasicRenderContext ctx;
  const int sliders[5] = {details, shift, simplification, 0, 0};
  ctx.LoadSliders(sliders);
  return ctx;
}

// The first stage as its definition gives it, on a copy of `bmp`.
TBitmap PlainFirstStage(const TBitmap& bmp, const BasicRenderContext& ctx) {
  TBitmap out(bmp), softened(bmp);
  SoftenBitmap(softened);
  TBitmap padded(bmp.Width() + 18, bmp.Height() + 18);
  for (int y = 0; y < padded.Height(); ++y) PaddedRow(bmp, 9, y, padded.ScanLine(y));
  SoftenBitmap(padded);
  const int64_t average[3] = {ctx.averageBlue, ctx.averageGreen, ctx.averageRed};
  plain::ThresholdPass(padded, out, average, 192 - ctx.sliders[1]);
  for (int y = 2; y <= bmp.Height() - 3; ++y)
    for (int x = 2; x <= bmp.Width() - 3; ++x) {
      const int s = plain::InkKernel(softened, x, y, 0) + plain::InkKernel(softened, x, y, 1) +
                    plain::InkKernel(softened, x, y, 2);
      if (s < (ctx.sliders[0] - 15) * 5) std::memset(out.ScanLine(y) + x * 3, 0, 3);
    }
  return out;
}

// One voting pass as its definition gives it; returns the flips.
int PlainVotePass(TBitmap& bmp, int simplification) {
  const int lo = simplification * 175, hi = (255 - simplification) * 175;
  TBitmap padded(bmp.Width() + 6, bmp.Height() + 6);
  for (int y = 0; y < bmp.Height(); ++y) std::memcpy(padded.ScanLine(y + 3) + 9, bmp.ScanLine(y), bmp.RowBytes());
  return plain::VotePass(padded, bmp, lo, hi);
}

// The second stage as its definition gives it.
void PlainSecondStage(TBitmap& bmp, int simplification) {
  for (int pass = 0; pass <= 10; ++pass)
    if (PlainVotePass(bmp, simplification) < 20) break;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      uint8_t* p = bmp.ScanLine(y) + x * 3;
      p[0] = p[1] = p[2];
    }
}

TEST(PenAndInk2Test, StagesMatchPlainFormsOnPhotos) {
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    BasicRenderContext ctx = InkContext(40, 160, 40);
    TBitmap fast(photo);
    ThresholdInkAdaptive(ctx, fast, 100);
    TBitmap slow = PlainFirstStage(photo, ctx);
    ASSERT_TRUE(fast.SamePixels(slow)) << name << ": first stage";
    SmoothInkContours(ctx, fast);
    PlainSecondStage(slow, 40);
    EXPECT_TRUE(fast.SamePixels(slow)) << name << ": second stage";
  }
}

TEST(PenAndInk2Test, UniformGreyIsWhiteExactlyWhenAboveItsThreshold) {
  // Grey g with a mean colour of g: white when 3g > 3 x ((5g + 192 - TB2) div 6).
  struct Case {
    int grey, shift;
  };
  const Case cases[] = {{100, 160}, {100, 192}, {100, 193}, {30, 255}, {200, 0}, {0, 255}, {255, 0}};
  for (const Case& c : cases) {
    BasicRenderContext ctx = InkContext(0, c.shift, 0);
    ctx.averageRed = ctx.averageGreen = ctx.averageBlue = c.grey;
    TBitmap bmp = MakeBitmap(24, 24, [&](int, int) { return RGB(c.grey, c.grey, c.grey); });
    ThresholdInkAdaptive(ctx, bmp, 100);
    const bool white = 3 * c.grey > 3 * ((5 * c.grey + 192 - c.shift) / 6);
    EXPECT_EQ(PixelAt(bmp, 6, 6), white ? clWhite : clBlack) << c.grey << " " << c.shift;
  }
}

TEST(PenAndInk2Test, VotesFlipAtTheirLimits) {
  // Simplification 100: a white pixel turns black at a vote of 17500 or
  // less, a black one white at 27125 or more. The centre of a 21 x 21 field
  // of red v has the vote 168 v + 7 x its own red.
  struct Case {
    int field, centre, expected;
  };
  const Case cases[] = {
      {93, 255, 0},    // 15624 + 1785 = 17409
      {94, 255, 255},  // 15792 + 1785 = 17577
      {162, 0, 255},   // 27216
      {161, 0, 0},     // 27048
  };
  for (const Case& c : cases) {
    BasicRenderContext ctx = InkContext(0, 0, 100);
    TBitmap bmp = MakeBitmap(21, 21, [&](int x, int y) {
      const int v = x == 10 && y == 10 ? c.centre : c.field;
      return RGB(v, v, v);
    });
    SmoothInkContours(ctx, bmp);
    EXPECT_EQ(PixelAt(bmp, 10, 10), RGB(c.expected, c.expected, c.expected)) << c.field << " " << c.centre;
  }
}

TEST(PenAndInk2Test, ZeroSimplificationOnlyClosesTheDisplay) {
  BasicRenderContext ctx = InkContext(40, 160, 0);
  ctx.progressShown = true;
  const TBitmap before = MakeBitmap(8, 8, [](int x, int y) { return (x + y) % 3 ? clWhite : RGB(0, 0, 200); });
  TBitmap bmp(before);
  SmoothInkContours(ctx, bmp);
  EXPECT_TRUE(bmp.SamePixels(before));
  ASSERT_EQ(ctx.progress.size(), 1u);
  EXPECT_EQ(ctx.progress[0].step, BasicRenderContext::ProgressStep::Close);
}

TEST(PenAndInk2Test, APictureAtRestCostsOnePass) {
  BasicRenderContext ctx = InkContext(0, 0, 40);
  TBitmap bmp = MakeBitmap(30, 30, [](int x, int) { return x < 15 ? clBlack : clWhite; });
  SmoothInkContours(ctx, bmp);
  EXPECT_EQ(ctx.processMessagesCalls, 1) << "one pass of 30 rows lets the loop run once, at row 0";
}

TEST(PenAndInk2Test, DisplayStaysOpenThroughTheLastPass) {
  // Noise keeps flipping more than 20 pixels in each of the 11 passes.
  BasicRenderContext ctx = InkContext(0, 0, 90);
  RandSeed = 4;
  TBitmap bmp = MakeBitmap(40, 40, [](int, int) { return Random(2) ? clWhite : clBlack; });
  std::vector<bool> shown;
  ctx.onProcessMessages = [&] { shown.push_back(ctx.progressShown); };
  ShowProgress(ctx, 0, 100, 1, 2);  // the first stage opened it
  SmoothInkContours(ctx, bmp);
  ASSERT_EQ(shown.size(), 11u) << "the fixture should take all 11 passes";
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i]) << "pass " << i;
  EXPECT_FALSE(ctx.progressShown);
}

TEST(PenAndInk2Test, StopInTheFirstStageKeepsTheRowsNotReached) {
  BasicRenderContext ctx = InkContext(40, 160, 40);
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap bmp(photo);
  ThresholdInkAdaptive(ctx, bmp, 100);
  // The loop runs at padded row 50, picture row 45: the rows below it are untouched.
  EXPECT_EQ(PixelAt(bmp, 100, 46), PixelAt(photo, 100, 46));
  EXPECT_EQ(PixelAt(bmp, 300, 399), PixelAt(photo, 300, 399));
  const TColor done = PixelAt(bmp, 100, 45);
  EXPECT_TRUE(done == clWhite || done == clBlack);
}

TEST(PenAndInk2Test, StopInTheSecondStageKeepsTheRowsNotReached) {
  // The loop runs at rows 0, 50 and 100 of the first pass; the stop asked
  // at row 100 leaves rows 0..100 voted and the rest as the first stage
  // left them, however the rows were shared among threads.
  BasicRenderContext first = InkContext(40, 160, 40);
  TBitmap start(LoadPhoto("coffee.png"));
  ThresholdInkAdaptive(first, start, 100);
  TBitmap voted(start);
  PlainVotePass(voted, 40);
  BasicRenderContext ctx = InkContext(40, 160, 40);
  int calls = 0;
  ctx.onProcessMessages = [&] { ctx.stopRequested = ++calls == 3; };
  TBitmap bmp(start);
  SmoothInkContours(ctx, bmp);
  ASSERT_EQ(calls, 3);
  for (int y = 0; y < bmp.Height(); ++y) {
    const TBitmap& expected = y <= 100 ? voted : start;
    ASSERT_EQ(std::memcmp(bmp.ScanLine(y), expected.ScanLine(y), bmp.RowBytes()), 0) << "row " << y;
  }
}

TEST(PenAndInk2Test, TinyPicturesDoNotFail) {
  const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {3, 3}};
  for (const auto& s : sizes) {
    BasicRenderContext ctx = InkContext(40, 160, 40);
    TBitmap bmp = MakeBitmap(s[0], s[1], [](int x, int) { return RGB(40 * x, 90, 90); });
    ThresholdInkAdaptive(ctx, bmp, 100);
    SmoothInkContours(ctx, bmp);
    EXPECT_EQ(bmp.Width(), s[0]);
    EXPECT_FALSE(ctx.progressShown);
  }
}

}  // namespace
