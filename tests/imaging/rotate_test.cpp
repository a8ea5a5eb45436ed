#include "imaging/rotate.h"

#include <gtest/gtest.h>

#include <tuple>

#include "imaging/basic_context.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "tests/imaging/reference/rotate_reference.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

using Step = BasicRenderContext::ProgressStep;

TColor Pattern(int x, int y) {
  return RGB((x * 7 + y * 3) & 255, (x * 13 + y * 29) & 255, (x * 5 + y * 17 + 40) & 255);
}

constexpr TColor White = RGB(255, 255, 255);

}  // namespace

TEST(RotateBitmapKeepSize, ZeroDegreesIsAnExactCopy) {
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 3}, {7, 5}, {10, 10}}) {
    BasicRenderContext ctx;
    const TBitmap src = MakeBitmap(w, h, Pattern);
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, 0);
    EXPECT_TRUE(dst.SamePixels(src)) << w << " x " << h;
  }
}

TEST(RotateBitmapKeepSize, HalfTurnKeepsEvenSizesAndLosesAColumnOnOddWidths) {
  const struct { int w, h; } cases[] = {{4, 6}, {8, 2}, {5, 4}, {7, 2}};
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    const TBitmap src = MakeBitmap(c.w, c.h, Pattern);
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, 180);
    ASSERT_EQ(dst.Width(), c.w);
    ASSERT_EQ(dst.Height(), c.h);
    const bool odd = c.w % 2 == 1;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Odd widths mirror about a centre one column off: column x takes
        // column W - 2 - x, and the last column is left white.
        const int sx = odd ? c.w - 2 - x : c.w - 1 - x;
        EXPECT_EQ(PixelAt(dst, x, y), sx < 0 ? White : Pattern(sx, c.h - 1 - y))
            << c.w << " x " << c.h << " at " << x << ", " << y;
      }
  }
}

TEST(RotateBitmapKeepSize, FortyDegreesGrowsToTheBoundingBox) {
  // s = -0.6428, c = 0.7660: BW = 514 + 766 = 1280, BH = 643 + 613 = 1256.
  BasicRenderContext ctx;
  TBitmap src(1000, 800);
  src.Fill(RGB(10, 20, 30));
  TBitmap dst;
  RotateBitmapKeepSize(ctx, src, dst, 40);
  ASSERT_EQ(dst.Width(), 1280);
  ASSERT_EQ(dst.Height(), 1256);
  for (const auto& [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 1255}, {1279, 1255}}) EXPECT_EQ(PixelAt(dst, x, y), White);
  EXPECT_EQ(PixelAt(dst, 640, 628), RGB(10, 20, 30));
  // Any other angle keeps the size.
  for (const int degrees : {41, -40, 39, 400}) {
    RotateBitmapKeepSize(ctx, src, dst, degrees);
    EXPECT_EQ(dst.Width(), 1000) << degrees;
    EXPECT_EQ(dst.Height(), 800) << degrees;
  }
}

TEST(RotateBitmapKeepSize, ReportsOnlyTheFortyDegreeTurnsAndClosesAtTheTurnBack) {
  const TBitmap src = MakeBitmap(30, 120, Pattern);
  {
    BasicRenderContext ctx;
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, 40);
    // Pass 1 of 3, never opened here (the caller opened it) and never closed.
    ASSERT_FALSE(ctx.progress.empty());
    for (const auto& e : ctx.progress) EXPECT_EQ(e.step, Step::Report);
    EXPECT_LE(ctx.lastPercent, 33);
  }
  {
    BasicRenderContext ctx;
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, -40);
    // Row 0 reports (height, height, 3, 3), which closes the display.
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.back().step, Step::Close);
    EXPECT_EQ(ctx.processMessagesCalls, 3);  // rows 100, 50 and 0
  }
  {
    BasicRenderContext ctx;
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, 18);
    EXPECT_TRUE(ctx.progress.empty());
    EXPECT_EQ(ctx.processMessagesCalls, 3);
  }
  {
    // The preview's turns run without the event loop.
    BasicRenderContext ctx;
    ctx.panelVisible = true;
    TBitmap dst;
    RotateBitmapKeepSize(ctx, src, dst, -40);
    EXPECT_TRUE(ctx.progress.empty());
    EXPECT_EQ(ctx.processMessagesCalls, 0);
  }
}

