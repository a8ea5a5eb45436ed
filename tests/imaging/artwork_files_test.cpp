// The built-in pictures as the effects rely on them: sizes, cell layouts,
// tone order, white grounds, transparency.
#include <gtest/gtest.h>

#include <functional>

#include "imaging/artwork.h"
#include "imaging/frames.h"
#include "platform/core/errors.h"
#include "tests/support/photos.h"

namespace {

// One store shared by the tests that only read; a test that selects a paper texture changes its
// store and so makes its own.
ArtworkStore& Store() {
  static ArtworkStore store(DefaultArtworkDirectory());
  return store;
}

// Takes the first colour byte only, so it speaks for the whole pixel just where the picture is
// grey, which AllGrey checks.
int Grey(const TBitmap& b, int x, int y) { return b.ScanLine(y)[x * b.BytesPerPixel()]; }

// The rectangle must lie inside the picture and must not be empty: nothing is clipped, and the sum
// is divided by its area.
double Mean(const TBitmap& b, int x0, int y0, int w, int h) {
  double s = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s += Grey(b, x, y);
  return s / (static_cast<double>(w) * h);
}

// Compares the three colour bytes; a fourth byte, alpha, would be ignored.
bool AllGrey(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  return true;
}

// Cell means in reading order of a strip of columns x rows cells.
std::vector<double> CellMeans(const TBitmap& b, int columns, int rows, int w, int h) {
  std::vector<double> m;
  // With 5 columns of 256 x 205 cells, k = 7 is column 2 of row 1, so its cell starts at (512,
  // 205).
  for (int k = 0; k < columns * rows; ++k) m.push_back(Mean(b, (k % columns) * w, (k / columns) * h, w, h));
  return m;
}

}  // namespace

TEST(ArtworkFiles, EachLoadsAtItsSize) {
  struct Size {
    Artwork id;
    int w, h;
  };
  const Size sizes[] = {
      {Artwork::PencilGrain, 512, 166},    {Artwork::PaperTile, 256, 256},      {Artwork::WatercolorPaper, 1024, 768},
      {Artwork::ImpastoPaper, 1024, 768},  {Artwork::PencilTexture, 500, 500},  {Artwork::BrushImage, 250, 250},
      {Artwork::CustomBrush, 64, 64},      {Artwork::PaperGrain, 1452, 1032},   {Artwork::InkHatching, 300, 600},
      {Artwork::BrushTips, 1250, 2000},    {Artwork::PaperTextures, 1280, 512}, {Artwork::PencilTones, 1280, 410},
      {Artwork::PencilStroke, 100, 100},   {Artwork::PencilStroke2, 100, 100},  {Artwork::PaintBrush3D, 94, 95},
      {Artwork::Frame1, 1500, 1125},       {Artwork::Frame2, 1500, 1125},       {Artwork::Frame3, 1500, 1125},
      {Artwork::Frame4, 1500, 1125},       {Artwork::Frame5, 1500, 1125},       {Artwork::Frame6, 2551, 1945},
      {Artwork::Frame7, 892, 600},         {Artwork::Frame8, 799, 598},         {Artwork::Frame10, 1800, 1453},
      {Artwork::Frame11, 1796, 1496},      {Artwork::Frame12, 1800, 1475},      {Artwork::Frame13, 1800, 1514},
      {Artwork::Frame14, 1800, 1466},      {Artwork::SwapArrow, 35, 79},        {Artwork::BusyIndicator, 384, 48},
      {Artwork::EffectSamples, 975, 1170}, {Artwork::PanelIcons, 252, 28},      {Artwork::RetouchBrush, 200, 200},
      {Artwork::RetouchIcons, 48, 24},
  };
  // A picture added to the enumeration needs a row above, or the test stops here.
  ASSERT_EQ(std::size(sizes), static_cast<size_t>(ArtworkCount));
  for (const Size& s : sizes) {
    const TBitmap& b = Store().Get(s.id);
    EXPECT_EQ(b.Width(), s.w) << ArtworkFileName(s.id);
    EXPECT_EQ(b.Height(), s.h) << ArtworkFileName(s.id);
    // The 3-D tip alone has 32 bits a pixel, because it carries its own transparency.
    EXPECT_EQ(b.PixelFormat(), s.id == Artwork::PaintBrush3D ? pf32bit : pf24bit) << ArtworkFileName(s.id);
  }
}

