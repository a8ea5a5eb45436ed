#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/errors.h"
#include "tests/imaging/reference/resample_reference.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

// Every channel different, so a swapped channel or a neighbour shows.
TColor Pattern(int x, int y) {
  return RGB((x * 7 + y * 3) & 255, (x * 13 + y * 29) & 255, (x * 5 + y * 17 + 40) & 255);
}

int Blue(const TBitmap& b, int x, int y) { return b.ScanLine(y)[x * 3]; }

template <class Fn>
void ExpectThrowsNaming(Fn fn, const std::string& routine) {
  try {
    fn();
    ADD_FAILURE() << routine << " did not throw";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(routine), std::string::npos) << e.Message();
  }
}

}  // namespace

TEST(ResampleBilinear16, EqualSizesGiveAnExactCopy) {
  for (const auto& [w, h] : {std::pair{1, 1}, {5, 3}, {16, 16}}) {
    TBitmap src = MakeBitmap(w, h, Pattern);
    TBitmap dst(w, h, pf32bit);
    ResampleBilinear16(src, dst);
    EXPECT_EQ(dst.PixelFormat(), pf24bit);
    EXPECT_TRUE(dst.SamePixels(src)) << w << " x " << h;
  }
}

TEST(ResampleBilinear16, DownscaleWeightsColumnsOneAndTwo) {
  // xstep = MulDiv(399, 65536, 200) = 130744: column 1 lies at 130744, on
  // source column 1 with fx = 65208. Row 0 has wUp = 65536, wDown = 1.
  TBitmap src = MakeBitmap(400, 400, [](int x, int y) {
    return RGB(0, 0, x == 1 ? 10 : x == 2 ? 250 : y == 1 ? 77 : 0);
  });
  TBitmap dst(200, 200);
  ResampleBilinear16(src, dst);
  // (UL x wUL + UR x wUR + DL x wDL + DR x wDR) shr 16 with wUR = 65208,
  // wUL = 328, wDR = MulDiv(65208, 1, 65536) = 1, wDL = 0.
  EXPECT_EQ(Blue(dst, 1, 0), (10 * 328 + 250 * 65208 + 0 * 0 + 250 * 1) >> 16);
}

TEST(ResampleBilinear16, UpscaleCarriesTheLastColumnOntoTheLastSourceColumn) {
  // xstep = MulDiv(1, 65536, 1000) = 66; column 999 lies at 65934, on source
  // column 1, whose right neighbour is itself.
  TBitmap src = MakeBitmap(2, 2, [](int x, int) { return RGB(0, 0, x == 0 ? 0 : 200); });
  TBitmap dst(1000, 2);
  ResampleBilinear16(src, dst);
  EXPECT_EQ(Blue(dst, 999, 0), 200);
  // Column 500 at 33000: wUR = 33000, wUL = 32536, wDR = 1 (0.5035 rounded), wDL = 0.
  EXPECT_EQ(Blue(dst, 500, 0), (0 * 32536 + 200 * 33000 + 200 * 1) >> 16);
}

TEST(ResampleBilinear16, OneRowDestinationTakesTheFirstRow) {
  // The row step is never used for a single row; the row is still weighted
  // 65536 to 1 between source rows 0 and 1.
  TBitmap src = MakeBitmap(6, 4, Pattern);
  for (const int w : {1, 3, 6, 9}) {
    TBitmap dst(w, 1), expected(w, 1);
    ReferenceResampleBilinear16(src, expected);
    ResampleBilinear16(src, dst);
    EXPECT_TRUE(dst.SamePixels(expected)) << w;
  }
}

