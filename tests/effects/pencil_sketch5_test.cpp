#include "effects/sketch/pencil_sketch5.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/reference/ink_plain.h"
#include "tests/support/photos.h"

namespace {

BasicRenderContext SketchContext(int e0, int edge, int blending, int shift, int colour) {
  BasicRenderContext ctx;
  const int sliders[5] = {e0, edge, blending, shift, colour};
  ctx.LoadSliders(sliders);
  return ctx;
}

TEST(PencilSketch5Test, StepOffsetsAreTheFloorsOfTheExactValues) {
  // Every angle a contour can take, and the whole numbers on the way
  // (a x o = 0, multiples of pi / 2 after the 1.5707 shift).
  std::vector<double> angles = {0.0, 1.5707, -1.5707, 3.1414, M_PI / 2, M_PI, -M_PI};
  for (int vm = -1020; vm <= 1020; vm += 17)
    for (int hm = -1020; hm <= 1020; hm += 23)
      angles.push_back(static_cast<double>(std::atan2(static_cast<long double>(static_cast<float>(vm)),
                                                      static_cast<long double>(static_cast<float>(hm))) +
                                           1.5707L));
  int fast[2][35], slow[2][35];
  for (const double a : angles) {
    pencil5::StepOffsets(a, 34, fast[0], fast[1]);
    plain::StepOffsets(a, 34, slow[0], slow[1]);
    for (int o = 0; o <= 34; ++o) {
      ASSERT_EQ(fast[0][o], slow[0][o]) << "cos, a = " << a << ", o = " << o;
      ASSERT_EQ(fast[1][o], slow[1][o]) << "sin, a = " << a << ", o = " << o;
    }
  }
}

TEST(PencilSketch5Test, ContourStepsOnWhiteAtThresholdZero) {
  // On white every interior pixel is a stroke of one step (k = 0) at the
  // angle 1.5707: floor(cos 0) = 1 and floor(sin 0) = 0 put it on the
  // pixels left and right of (x, y), each darkened by max(s - (N - 120) div
  // 8, 1) with s = 0 and N = 255 - slot 1.
  struct Case {
    int edge, t;
  };
  const Case cases[] = {{135, 1}, {255, 15}, {0, 1}, {200, 8}};
  for (const Case& c : cases) {
    const TBitmap white = MakeBitmap(6, 5, [](int, int) { return clWhite; });
    TBitmap drawing(white);
    ASSERT_TRUE(pencil5::ContourPass(white, drawing, 0, 255 - c.edge, 5, 12, [](int) { return true; }));
    // Hits per pixel of row 2 (strokes from columns 1..4), none on rows 0 and 4.
    const int hits[6] = {1, 1, 2, 2, 1, 1};
    for (int x = 0; x < 6; ++x) {
      const int v = 255 - hits[x] * c.t;
      EXPECT_EQ(PixelAt(drawing, x, 2), RGB(v, v, v)) << c.edge << " column " << x;
      EXPECT_EQ(PixelAt(drawing, x, 0), clWhite);
      EXPECT_EQ(PixelAt(drawing, x, 4), clWhite);
    }
  }
}

TEST(PencilSketch5Test, WhiteSourceGivesWhitePaper) {
  BasicRenderContext ctx = SketchContext(50, 150, 0, 128, 0);
  const TBitmap white = MakeBitmap(30, 20, [](int, int) { return clWhite; });
  TBitmap dst;
  RenderPencilSketch5(ctx, white, dst);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(PixelAt(dst, x, y), clWhite) << x << "," << y;
  EXPECT_EQ(RandSeed, 1969u);
  EXPECT_FALSE(ctx.progressShown);
}

TEST(PencilSketch5Test, NoColourKeepsTheDrawingGrey) {
  BasicRenderContext ctx = SketchContext(50, 150, 25, 128, 0);
  TBitmap dst;
  RenderPencilSketch5(ctx, LoadPhoto("coffee.png"), dst);
  bool drawn = false;
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      const TColor c = PixelAt(dst, x, y);
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
      drawn = drawn || c != clWhite;
    }
  EXPECT_TRUE(drawn);
}