TEST(ArtworkFiles, ReliefTexturesAreMidGreyAndRepeatEvery255Pixels) {
  const TBitmap& strip = Store().Get(Artwork::PaperTextures);
  EXPECT_TRUE(AllGrey(strip));
  for (int n = 0; n < 10; ++n) {
    // Five textures a row: texture 7 starts at x0 = 512, y0 = 256.
    const int x0 = (n % 5) * 256, y0 = (n / 5) * 256;
    EXPECT_NEAR(Mean(strip, x0, y0, 256, 256), 128, 4) << "texture " << n;
    for (int i = 0; i < 256; ++i) {
      // Column 255 repeats column 0, and row 255 repeats row 0, so a cell of 256 pixels laid every
      // 255 joins without a seam. ASSERT ends the test at the first mismatch instead of reporting
      // every pixel.
      ASSERT_EQ(Grey(strip, x0 + 255, y0 + i), Grey(strip, x0, y0 + i)) << "texture " << n;
      ASSERT_EQ(Grey(strip, x0 + i, y0 + 255), Grey(strip, x0 + i, y0)) << "texture " << n;
    }
  }
  for (Artwork paper : {Artwork::WatercolorPaper, Artwork::ImpastoPaper}) {
    const TBitmap& b = Store().Get(paper);
    EXPECT_TRUE(AllGrey(b));
    EXPECT_NEAR(Mean(b, 0, 0, b.Width(), b.Height()), 128, 4) << ArtworkFileName(paper);
  }
}

TEST(ArtworkFiles, CurrentPaperTileIsTheChosenCell) {
  // A store of its own, since the selections below replace the current tile.
  ArtworkStore store(DefaultArtworkDirectory());
  // Held by value, so the comparison does not depend on what the store does with its pictures
  // later.
  const TBitmap strip = store.Get(Artwork::PaperTextures);
  auto sameAsCell = [&](int row, int column) {
    // Fetched anew at each call, so the lambda sees the tile of the latest selection.
    const TBitmap& tile = store.Get(Artwork::PaperTile);
    // Steps of 15 run from 0 to 255 exactly, giving 18 x 18 samples that include the first and
    // last rows and columns.
    for (int y = 0; y < 256; y += 15)
      for (int x = 0; x < 256; x += 15)
        if (PixelAt(tile, x, y) != PixelAt(strip, column * 256 + x, row * 256 + y)) return false;
    return true;
  };
  EXPECT_TRUE(sameAsCell(0, 0));  // texture 0 until the panel chooses
  // Texture 7 is row 7 / 5 = 1, column 7 % 5 = 2; texture 4 is still in row 0.
  SelectPaperTexture(store, 7);
  EXPECT_TRUE(sameAsCell(1, 2));
  SelectPaperTexture(store, 4);
  EXPECT_TRUE(sameAsCell(0, 4));
  // The strip holds ten textures, 0 to 9, so 10 is the first number out of range.
  EXPECT_THROW(SelectPaperTexture(store, 10), ERangeError);
}

TEST(ArtworkFiles, PaperGrainIsLightGreyMottled) {
  const TBitmap& b = Store().Get(Artwork::PaperGrain);
  EXPECT_TRUE(AllGrey(b));
  // Grain at 190 leaves the vintage photo's tone; the paper sits around it.
  EXPECT_NEAR(Mean(b, 0, 0, b.Width(), b.Height()), 190, 4);
}