TEST(RotateBitmapKeepSize, StopLeavesTheUnfilledRowsAsTheResizeLeftThem) {
  // Threads turn rows ahead of the stop; those rows get their old pixels back.
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext ctx;
    const TBitmap src = MakeBitmap(6, 120, Pattern);
    TBitmap dst(6, 120);
    dst.Fill(RGB(1, 2, 3));
    // The event loop runs at rows 100, 50 and 0; stop at the second.
    ctx.onProcessMessages = [&] { ctx.stopRequested = ctx.processMessagesCalls == 2; };
    RotateBitmapKeepSize(ctx, src, dst, 0);
    for (int y = 0; y < 120; ++y) EXPECT_EQ(PixelAt(dst, 3, y), y > 50 ? Pattern(3, y) : RGB(1, 2, 3)) << y;
    EXPECT_EQ(ctx.processMessagesCalls, 2);
    EXPECT_TRUE(ctx.messages.empty());
  }
}

TEST(RotateBitmapKeepSize, TurnsInPlaceWhenSourceAndDestinationAreOne) {
  BasicRenderContext ctx;
  const TBitmap src = MakeBitmap(9, 7, Pattern);
  TBitmap expected, same = src;
  RotateBitmapKeepSize(ctx, src, expected, 54);
  RotateBitmapKeepSize(ctx, same, same, 54);
  EXPECT_TRUE(same.SamePixels(expected));
}

TEST(RotateBitmapKeepSize, AnyFailureBecomesTheMemoryNotice) {
  // A picture beyond the column limit fails inside; so does an error raised
  // while the event loop runs.
  for (const bool throwing : {false, true}) {
    BasicRenderContext ctx;
    TBitmap src = throwing ? MakeBitmap(4, 60, Pattern) : TBitmap(32769, 1);
    if (throwing) ctx.onProcessMessages = [] { throw EOutOfMemory("Out of memory"); };
    TBitmap dst;
    EXPECT_NO_THROW(RotateBitmapKeepSize(ctx, src, dst, throwing ? 40 : 0));
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_EQ(ctx.messages[0], "Sorry, not enough memory to proceed. Try decreasing the size of the source image.");
    EXPECT_TRUE(ctx.stopRequested);
    EXPECT_TRUE(ctx.batchCancelled);
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.back().step, Step::Close);
  }
}

TEST(RotateBitmapToBounds, ZeroDegreesDropsTheLastTwoColumnsAndRows) {
  BasicRenderContext ctx;
  const TBitmap src = MakeBitmap(9, 6, Pattern);
  TBitmap dst(3, 3, pf32bit);
  RotateBitmapToBounds(ctx, src, dst, 0);
  ASSERT_EQ(dst.Width(), 7);
  ASSERT_EQ(dst.Height(), 4);
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(PixelAt(dst, x, y), Pattern(x, y));
}

TEST(RotateBitmapToBounds, TinyTargetsNeedNoDivision) {
  // A 5 x 3 picture gives a one-row target (progress total 0); pictures of
  // one or two pixels leave nothing at all.
  for (const bool panel : {false, true}) {
    for (const int degrees : {0, -1}) {
      BasicRenderContext ctx;
      ctx.panelVisible = panel;
      const TBitmap src = MakeBitmap(5, 3, Pattern);
      TBitmap dst;
      RotateBitmapToBounds(ctx, src, dst, degrees);
      ASSERT_EQ(dst.Width(), 3);
      ASSERT_EQ(dst.Height(), 1);
      for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(dst, x, 0), Pattern(x, 0));
    }
  }
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {1, 5}}) {
    BasicRenderContext ctx;
    const TBitmap src = MakeBitmap(w, h, Pattern);
    TBitmap dst(4, 4);
    RotateBitmapToBounds(ctx, src, dst, 0);
    EXPECT_TRUE(dst.Empty()) << w << " x " << h;
  }
}

TEST(RotateBitmapToBounds, StopAlreadySetReturnsAfterTheResize) {
  // The event loop runs first only when the bottom row's index is a
  // multiple of 10 (13 x 13 gives an 11-row target, 12 x 12 a 10-row one).
  for (const auto& [side, pumps] : {std::pair{13, 1}, {12, 0}}) {
    BasicRenderContext ctx;
    ctx.stopRequested = true;
    const TBitmap src = MakeBitmap(side, side, [](int, int) { return RGB(0, 0, 0); });
    TBitmap dst;
    RotateBitmapToBounds(ctx, src, dst, 0);
    ASSERT_EQ(dst.Width(), side - 2);
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x) ASSERT_EQ(PixelAt(dst, x, y), White);
    EXPECT_EQ(ctx.processMessagesCalls, pumps) << side;
    EXPECT_TRUE(ctx.progress.empty());
  }
}

