// The manual brush's mask: the weight of a tip value, the stamp's tint and
// minimum, the stroke's box, the blend through the mask and the offset of
// a framed result.
#include "imaging/brush_mask.h"

#include <gtest/gtest.h>

#include "platform/graphics/canvas.h"
#include "tests/support/photos.h"

namespace {

TBitmap Uniform(int w, int h, TColor c) {
  return MakeBitmap(w, h, [c](int, int) { return c; });
}

// A tip of one colour (B, G, R as the bitmap stores them).
TBitmap Tip(int w, int h, uint8_t b, uint8_t g, uint8_t r) { return Uniform(w, h, RGB(r, g, b)); }

}  // namespace

TEST(BrushWeight, StrengthLightensTheTip) {
  struct Case {
    int red, strength, weight;
  } cases[] = {
      {0, 100, 0},      // the full tip takes the rendering completely
      {0, 50, 127},     // at half strength nothing goes below 127
      {0, 5, 242},      // the weakest strength
      {255, 100, 255},  // outside the tip
      {100, 60, 162},   // 60 + 102
      {249, 5, 254},
  };
  for (const Case& c : cases) EXPECT_EQ(BrushWeight(c.red, c.strength), c.weight) << c.red << " at " << c.strength;
  TBitmap b = Uniform(2, 1, RGB(0, 100, 255));
  LightenByStrength(b, 60);
  EXPECT_EQ(PixelAt(b, 1, 0), RGB(102, 162, 255));
}

TEST(BrushTipSide, MadeEvenAndDoubled) {
  EXPECT_EQ(BrushTipSide(100, false), 100);
  EXPECT_EQ(BrushTipSide(99, false), 100);
  EXPECT_EQ(BrushTipSide(99, true), 200);
  EXPECT_EQ(BrushTipSide(5, false), 6);
}

TEST(StampBrushMask, TintsWhereTheTipIsDarkAndKeepsTheLowestWeight) {
  BrushMask mask(8, 6);
  TBitmap patch = Uniform(3, 2, RGB(100, 100, 100));
  TBitmap tip = Tip(3, 2, 0, 10, 0);
  tip.Canvas().SetPixel(2, 1, RGB(250, 250, 250));  // outside the tip: no tint
  StampBrushMask(patch, tip, mask, 2, 3, 100);
  EXPECT_EQ(PixelAt(patch, 0, 0), RGB(150, 30, 150)) << "red and blue raised, green lowered: magenta";
  EXPECT_EQ(PixelAt(patch, 2, 1), RGB(100, 100, 100));
  EXPECT_EQ(mask.At(2, 3), 0);
  EXPECT_EQ(mask.At(4, 4), 250) << "a light tip pixel still weighs";
  EXPECT_EQ(mask.At(1, 3), 255);
  EXPECT_EQ(mask.At(5, 3), 255);

  // The same stamp again changes nothing; a weaker one never raises a cell.
  const TBitmap tinted = patch;
  StampBrushMask(patch, tip, mask, 2, 3, 100);
  EXPECT_TRUE(patch.SamePixels(tinted));
  StampBrushMask(patch, tip, mask, 2, 3, 50);
  EXPECT_EQ(mask.At(2, 3), 0);
  StampBrushMask(patch, Tip(3, 2, 0, 10, 0), mask, 5, 0, 50);
  EXPECT_EQ(mask.At(5, 0), 127);
}

TEST(StampBrushMask, TipPixelsOffThePictureLeaveTheMaskButAreTinted) {
  BrushMask mask(4, 4);
  TBitmap patch = Uniform(3, 3, clWhite);
  patch.Fill(RGB(10, 200, 10));
  StampBrushMask(patch, Tip(3, 3, 0, 0, 0), mask, -1, 2, 100);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      const bool under = x <= 1 && y >= 2;
      EXPECT_EQ(mask.At(x, y), under ? 0 : 255) << x << "," << y;
    }
  EXPECT_EQ(PixelAt(patch, 0, 0), RGB(150, 0, 150)) << "the column off the picture is tinted all the same";
}