TEST(PencilSketch5Test, NoBlendingLeavesTheDrawing) {
  BasicRenderContext ctx = SketchContext(50, 150, 0, 128, 200);
  const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap drawing = MakeBitmap(photo.Width(), photo.Height(), [](int x, int y) { return RGB(x % 256, y % 256, 99); });
  const TBitmap before(drawing);
  ApplyPencilShading(ctx, photo, drawing);
  EXPECT_TRUE(drawing.SamePixels(before));
}

TEST(PencilSketch5Test, TextureUsesTheEffectsOwnStrengths) {
  // Item 1 is 200: a tile value of 0 raises a channel by 200, one of 255
  // changes it by 200 - 255 x 15 div 10 = -182. Row 0 and column 0 stay.
  const TBitmap photo = LoadPhoto("chelsea.png");
  struct Case {
    int tile, shift;
  };
  for (const Case c : {Case{0, 200}, Case{255, -182}, Case{128, 8}}) {
    BasicRenderContext plainCtx = SketchContext(50, 150, 25, 128, 200);
    RandSeed = 1969;
    TBitmap expected;
    RenderPencilSketch5(plainCtx, photo, expected);

    BasicRenderContext ctx = SketchContext(50, 150, 25, 128, 200);
    ctx.paperTexture = true;
    ctx.textureStrengthIndex = 1;
    ctx.Picture(Artwork::PaperTile) = MakeBitmap(256, 256, [&](int, int) { return RGB(c.tile, c.tile, c.tile); });
    RandSeed = 1969;
    TBitmap textured;
    RenderPencilSketch5(ctx, photo, textured);
    for (const auto& p :
         {std::pair{0, 0}, std::pair{10, 0}, std::pair{0, 10}, std::pair{57, 33}, std::pair{300, 200}}) {
      const TColor e = PixelAt(expected, p.first, p.second);
      const TColor t = PixelAt(textured, p.first, p.second);
      const int s = p.first == 0 || p.second == 0 ? 0 : c.shift;
      EXPECT_EQ(GetRValue(t), std::clamp(GetRValue(e) + s, 0, 255)) << c.tile << " at " << p.first << "," << p.second;
      EXPECT_EQ(GetBValue(t), std::clamp(GetBValue(e) + s, 0, 255)) << c.tile << " at " << p.first << "," << p.second;
    }
  }
}

TEST(PencilSketch5Test, ARunRepeatsTheOneBefore) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  BasicRenderContext ctx = SketchContext(50, 150, 25, 128, 200);
  RandSeed = 12345;
  TBitmap first, second, third;
  RenderPencilSketch5(ctx, photo, first);
  RenderPencilSketch5(ctx, photo, second);
  RenderPencilSketch5(ctx, photo, third);
  EXPECT_TRUE(second.SamePixels(third));
  EXPECT_FALSE(first.SamePixels(second));
}

TEST(PencilSketch5Test, StopInTheHatchingLeavesGreyStrokesOnWhite) {
  BasicRenderContext ctx = SketchContext(50, 150, 25, 128, 200);
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };  // at row 0
  const TBitmap photo = LoadPhoto("coffee.png");
  TBitmap dst;
  RenderPencilSketch5(ctx, photo, dst);
  bool drawn = false;
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      const TColor c = PixelAt(dst, x, y);
      ASSERT_EQ(GetRValue(c), GetBValue(c)) << "no colour";
      if (y > 8) {
        ASSERT_EQ(c, clWhite) << "only row 0's strokes";
      }
      drawn = drawn || c != clWhite;
    }
  EXPECT_TRUE(drawn);
}