TEST(RotateBitmapToBounds, StopLeavesTheRowsNotReachedWhiteInANewPicture) {
  // A picture made for the turn and one already of the turned size and white
  // end alike, turned rows below and white above.
  const TBitmap src = MakeBitmap(40, 200, Pattern);
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BasicRenderContext whole;
    TBitmap made, sized;
    RotateBitmapToBounds(whole, src, sized, 10);
    sized.Fill(White);
    for (TBitmap* dst : {&made, &sized}) {
      BasicRenderContext ctx;
      ctx.onProcessMessages = [&ctx] { ctx.stopRequested = ctx.processMessagesCalls == 8; };
      RotateBitmapToBounds(ctx, src, *dst, 10);
    }
    EXPECT_TRUE(made.SamePixels(sized)) << threads << " threads";
    EXPECT_EQ(PixelAt(made, 20, 0), White);
    EXPECT_NE(PixelAt(made, 20, made.Height() - 20), White);
  }
}

TEST(RotateBitmapToBounds, ReportsPassOneForwardAndPassThreeBack) {
  const TBitmap src = MakeBitmap(20, 32, Pattern);
  for (const auto& [degrees, first, last] :
       {std::tuple{30, Step::Open, Step::Report}, {-30, Step::Report, Step::Close}}) {
    BasicRenderContext ctx;
    ctx.panelVisible = true;
    TBitmap dst;
    RotateBitmapToBounds(ctx, src, dst, degrees);
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.front().step, first) << degrees;
    EXPECT_EQ(ctx.progress.back().step, last) << degrees;
    // The preview's line advances every tenth row.
    EXPECT_EQ(ctx.previewRefreshes, (dst.Height() + 9) / 10) << degrees;
    // The forward turn ends its line at column 100, the turn back at 200.
    const int end = degrees > 0 ? 100 : 200;
    for (const int row : {198, 199}) {
      EXPECT_EQ(PixelAt(ctx.preview, end - 1, row), 0xFFBE80) << degrees;
      if (end < 200) {
        EXPECT_EQ(PixelAt(ctx.preview, end, row), White) << degrees;
      }
    }
    EXPECT_EQ(PixelAt(ctx.preview, 0, 197), White);
  }
}

TEST(FreeAngleTurns, AgreeWithThePlainFormOnPhotographs) {
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const int degrees : {40, -40, 90, 180, 45, 7, -123, 60}) {
      const TBitmap bounds = ReferenceRotateToBounds(photo, degrees), kept = ReferenceRotateKeepSize(photo, degrees);
      for (const auto& [lanes, lanesName] : {std::pair{TurnLanes::Widest, ", widest, "},
                                             {TurnLanes::UpTo8, ", 8 pixels, "},
                                             {TurnLanes::One, ", 1 pixel, "}}) {
        UseTurnLanes(lanes);
        for (const int threads : TestThreadCounts()) {
          WorkerThreadsScope scope(threads);
          const std::string form = lanesName + std::to_string(threads) + " threads";
          BasicRenderContext ctx;
          ctx.busy = false;
          TBitmap fastBounds, fastKept;
          RotateBitmapToBounds(ctx, photo, fastBounds, degrees);
          EXPECT_TRUE(fastBounds.SamePixels(bounds)) << name << " by " << degrees << form;
          RotateBitmapKeepSize(ctx, photo, fastKept, degrees);
          EXPECT_TRUE(fastKept.SamePixels(kept)) << name << " by " << degrees << form;
        }
      }
      UseTurnLanes(TurnLanes::Widest);
    }
  }
}

// What the centre turn stands for: the whole turn, then its middle cut out
// onto a picture of the part's size.
TBitmap WholeTurnCentre(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees, int w, int h) {
  RotateBitmapToBounds(ctx, src, dst, degrees);
  TBitmap part(w, h);
  part.Canvas().Draw(-((dst.Width() - w) / 2), -((dst.Height() - h) / 2), dst);
  return part;
}

TEST(RotateBitmapToBoundsCentre, IsTheMiddleOfTheWholeTurnOnPhotographs) {
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const auto& [degrees, w, h] : {std::tuple{-45, photo.Width(), photo.Height()},
                                        {30, photo.Width() / 3, photo.Height() / 2 + 1},
                                        {-123, 1, 1}}) {
      BasicRenderContext plain;
      TBitmap whole;
      const TBitmap expected = WholeTurnCentre(plain, photo, whole, degrees, w, h);
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        BasicRenderContext ctx;
        TBitmap part;
        RotateBitmapToBoundsCentre(ctx, photo, part, degrees, w, h);
        EXPECT_TRUE(part.SamePixels(expected)) << name << " by " << degrees << ", " << threads << " threads";
        EXPECT_EQ(ctx.progress.size(), plain.progress.size()) << name;
        EXPECT_EQ(ctx.processMessagesCalls, plain.processMessagesCalls) << name;
      }
    }
  }
}