TEST(Resamplers, UniformSourceStaysUniform) {
  const struct {
    int sw, sh, dw, dh;
  } cases[] = {{7, 5, 3, 2}, {2, 2, 50, 40}, {1, 1, 4, 4}, {30, 1, 7, 3}, {1, 9, 5, 5}};
  for (const auto& c : cases) {
    for (const TColor colour : {RGB(255, 255, 255), RGB(0, 0, 0), RGB(17, 128, 254)}) {
      TBitmap src(c.sw, c.sh);
      src.Fill(colour);
      TBitmap expected(c.dw, c.dh);
      expected.Fill(colour);
      TBitmap d16(c.dw, c.dh), d15(c.dw, c.dh);
      ResampleBilinear16(src, d16);
      ResampleBilinear15(src, d15);
      EXPECT_TRUE(d16.SamePixels(expected)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
      EXPECT_TRUE(d15.SamePixels(expected)) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
  }
}

TEST(ResampleBilinear16, AgreesWithThePlainFormOnPhotographs) {
  const auto check = [](const std::string& name, const TBitmap& src, int w, int h) {
    TBitmap expected(w, h);
    ReferenceResampleBilinear16(src, expected);
    // Every form at one thread, the vector forms on many.
    const struct {
      int threads;
      ResampleForm form;
    } runs[] = {{1, ResampleForm::Plain},
                {1, ResampleForm::Avx2},
                {1, ResampleForm::Avx512},
                {TestThreadCounts().back(), ResampleForm::Avx2},
                {TestThreadCounts().back(), ResampleForm::Avx512}};
    for (const auto& run : runs) {
      WorkerThreadsScope scope(run.threads);
      UseResampleForm(run.form);
      TBitmap copy = src, dst(w, h);
      ResampleBilinear16(copy, dst);
      UseResampleForm(ResampleForm::Fastest);
      EXPECT_TRUE(dst.SamePixels(expected)) << name << " to " << w << " x " << h << ", " << run.threads
                                            << " threads, form " << static_cast<int>(run.form);
    }
  };
  for (const std::string& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    check(name, photo, photo.Width() / 3, photo.Height() / 3);
    // Half size: each pair of columns' pixels in 16 bytes, weighed in words.
    check(name, photo, photo.Width() / 2, photo.Height() / 2);
    // Steps too long for sixteen columns a step.
    check(name, photo, photo.Width() / 7, photo.Height() / 6);
    check(name, photo, photo.Width() * 2 / 3, photo.Height() / 5);
    // Between one and two source rows a step: a destination row shares a
    // source row with the one before it, or skips one.
    check(name, photo, photo.Width() * 4 / 5, photo.Height() * 4 / 7);
    // Shrinking a little both ways: rows shared, and four columns' pixels
    // close enough for one load each side.
    check(name, photo, photo.Width() * 4 / 5, photo.Height() * 4 / 5);
    const TBitmap corner = MakeBitmap(std::min(40, photo.Width()), std::min(30, photo.Height()),
                                      [&](int x, int y) { return PixelAt(photo, x, y); });
    check(name, corner, 301, 199);
    // Steps just below and above a whole source pixel, and a row of two.
    check(name, photo, photo.Width() - 1, photo.Height() + 1);
    check(name, corner, 2, 9);
    // A full weight of 65536: destination row 3 lies at 65535, so its lower
    // source row weighs 65536 at column 0; and every row and column right on
    // a source pixel (steps of exactly two).
    const auto part = [&](int w, int h) {
      return MakeBitmap(w, h, [&](int x, int y) { return PixelAt(photo, x % photo.Width(), y % photo.Height()); });
    };
    check(name, part(40, 3), 50, 6);
    check(name, part(41, 13), 20, 6);
  }
}

TEST(ResampleBilinear15, DownscaleStepAndWeights) {
  // xstep = (799 shl 15) div 200 = 130908: column 1 reads source columns 3
  // and 4 with fx = 32604; row 0 has wUp = 32768, wDown = 0.
  TBitmap src = MakeBitmap(800, 800, [](int x, int) { return RGB(0, 0, x == 3 ? 20 : x == 4 ? 220 : 0); });
  TBitmap dst(200, 200);
  ResampleBilinear15(src, dst);
  const int wUR = (32604 * 32768) >> 15, wUL = 32768 - wUR;
  EXPECT_EQ(Blue(dst, 1, 0), (220 * wUR + 20 * wUL) >> 15);
  // Truncating steps keep the last column left of the last source column.
  EXPECT_EQ(Blue(dst, 199, 0), 0);
}

TEST(ResampleBilinear15, SinglePixelSourceFillsTheDestination) {
  TBitmap src = MakeBitmap(1, 1, [](int, int) { return RGB(9, 99, 199); });
  TBitmap dst(3, 2);
  ResampleBilinear15(src, dst);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(dst, x, y), RGB(9, 99, 199));
}

TEST(Resamplers, RefuseWhatTheyCannotScale) {
  TBitmap empty, one(4, 4), wide(21846, 1), tooWide(32769, 1), four(4, 4, pf32bit);
  ExpectThrowsNaming([&] { ResampleBilinear16(empty, one); }, "ResampleBilinear16");
  ExpectThrowsNaming([&] { ResampleBilinear16(tooWide, one); }, "ResampleBilinear16");
  ExpectThrowsNaming([&] { ResampleBilinear15(empty, one); }, "ResampleBilinear15");
  ExpectThrowsNaming([&] { ResampleBilinear15(wide, one); }, "ResampleBilinear15");
  ExpectThrowsNaming([&] { ResampleBilinear15(four, one); }, "ResampleBilinear15");
  ExpectThrowsNaming([&] { ResampleBilinear15(one, four); }, "ResampleBilinear15");
  // An empty destination has nothing to fill.
  TBitmap none(0, 5);
  ResampleBilinear16(one, none);
  ResampleBilinear15(one, none);
}

TEST(CropBitmap, KeepsTheRectangleFromItsTopLeftCorner) {
  const struct {
    int x1, y1, x2, y2, w, h;
  } cases[] = {{10, 20, 110, 70, 100, 50}, {0, 0, 120, 80, 120, 80}, {119, 79, 120, 80, 1, 1}, {30, 40, 5, 7, 25, 33}};
  for (const auto& c : cases) {
    TBitmap bmp = MakeBitmap(120, 80, Pattern);
    bmp.SetPixelFormat(pf32bit);
    CropBitmap(bmp, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(bmp.Width(), c.w);
    ASSERT_EQ(bmp.Height(), c.h);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) ASSERT_EQ(PixelAt(bmp, x, y), Pattern(c.x1 + x, c.y1 + y)) << x << ", " << y;
  }
}

TEST(CropBitmap, RefusesARectangleOutsideThePicture) {
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {10, 0, 21, 5}, {0, 10, 5, 21}, {16, 5, 10, 10}};
  for (const auto& c : cases) {
    TBitmap bmp = MakeBitmap(20, 20, Pattern);
    const TBitmap before = bmp;
    ExpectThrowsNaming([&] { CropBitmap(bmp, c.x1, c.y1, c.x2, c.y2); }, "CropBitmap");
    EXPECT_TRUE(bmp.SamePixels(before));
  }
}