TEST(StrokeBounds, TheMarkedCellsWithAMarginInsideThePicture) {
  struct Case {
    int x, y;
    TRect box;
  } cases[] = {
      {15, 12, Rect(5, 2, 25, 22)},
      {0, 0, Rect(0, 0, 10, 10)},
      {39, 29, Rect(29, 19, 40, 30)},
  };
  for (const Case& c : cases) {
    BrushMask mask(40, 30);
    mask.At(c.x, c.y) = 254;
    const std::optional<TRect> box = StrokeBounds(mask);
    ASSERT_TRUE(box) << c.x << "," << c.y;
    EXPECT_EQ(box->Left, c.box.Left);
    EXPECT_EQ(box->Top, c.box.Top);
    EXPECT_EQ(box->Right, c.box.Right);
    EXPECT_EQ(box->Bottom, c.box.Bottom);
  }
  BrushMask two(40, 30);
  two.At(12, 25) = 0;
  two.At(30, 3) = 0;
  const std::optional<TRect> box = StrokeBounds(two);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->Left, 2);
  EXPECT_EQ(box->Top, 0);
  EXPECT_EQ(box->Right, 40);
  EXPECT_EQ(box->Bottom, 30);
  EXPECT_FALSE(StrokeBounds(BrushMask(40, 30))) << "a stroke that marked nothing has no box";
}

TEST(BlendThroughMask, EachCellMixesOldAndNew) {
  BrushMask mask(5, 3);
  mask.At(1, 1) = 0;
  mask.At(2, 1) = 128;
  mask.At(4, 1) = 0;
  // A region at (1, 1) reaching past the mask's right edge.
  TBitmap old = Uniform(5, 2, RGB(200, 200, 200));
  const TBitmap rendered = Uniform(5, 2, RGB(100, 0, 255));
  BlendThroughMask(old, rendered, mask, 1, 1);
  EXPECT_EQ(PixelAt(old, 0, 0), RGB(100, 0, 255)) << "0 takes the rendering";
  EXPECT_EQ(PixelAt(old, 1, 0), RGB(150, 100, 227)) << "(128 x old + 127 x new) div 255";
  EXPECT_EQ(PixelAt(old, 2, 0), RGB(200, 200, 200)) << "255 keeps the result";
  EXPECT_EQ(PixelAt(old, 3, 0), RGB(100, 0, 255));
  EXPECT_EQ(PixelAt(old, 4, 0), RGB(200, 200, 200)) << "outside the mask: left alone";
  EXPECT_EQ(PixelAt(old, 0, 1), RGB(200, 200, 200));
}

TEST(CopyRegion, WhiteWhereTheRegionLeavesThePicture) {
  const TBitmap picture = MakeBitmap(6, 4, [](int x, int y) { return RGB(x * 10, y * 10, 0); });
  const TBitmap part = CopyRegion(picture, Rect(4, -1, 8, 3));
  ASSERT_EQ(part.Width(), 4);
  ASSERT_EQ(part.Height(), 4);
  EXPECT_EQ(PixelAt(part, 0, 0), clWhite);
  EXPECT_EQ(PixelAt(part, 1, 1), RGB(50, 0, 0));
  EXPECT_EQ(PixelAt(part, 2, 1), clWhite);
}

TEST(FramedResultOffset, HalfTheDifferenceInPicturePixels) {
  struct Case {
    int rw, rh, sw, sh, zoom;
    TPoint offset;
  } cases[] = {
      {100, 80, 100, 80, 100, {0, 0}},                                     // same size
      {140, 120, 100, 80, 100, {20, 20}}, {70, 60, 50, 40, 50, {20, 20}},  // the panes at half size
      {141, 81, 100, 80, 100, {20, 0}},                                    // odd differences truncate
      {140, 80, 100, 80, 100, {0, 0}},                                     // larger one way only
      {90, 70, 100, 80, 100, {0, 0}},                                      // a result cropped smaller
  };
  for (const Case& c : cases)
    EXPECT_EQ(FramedResultOffset(c.rw, c.rh, c.sw, c.sh, c.zoom), c.offset) << c.rw << "x" << c.rh << " at " << c.zoom;
}