TEST(ArtworkFiles, GradedStripsRunFromDarkToLight) {
  const TBitmap& hatching = Store().Get(Artwork::InkHatching);
  const TBitmap& tones = Store().Get(Artwork::PencilTones);
  EXPECT_TRUE(AllGrey(hatching));
  EXPECT_TRUE(AllGrey(tones));
  const std::vector<double> ink = CellMeans(hatching, 3, 3, 100, 200);
  const std::vector<double> pencil = CellMeans(tones, 5, 2, 256, 205);
  // Every tile must be more than 10 levels lighter than the one before it in reading order; a mere
  // tie or a swapped pair fails.
  for (size_t k = 1; k < ink.size(); ++k) EXPECT_GT(ink[k], ink[k - 1] + 10) << "hatching tile " << k;
  for (size_t k = 1; k < pencil.size(); ++k) EXPECT_GT(pencil[k], pencil[k - 1] + 10) << "pencil tile " << k;
  EXPECT_LT(ink.front(), 50);
  EXPECT_GT(ink.back(), 210);
  EXPECT_LT(pencil.front(), 50);
  EXPECT_GT(pencil.back(), 220);

  // The grain ramp: column 2 L stands for luminance L.
  const TBitmap& grain = Store().Get(Artwork::PencilGrain);
  // Averages two columns over rows 1 to 164, leaving out the first and last rows. At x = 96 the
  // mean must lie within 8 of 48.
  for (int x = 0; x < 512; x += 32) EXPECT_NEAR(Mean(grain, x, 1, 2, 164), x / 2.0, 8) << "column " << x;
}

TEST(ArtworkFiles, BrushTipsLieOnWhiteWithTheLastTwoCellsEmpty) {
  const TBitmap& b = Store().Get(Artwork::BrushTips);
  EXPECT_TRUE(AllGrey(b));
  for (int k = 0; k < 40; ++k) {
    // The strip is 5 cells wide and 8 high, so cell 38 is row 7, column 3.
    const int x0 = (k % 5) * 250, y0 = (k / 5) * 250;
    int paint = 0;
    bool whiteEdge = true;
    for (int y = 0; y < 250; ++y)
      for (int x = 0; x < 250; ++x) {
        const int v = Grey(b, x0 + x, y0 + y);
        // Near-white values from 245 up do not count as paint, but the check below still rejects
        // them in the margin.
        if (v < 245) ++paint;
        // The outer three pixels on each side, 0 to 2 and 247 to 249, must be pure white, so no
        // tip touches the border of its cell.
        if ((x < 3 || y < 3 || x > 246 || y > 246) && v != 255) whiteEdge = false;
      }
    EXPECT_TRUE(whiteEdge) << "cell " << k;
    // Cells 38 and 39 end the last row and hold no tip.
    if (k >= 38)
      EXPECT_EQ(paint, 0) << "cell (7, " << k % 5 << ") must be empty";
    else
      EXPECT_GT(paint, 1500) << "cell " << k;
  }
}

TEST(ArtworkFiles, PencilStrokesAreGreyMarksOnPureWhiteWithinTheirBands) {
  struct Stroke {
    Artwork id;
    int x0, x1, y0, y1;
  };
  for (const Stroke& s :
       {Stroke{Artwork::PencilStroke, 1, 99, 48, 54}, Stroke{Artwork::PencilStroke2, 3, 97, 45, 55}}) {
    const TBitmap& b = Store().Get(s.id);
    EXPECT_TRUE(AllGrey(b));
    // The bounds start inside out, so a picture without any mark keeps minX = 100 and maxX = -1
    // and fails below.
    int minX = 100, maxX = -1, minY = 100, maxY = -1, darkest = 255;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const int v = Grey(b, x, y);
        if (v == 255) continue;
        // A pixel is either pure white or clearly marked; values from 241 to 254 are not allowed,
        // so a test for 255 separates ground from stroke.
        ASSERT_LE(v, 240) << ArtworkFileName(s.id) << " at " << x << "," << y;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        darkest = std::min(darkest, v);
      }
    // The stroke's ends must match exactly, while vertically it need only stay within its band.
    EXPECT_EQ(minX, s.x0) << ArtworkFileName(s.id);
    EXPECT_EQ(maxX, s.x1) << ArtworkFileName(s.id);
    EXPECT_GE(minY, s.y0) << ArtworkFileName(s.id);
    EXPECT_LE(maxY, s.y1) << ArtworkFileName(s.id);
    EXPECT_LT(darkest, 60) << ArtworkFileName(s.id);
  }
}