// Drawn in bands from the generator walked ahead, the hatching is the plain
// stroke-after-stroke drawing, and leaves the generator where that does;
// a stop after a row keeps the strokes of the rows before it.
TEST(PencilSketch5Test, HatchingInBandsMatchesThePlainForm) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  const auto white = [&] { return MakeBitmap(photo.Width(), photo.Height(), [](int, int) { return clWhite; }); };
  for (const int lighten : {0, 10}) {
    RandSeed = 77;
    TBitmap slow = white();
    plain::HatchPass(photo, slow, lighten);
    const uint32_t after = RandSeed;
    RandSeed = 77;
    TBitmap fast = white();
    EXPECT_TRUE(pencil5::HatchPass(photo, fast, lighten, [](int) { return true; }));
    EXPECT_TRUE(fast.SamePixels(slow)) << "lighten " << lighten;
    EXPECT_EQ(RandSeed, after);
  }
  // Stopped after row 300: the rows before it as the plain form draws
  // them, nothing below row 301, and the generator where row 301 starts.
  const TBitmap top = [&] {
    TBitmap t(photo.Width(), 301);
    for (int y = 0; y < 301; ++y) std::memcpy(t.ScanLine(y), photo.ScanLine(y), photo.RowBytes());
    return t;
  }();
  RandSeed = 77;
  TBitmap stopped = white();
  EXPECT_FALSE(pencil5::HatchPass(photo, stopped, 0, [](int y) { return y != 300; }));
  const uint32_t atStop = RandSeed;
  // The plain form on the first 301 rows alone: its row 300 takes the
  // strokes that the whole picture's row 301 takes, so rows 0..299 compare.
  RandSeed = 77;
  TBitmap slowTop = MakeBitmap(photo.Width(), 301, [](int, int) { return clWhite; });
  plain::HatchPass(top, slowTop, 0);
  EXPECT_EQ(RandSeed, atStop);
  for (int y = 0; y < 300; ++y)
    ASSERT_EQ(std::memcmp(stopped.ScanLine(y), slowTop.ScanLine(y), photo.RowBytes()), 0) << "row " << y;
  for (int y = 302; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) ASSERT_EQ(PixelAt(stopped, x, y), clWhite) << x << "," << y;
}

// The contour strokes drawn in bands, those that reach across a band's
// edge laid down afterwards, give the plain stroke-after-stroke drawing,
// over a drawing that is not white, for both passes' settings.
TEST(PencilSketch5Test, ContoursInBandsMatchThePlainForm) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  const TBitmap start =
      MakeBitmap(photo.Width(), photo.Height(), [](int x, int y) { return RGB(255 - x % 7, 250, 240 - y % 5); });
  const struct {
    int threshold, inkLevel, strength, length;
  } cases[] = {{50, 105, 5, 12}, {50, 105, 8, 14}, {0, 255, 5, 12}};
  for (const auto& c : cases) {
    TBitmap fast(start), slow(start);
    EXPECT_TRUE(
        pencil5::ContourPass(photo, fast, c.threshold, c.inkLevel, c.strength, c.length, [](int) { return true; }));
    plain::ContourPass(photo, slow, c.threshold, c.inkLevel, c.strength, c.length);
    EXPECT_TRUE(fast.SamePixels(slow)) << c.threshold << " " << c.strength << " " << c.length;
  }
}

TEST(PencilSketch5Test, TinyPicturesDoNotFail) {
  const int sizes[][2] = {{1, 1}, {2, 2}, {1, 9}, {9, 1}, {3, 3}};
  for (const auto& s : sizes) {
    BasicRenderContext ctx = SketchContext(0, 150, 25, 128, 200);
    const TBitmap src = MakeBitmap(s[0], s[1], [](int x, int y) { return RGB(30 * x, 30 * y, 80); });
    TBitmap dst;
    RenderPencilSketch5(ctx, src, dst);
    EXPECT_EQ(dst.Width(), s[0]);
    EXPECT_EQ(dst.Height(), s[1]);
  }
}

}  // namespace
