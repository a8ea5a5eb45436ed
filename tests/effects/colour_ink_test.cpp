/*
 * Checks the evening-out and inking stages against their plain forms on photographs and against
 * hand-worked values on 9 x 9 pictures, then runs the effect through a recording context. The
 * context's event-loop callback is how the later tests watch the progress display and request a
 * stop at a chosen moment.
 */
#include "effects/sketch/colour_ink.h"

#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "platform/core/random.h"
#include "tests/effects/reference/ink_plain.h"
#include "tests/support/photos.h"

namespace {

// The arguments fill slider slots 0 to 3 in this order; slot 4 stays 0.
BasicRenderContext CartoonContext(int blending, int edge, int passes, int shift) {
  BasicRenderContext ctx;
  const int sliders[5] = {blending, edge, passes, shift, 0};
  ctx.LoadSliders(sliders);
  return ctx;
}

TEST(EvenOutPassTest, MatchesPlainFormOnPhotos) {
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    TBitmap fallback(photo);
    SoftenBitmap(fallback);
    for (const int tolerance : {0, 15, 127}) {
      // Both outputs start as the fallback because the pass leaves a border unwritten; different
      // starting pixels there would fail the comparison.
      TBitmap fast(fallback), slow(fallback);
      colour_ink::EvenOutPass(photo, fallback, fast, tolerance);
      plain::EvenOutPass(photo, fallback, slow, tolerance);
      EXPECT_TRUE(fast.SamePixels(slow)) << name << " tolerance " << tolerance;
    }
  }
}

TEST(EvenOutPassTest, ToleranceDecidesBetweenMeanAndFallback) {
  // A flat grey 9 x 9 picture with one lighter pixel at (4, 4): its
  // neighbours' means move by 40 div 14 = 2 (to 102), its own by nothing.
  const TBitmap in =
      MakeBitmap(9, 9, [](int x, int y) { return x == 4 && y == 4 ? RGB(140, 140, 140) : RGB(100, 100, 100); });
  // No mean in this picture comes to 7, so a 7 in the output shows either a pixel over the
  // tolerance or one never written.
  const TBitmap fallback = MakeBitmap(9, 9, [](int, int) { return RGB(7, 7, 7); });
  // Expected colours at (4, 4), the light pixel, at (5, 4), its neighbour, and at (2, 6), where
  // the mean is still 100.
  struct Case {
    int tolerance;
    TColor centre, beside, far;
  };
  // The tolerance is inclusive. The neighbour is 100 against a mean of 102, so it falls back at 0
  // and takes the mean at 2; the centre is 140 against 100 and takes its mean only at 40.
  const Case cases[] = {
      {0, RGB(7, 7, 7), RGB(7, 7, 7), RGB(100, 100, 100)},        // only pixels equal to their mean
      {2, RGB(7, 7, 7), RGB(102, 102, 102), RGB(100, 100, 100)},  // the centre is 40 off its mean
      {40, RGB(100, 100, 100), RGB(102, 102, 102), RGB(100, 100, 100)},
  };
  for (const Case& c : cases) {
    TBitmap out(fallback);
    colour_ink::EvenOutPass(in, fallback, out, c.tolerance);
    EXPECT_EQ(PixelAt(out, 4, 4), c.centre) << c.tolerance;
    EXPECT_EQ(PixelAt(out, 5, 4), c.beside) << c.tolerance;
    EXPECT_EQ(PixelAt(out, 2, 6), c.far) << c.tolerance;
    // Rows 0, 1, H - 1 and columns 0, 1, W - 2, W - 1 are not written.
    EXPECT_EQ(PixelAt(out, 1, 4), RGB(7, 7, 7));
    // The border is uneven: column 7 keeps the fallback while row 7, just as far from its edge, is
    // evened out.
    EXPECT_EQ(PixelAt(out, 7, 4), RGB(7, 7, 7));
    EXPECT_EQ(PixelAt(out, 4, 8), RGB(7, 7, 7));
    EXPECT_EQ(PixelAt(out, 4, 7), c.far) << "row H - 2 is evened out";
  }
}

TEST(InkAndColourTest, MatchesPlainFormOnPhotos) {
  for (const auto& name : SamplePhotoNames()) {
    TBitmap softened = LoadPhoto(name);
    SoftenBitmap(softened);
    // A flat grey never has a negative sum, so -64 leaves flat areas without ink, while 30 also
    // inks flat greys below 15.
    for (const int threshold : {-64, 30}) {
      TBitmap fast(softened), slow(softened);
      colour_ink::InkAndColour(softened, fast, threshold);
      plain::InkAndColour(softened, slow, threshold);
      EXPECT_TRUE(fast.SamePixels(slow)) << name << " threshold " << threshold;
    }
  }
}