TEST(RotateBitmapToBoundsCentre, StopLeavesWhatTheWholeTurnLeavesInTheMiddle) {
  // The old picture reaches into the part on the left and top only, so the
  // part holds old pixels, white and turned rows after the stop.
  const TBitmap src = MakeBitmap(40, 200, Pattern);
  const TBitmap old = MakeBitmap(30, 120, [](int x, int y) { return RGB(x, y, 7); });
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    auto stopAtSecondPump = [](BasicRenderContext& ctx) {
      ctx.onProcessMessages = [&ctx] { ctx.stopRequested = ctx.processMessagesCalls == 8; };
    };
    BasicRenderContext plain;
    stopAtSecondPump(plain);
    TBitmap whole = old;
    const TBitmap expected = WholeTurnCentre(plain, src, whole, 10, 36, 180);
    BasicRenderContext ctx;
    stopAtSecondPump(ctx);
    TBitmap part = old;
    RotateBitmapToBoundsCentre(ctx, src, part, 10, 36, 180);
    EXPECT_TRUE(part.SamePixels(expected)) << threads << " threads";
    EXPECT_EQ(ctx.processMessagesCalls, 8);
    EXPECT_NE(PixelAt(part, 0, 0), White);
    EXPECT_NE(PixelAt(part, 18, 170), White);
    EXPECT_EQ(PixelAt(part, 30, 0), White);
  }
}

TEST(RotateBitmapToBoundsCentre, RefusesAPartLargerThanTheTurn) {
  BasicRenderContext ctx;
  const TBitmap src = MakeBitmap(10, 10, Pattern);
  TBitmap dst;
  EXPECT_THROW(RotateBitmapToBoundsCentre(ctx, src, dst, 0, 9, 8), ERangeError);
}

TEST(QuarterTurns, ThreeByTwoTurnsBothWays) {
  // a b c        clockwise:  d a     counter-clockwise:  c f
  // d e f                    e b                         b e
  //                          f c                         a d
  const TBitmap src = MakeBitmap(3, 2, Pattern);
  const auto P = [](int x, int y) { return Pattern(x, y); };
  const TColor clockwise[3][2] = {{P(0, 1), P(0, 0)}, {P(1, 1), P(1, 0)}, {P(2, 1), P(2, 0)}};
  const TColor counter[3][2] = {{P(2, 0), P(2, 1)}, {P(1, 0), P(1, 1)}, {P(0, 0), P(0, 1)}};
  for (const int degrees : {90, -90, 270, 0}) {
    TBitmap bmp = src, copy;
    Rotate90InPlace(bmp, degrees);
    Rotate90Copy(degrees == 90 ? 1 : 0, src, copy);
    ASSERT_EQ(bmp.Width(), 2);
    ASSERT_EQ(bmp.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) {
        const TColor want = degrees == 90 ? clockwise[y][x] : counter[y][x];
        EXPECT_EQ(PixelAt(bmp, x, y), want) << degrees << " at " << x << ", " << y;
        EXPECT_EQ(PixelAt(copy, x, y), want) << degrees << " at " << x << ", " << y;
      }
  }
}

TEST(QuarterTurns, TurnsUndoEachOther) {
  const TBitmap src = MakeBitmap(131, 70, Pattern);  // more than one block each way
  TBitmap bmp = src;
  Rotate90InPlace(bmp, 90);
  Rotate90InPlace(bmp, -90);
  EXPECT_TRUE(bmp.SamePixels(src));
  for (int i = 0; i < 4; ++i) Rotate90InPlace(bmp, 90);
  EXPECT_TRUE(bmp.SamePixels(src));
  TBitmap a, b;
  Rotate90Copy(1, src, a);
  Rotate90Copy(0, a, b);
  EXPECT_TRUE(b.SamePixels(src));
  // In place through the copy, as the stroke engine turns its tips.
  Rotate90Copy(90, a, a);
  Rotate90Copy(1, a, a);
  Rotate90Copy(1, a, a);
  EXPECT_TRUE(a.SamePixels(src));
}

TEST(QuarterTurns, RefuseAPictureTurnedBeyondTheColumnLimit) {
  TBitmap tall(1, 32769), dst;
  EXPECT_THROW(Rotate90InPlace(tall, 90), ERangeError);
  EXPECT_EQ(tall.Height(), 32769);  // nothing lost
  EXPECT_THROW(Rotate90Copy(1, tall, dst), ERangeError);
}