TEST(ArtworkFiles, TipsAndBrushes) {
  const TBitmap& custom = Store().Get(Artwork::CustomBrush);
  EXPECT_EQ(Grey(custom, 0, 0), 255);    // white ground
  EXPECT_EQ(Grey(custom, 32, 32), 0);    // black square
  // Neither ground nor square: the band must be a tone strictly between 150 and 245.
  const int band = Grey(custom, 8, 32);  // light grey band
  EXPECT_GT(band, 150);
  EXPECT_LT(band, 245);

  const TBitmap& pencil = Store().Get(Artwork::PencilTexture);
  EXPECT_TRUE(AllGrey(pencil));
  EXPECT_EQ(Grey(pencil, 0, 0), 255);
  EXPECT_EQ(Grey(pencil, 499, 499), 255);
  EXPECT_LT(Mean(pencil, 200, 200, 100, 100), 200);

  // The 3-D tip: dark bristles on a transparent ground, opaque at the
  // centre that the smallest strokes use.
  const TBitmap& tip = Store().Get(Artwork::PaintBrush3D);
  EXPECT_EQ(tip.AlphaFormat(), afDefined);
  // Alpha is the fourth byte of a pixel, after the three colours.
  auto alpha = [&](int x, int y) { return tip.ScanLine(y)[x * 4 + 3]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(93, 94), 0);
  EXPECT_GE(alpha(47, 47), 200);
  int transparent = 0, marked = 0;
  for (int y = 0; y < 95; ++y)
    for (int x = 0; x < 94; ++x) {
      if (alpha(x, y) == 0) ++transparent;
      // Fainter pixels, with alpha from 1 to 14, count neither as transparent nor as marked, and
      // their colour is not checked.
      if (alpha(x, y) >= 15) {
        ++marked;
        EXPECT_LT(tip.ScanLine(y)[x * 4 + 2], 160) << x << "," << y;  // dark
      }
    }
  // Of the 8930 pixels, more than 2232 must be fully transparent and more than 1786 marked, so the
  // tip is neither a solid block nor a few specks.
  EXPECT_GT(transparent, 94 * 95 / 4);
  EXPECT_GT(marked, 94 * 95 / 5);
}

TEST(ArtworkFiles, FramesHaveANearWhiteOpeningOverTheirCentreLinesInADarkBorder) {
  const Artwork frames[] = {Artwork::Frame1,  Artwork::Frame2,  Artwork::Frame3, Artwork::Frame4,  Artwork::Frame5,
                            Artwork::Frame6,  Artwork::Frame7,  Artwork::Frame8, Artwork::Frame10, Artwork::Frame11,
                            Artwork::Frame12, Artwork::Frame13, Artwork::Frame14};
  for (Artwork id : frames) {
    const TBitmap& f = Store().Get(id);
    const int w = f.Width(), h = f.Height();
    EXPECT_GT(w, h) << ArtworkFileName(id);
    // The four values are margins measured inward from each side, not coordinates: in a frame 1500
    // wide, Left and Right must both lie between 75 and 375, limits excluded.
    const FrameOpening o = FindFrameOpening(f);
    // A border on every side, short of the quarter points.
    EXPECT_GT(o.Left, w / 20) << ArtworkFileName(id);
    EXPECT_GT(o.Top, h / 20) << ArtworkFileName(id);
    EXPECT_GT(o.Right, w / 20) << ArtworkFileName(id);
    EXPECT_GT(o.Bottom, h / 20) << ArtworkFileName(id);
    EXPECT_LT(o.Left, w / 4) << ArtworkFileName(id);
    EXPECT_LT(o.Top, h / 4) << ArtworkFileName(id);
    // The whole opening is bright and everything outside it dark, so the
    // search finds the same rim from any line.
    const int x1 = w - o.Right - 3, y1 = h - o.Bottom - 3;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 7) {
        const bool inside = x >= o.Left && x <= x1 && y >= o.Top && y <= y1;
        // Holds both ways: a dark speck in the opening fails just as a bright one in the border
        // does. Every seventh pixel each way is sampled, and the first mismatch ends the test for
        // the remaining frames too.
        ASSERT_EQ(FrameBright(f, x, y), inside) << ArtworkFileName(id) << " at " << x << "," << y;
      }
  }
}