TEST(InkAndColourTest, FlatGreyIsInkedOnlyBelowTwiceItsLevel) {
  // A flat area of grey g has the kernel sum 2g in every channel.
  const TBitmap grey = MakeBitmap(9, 9, [](int, int) { return RGB(50, 50, 50); });
  // Grey 50 sums to 100, and ink needs a sum strictly below the threshold: 100 keeps the pixel,
  // 101 turns it black.
  TBitmap kept(grey), inked(grey);
  colour_ink::InkAndColour(grey, kept, 100);
  colour_ink::InkAndColour(grey, inked, 101);
  // Only the absence of ink is checked here, since the colouring may still change the grey.
  EXPECT_NE(PixelAt(kept, 4, 4), RGB(0, 0, 0));
  // (2, 2) and (6, 6) are the first and last pixels inside the border, so both ends of the loops
  // are covered.
  EXPECT_EQ(PixelAt(inked, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(inked, 6, 6), RGB(0, 0, 0));
  EXPECT_EQ(PixelAt(inked, 1, 4), RGB(50, 50, 50)) << "the two-pixel border is left";
  EXPECT_EQ(PixelAt(inked, 7, 4), RGB(50, 50, 50));
}

TEST(RenderColourInkTest, ProgressStaysOpenUntilTheWorkIsDone) {
  for (const int passes : {0, 3}) {
    BasicRenderContext ctx = CartoonContext(30, 30, passes, 127);
    std::vector<bool> shownAtPass;
    // Turns of the event loop once the display has opened: the preparation's
    // filters let it run before.
    ctx.onProcessMessages = [&] {
      if (!ctx.progress.empty()) shownAtPass.push_back(ctx.progressShown);
    };
    TBitmap src = MakeBitmap(12, 10, [](int x, int y) { return RGB(20 * x, 20 * y, 90); });
    TBitmap dst;
    RenderColourInk(ctx, src, dst);
    // Three passes must give four turns and no passes still one. The count is asserted first
    // because the loop below would pass on an empty list.
    ASSERT_EQ(shownAtPass.size(), static_cast<size_t>(passes + 1));
    for (bool shown : shownAtPass) EXPECT_TRUE(shown) << "passes " << passes;
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
    EXPECT_FALSE(ctx.progressShown);
    // The same generator state is expected after 0 and 3 passes, so the number of passes must not
    // show in it.
    EXPECT_EQ(RandSeed, 1969u);
  }
}

TEST(RenderColourInkTest, StopBeforeTheFirstPassLeavesTheSoftenedSource) {
  BasicRenderContext ctx = CartoonContext(30, 30, 5, 127);
  const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap work(photo), evened;
  // Stop once the preparation is done: the first pass's event-loop turn is
  // the last of them.
  ctx.onProcessMessages = [&] {
    if (ctx.progress.size() >= 2) ctx.stopRequested = true;
  };
  EvenOutColours(ctx, work, evened);
  // With no pass finished, the result must be the source softened exactly once, with no trace of
  // the five passes asked for.
  TBitmap once(photo);
  SoftenBitmap(once);
  EXPECT_TRUE(evened.SamePixels(once));
}

TEST(RenderColourInkTest, SoftenEdgesOptionHasNoEffect) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  TBitmap results[2];
  for (int soften = 0; soften < 2; ++soften) {
    // A new context and a new copy of the photo for each run leave the option as the only
    // difference between them.
    BasicRenderContext ctx = CartoonContext(30, 30, 3, 127);
    ctx.softenEdges = soften == 1;
    TBitmap src(photo);
    RenderColourInk(ctx, src, results[soften]);
  }
  EXPECT_TRUE(results[0].SamePixels(results[1]));
}

TEST(RenderColourInkTest, SmallPicturesPassThrough) {
  // A two-pixel border leaves nothing to ink when a side is 4 or less, and only (2, 2) in a 5 x 5
  // picture, so these sizes lie around the point where inking begins.
  const int sizes[][2] = {{1, 1}, {2, 2}, {4, 9}, {9, 4}, {5, 5}};
  for (const auto& s : sizes) {
    BasicRenderContext ctx = CartoonContext(30, 30, 2, 127);
    TBitmap src = MakeBitmap(s[0], s[1], [](int x, int y) { return RGB(30 * x, 40 * y, 200); });
    TBitmap dst;
    RenderColourInk(ctx, src, dst);
    // Only the size is checked; the pixels may differ from the source.
    EXPECT_EQ(dst.Width(), s[0]);
    EXPECT_EQ(dst.Height(), s[1]);
  }
}

}  // namespace