TEST(ExtractTile, CopiesOneCellByColumnThenRow) {
  // A strip of 5 x 2 cells of 3 x 2 pixels; cell (col 2, row 1) is the
  // rectangle (6, 2)-(9, 4).
  const TBitmap strip = MakeBitmap(15, 4, Pattern);
  TBitmap tile(3, 2);
  ExtractTile(strip, tile, 3, 2, 2, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(tile, x, y), Pattern(6 + x, 2 + y));
}

TEST(ExtractTile, LeavesDestOutsideTheCellAlone) {
  const TBitmap strip = MakeBitmap(15, 4, Pattern);
  // Larger than the cell: the rest keeps its colour; smaller: the cell is cut.
  TBitmap large(5, 3), small(2, 1);
  large.Fill(RGB(1, 2, 3));
  ExtractTile(strip, large, 3, 2, 4, 0);
  ExtractTile(strip, small, 3, 2, 4, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(large, x, y), x < 3 && y < 2 ? Pattern(12 + x, y) : RGB(1, 2, 3));
  EXPECT_EQ(PixelAt(small, 1, 0), Pattern(13, 0));
  // A cell reaching past the strip copies only what the strip holds.
  TBitmap past(3, 2);
  past.Fill(RGB(1, 2, 3));
  ExtractTile(strip, past, 3, 3, 4, 1);
  EXPECT_EQ(PixelAt(past, 2, 0), Pattern(14, 3));
  EXPECT_EQ(PixelAt(past, 2, 1), RGB(1, 2, 3));
}

TEST(ExtractTile, RefusesBadCells) {
  const TBitmap strip = MakeBitmap(4, 4, Pattern);
  TBitmap tile(2, 2);
  ExpectThrowsNaming([&] { ExtractTile(strip, tile, -2, 2, 0, 0); }, "ExtractTile");
  ExpectThrowsNaming([&] { ExtractTile(strip, tile, 1 << 20, 2, 1 << 12, 0); }, "ExtractTile");
}
