/*
 * Checks the in-place 3 x 3 filters and the adaptive sharpening on small made pictures whose
 * results can be worked out by hand, then on photographs. A shared table of names and functions
 * runs the same check over all three small filters, and plain reference forms supply the expected
 * pixels at several thread counts. Because these filters overwrite their argument, a test that
 * compares with the input copies it before the call. SharpenAdaptive takes a source and a
 * destination, so it is tried both with two bitmaps and with one bitmap in both places.
 */
#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/errors.h"
#include "tests/imaging/reference/plain_forms.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

// Black with one white pixel at (x, y).
TBitmap Dot(int w, int h, int x, int y) {
  return MakeBitmap(w, h, [=](int i, int j) { return i == x && j == y ? clWhite : clBlack; });
}

// The order matters: the comparison with the plain forms pairs its own table with this one by
// index, so a filter added or moved here must be added or moved there too.
const std::pair<const char*, std::function<void(TBitmap&)>> kThreeByThree[] = {
    {"SoftenBitmap", SoftenBitmap},
    {"BoxBlur3x3", BoxBlur3x3},
    {"SharpenBitmap", SharpenBitmap},
};

}  // namespace

TEST(ThreeByThreeFilters, LeaveAUniformPictureUnchanged) {
  for (const auto& [name, filter] : kThreeByThree) {
    TBitmap b(6, 5);
    // Rounding down must not lose anything here. For 200 the box gives 1800 div 9 = 200, the
    // softening (200 + 400) div 3 = 200 and the sharpening (1000 - 200) div 4 = 200.
    b.Fill(RGB(200, 13, 77));
    const TBitmap before(b);
    filter(b);
    EXPECT_TRUE(b.SamePixels(before)) << name;
  }
}

TEST(ThreeByThreeFilters, SingleWhitePixelOnBlack) {
  // 5 x 5, the dot in the middle: every value comes from the unchanged input.
  TBitmap box = Dot(5, 5, 2, 2);
  BoxBlur3x3(box);
  TBitmap soft = Dot(5, 5, 2, 2);
  SoftenBitmap(soft);
  TBitmap sharp = Dot(5, 5, 2, 2);
  SharpenBitmap(sharp);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool centre = x == 2 && y == 2;
      const bool near = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1;
      // The dot lies in the window of each of the nine middle pixels, so each gets 255 div 9 = 28.
      EXPECT_EQ(PixelAt(box, x, y), Grey(near ? 28 : 0)) << x << "," << y;
      // Softening weighs the pixel once and the window's mean of 28 twice: (255 + 56) div 3 = 103
      // in the centre, (0 + 56) div 3 = 18 beside it.
      EXPECT_EQ(PixelAt(soft, x, y), Grey(centre ? 103 : near ? 18 : 0)) << x << "," << y;
      // 5 x 255 div 4 is limited to 255; the neighbours' 5 x 0 - 31 is below 0.
      EXPECT_EQ(PixelAt(sharp, x, y), Grey(centre ? 255 : 0)) << x << "," << y;
    }
}

TEST(ThreeByThreeFilters, AgreeWithThePlainFormsOnPhotographsAtAnyThreadCount) {
  // The photographs, and pictures cut into bands only a row or two high.
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const auto& name : SamplePhotoNames()) pictures.emplace_back(name, LoadPhoto(name));
  pictures.emplace_back(
      "strip", MakeBitmap(9, 70, [](int x, int y) { return RGB(x * 29, (y * 37) % 256, (x * y * 11) % 256); }));
  // Same order as kThreeByThree. The flag of InteriorFilter3x3 chooses between the box blur
  // (false) and the sharpening (true).
  const std::pair<const char*, std::function<void(TBitmap&)>> plainForms[] = {
      {"SoftenBitmap", plain::SoftenBitmap},
      {"BoxBlur3x3", [](TBitmap& b) { plain::InteriorFilter3x3(b, false); }},
      {"SharpenBitmap", [](TBitmap& b) { plain::InteriorFilter3x3(b, true); }},
  };
  for (const auto& [name, picture] : pictures)
    for (int f = 0; f < 3; ++f) {
      // The reference result is made once per picture and filter, outside the thread loop, so
      // every thread count is held to the same pixels.
      TBitmap expected(picture);
      plainForms[f].second(expected);
      for (const int threads : {1, 2, TestThreadCounts().back()}) {
        WorkerThreadsScope scope(threads);
        // A fresh copy for each run, since the filter would otherwise work on the output of the
        // run before.
        TBitmap fast(picture);
        kThreeByThree[f].second(fast);
        EXPECT_TRUE(fast.SamePixels(expected))
            << kThreeByThree[f].first << " on " << name << ", " << threads << " threads";
      }
    }
}

TEST(SoftenBitmap, BorderAveragesAlongTheEdgeAndKeepsTheCorners) {
  // Values differ everywhere so each rule shows: v = 10 x + 50 y.
  TBitmap b = MakeBitmap(4, 3, [](int x, int y) { return Grey(10 * x + 50 * y); });
  SoftenBitmap(b);
  EXPECT_EQ(PixelAt(b, 0, 0), Grey(0));  // corners keep
  EXPECT_EQ(PixelAt(b, 3, 0), Grey(30));
  EXPECT_EQ(PixelAt(b, 0, 2), Grey(100));
  EXPECT_EQ(PixelAt(b, 3, 2), Grey(130));
  EXPECT_EQ(PixelAt(b, 1, 0), Grey(10));   // (0 + 10 + 20) div 3
  EXPECT_EQ(PixelAt(b, 2, 2), Grey(120));  // (110 + 120 + 130) div 3
  EXPECT_EQ(PixelAt(b, 0, 1), Grey(50));   // (0 + 50 + 100) div 3
  EXPECT_EQ(PixelAt(b, 3, 1), Grey(80));
  EXPECT_EQ(PixelAt(b, 1, 1), Grey(60));  // mean 60: (60 + 120) div 3
}

TEST(SoftenBitmap, SmallPictures) {
  // 2 x 2: only corners, nothing changes.
  TBitmap square = MakeBitmap(2, 2, [](int x, int y) { return Grey(x * 90 + y * 20); });
  const TBitmap before(square);
  SoftenBitmap(square);
  EXPECT_TRUE(square.SamePixels(before));
  // One row: the horizontal average alone.
  TBitmap row = MakeBitmap(4, 1, [](int x, int) { return Grey(x * 30); });
  SoftenBitmap(row);
  EXPECT_EQ(PixelAt(row, 0, 0), Grey(0));
  EXPECT_EQ(PixelAt(row, 1, 0), Grey(30));
  EXPECT_EQ(PixelAt(row, 2, 0), Grey(60));
  EXPECT_EQ(PixelAt(row, 3, 0), Grey(90));
  // A ramp averages to itself, a dip does not: (200 + 0 + 200) div 3 = 133.
  TBitmap dip = MakeBitmap(3, 1, [](int x, int) { return Grey(x == 1 ? 0 : 200); });
  SoftenBitmap(dip);
  EXPECT_EQ(PixelAt(dip, 1, 0), Grey(133));
  // One column: the vertical average alone.
  TBitmap column = MakeBitmap(1, 3, [](int, int y) { return Grey(y == 1 ? 0 : 200); });
  SoftenBitmap(column);
  EXPECT_EQ(PixelAt(column, 0, 1), Grey(133));
  EXPECT_EQ(PixelAt(column, 0, 0), Grey(200));
  // A bitmap with no pixels must pass through without an error.
  TBitmap empty;
  SoftenBitmap(empty);
}

TEST(BoxBlurAndSharpen, LeaveTheOnePixelBorder) {
  for (const auto& [name, filter] : kThreeByThree) {
    // Softening averages along the border as well, so it is left out. The name is a char pointer,
    // and without the std::string the comparison would be of addresses, not of text.
    if (std::string(name) == "SoftenBitmap") continue;
    // Red wraps at the lower right, where 4 x 53 + 3 x 31 = 305 becomes 49. Without that break the
    // picture is a linear ramp, which both filters leave as it is.
    TBitmap b = MakeBitmap(5, 4, [](int x, int y) { return RGB((x * 53 + y * 31) % 256, x * 40, y * 60); });
    const TBitmap before(b);
    filter(b);
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(PixelAt(b, x, 0), PixelAt(before, x, 0)) << name;
      EXPECT_EQ(PixelAt(b, x, 3), PixelAt(before, x, 3)) << name;
    }
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(PixelAt(b, 0, y), PixelAt(before, 0, y)) << name;
      EXPECT_EQ(PixelAt(b, 4, y), PixelAt(before, 4, y)) << name;
    }
    // Guards the border checks above: a filter that did nothing would pass them too.
    EXPECT_FALSE(b.SamePixels(before)) << name;
    // Two columns are all border, so there is no pixel with eight neighbours to work on.
    TBitmap thin = MakeBitmap(2, 7, [](int x, int y) { return Grey(x * 100 + y * 10); });
    const TBitmap thinBefore(thin);
    filter(thin);
    EXPECT_TRUE(thin.SamePixels(thinBefore)) << name;
  }
}

TEST(SharpenBitmap, WorkedValues) {
  // Centre v, the eight neighbours all n: (5v - (8n shr 3)) div 4, in 0..255.
  const struct {
    // For example (500 - 80) div 4 = 105 and (1000 - 50) div 4 = 237. The pairs 10, 60 and 220, 20
    // give -10 div 4 and 1080 div 4 = 270, which are limited to 0 and 255.
    int v, n, out;
  } cases[] = {{100, 100, 100}, {100, 80, 105}, {10, 60, 0}, {200, 50, 237}, {220, 20, 255}, {1, 1, 1}};
  for (const auto& c : cases) {
    TBitmap b = MakeBitmap(3, 3, [&](int x, int y) { return Grey(x == 1 && y == 1 ? c.v : c.n); });
    SharpenBitmap(b);
    EXPECT_EQ(PixelAt(b, 1, 1), Grey(c.out)) << c.v << " " << c.n;
  }
}

TEST(SharpenAdaptive, FlatAreaLightensAndBlackStaysBlack) {
  TBitmap flat(7, 6);
  flat.Fill(Grey(150));
  TBitmap out(7, 6);
  // Blue cannot come from a grey source, so it marks the destination pixels that were never
  // written.
  out.Fill(clBlue);
  SharpenAdaptive(flat, out, 20);
  // Mean 2400 div 24 = 100, D = 50: 150 + 50 x 50 div 236 = 160.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 7; ++x) {
      // A two-pixel border is left out on each side: 7 columns leave 2 to 4, 6 rows leave 2 and 3.
      // The sum of 2400 is only sixteen times 150, which is why even a flat area has a D above 0
      // and gets lighter.
      const bool inner = x >= 2 && x <= 4 && y >= 2 && y <= 3;
      EXPECT_EQ(PixelAt(out, x, y), inner ? Grey(160) : clBlue) << x << "," << y;
    }
  TBitmap black(6, 6);
  black.Fill(clBlack);
  // With every value 0 the mean and D are 0 as well, so nothing is added.
  SharpenAdaptive(black, black, 25);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(PixelAt(black, x, y), clBlack);
}

TEST(SharpenAdaptive, InPlaceTheScanSeesTheSharpenedPixels) {
  const auto ramp = [](int x, int y) { return RGB(40 + 9 * x + 5 * y, 90 + 3 * x, 200 - 7 * y); };
  const TBitmap src = MakeBitmap(9, 8, ramp);
  TBitmap separate(9, 8), inPlace(src);
  SharpenAdaptive(src, separate, 20);
  SharpenAdaptive(inPlace, inPlace, 20);
  // The first pixel scanned sees only input values, later ones do not.
  EXPECT_EQ(PixelAt(inPlace, 2, 2), PixelAt(separate, 2, 2));
  // Counts the inner pixels on which the two runs disagree. One is enough, as the test fixes the
  // dependence on scan order and not its extent.
  int differing = 0;
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 7; ++x) differing += PixelAt(inPlace, x, y) != PixelAt(separate, x, y);
  EXPECT_GT(differing, 0);
  // The two-pixel border stays.
  for (int x = 0; x < 9; ++x)
    for (const int y : {0, 1, 6, 7}) EXPECT_EQ(PixelAt(inPlace, x, y), PixelAt(src, x, y));
  for (int y = 0; y < 8; ++y)
    for (const int x : {0, 1, 7, 8}) EXPECT_EQ(PixelAt(inPlace, x, y), PixelAt(src, x, y));
}

TEST(SharpenAdaptive, SmallPicturesAndBadArguments) {
  // Four columns are used up by the two-pixel border on both sides, so the height of 9 does not
  // help.
  TBitmap small = MakeBitmap(4, 9, [](int x, int y) { return Grey(x * 60 + y); });
  const TBitmap before(small);
  SharpenAdaptive(small, small, 20);
  EXPECT_TRUE(small.SamePixels(before));

  TBitmap b(6, 6);
  b.Fill(Grey(150));
  const TBitmap unchanged(b);
  // The bitmap is source and destination at once, so the last check of this test also shows that
  // the error comes before any pixel is written.
  EXPECT_THROW(SharpenAdaptive(b, b, 256), ERangeError);
  // One row less than the source: a destination of another size is refused, not resized.
  TBitmap tooSmall(6, 5);
  EXPECT_THROW(SharpenAdaptive(b, tooSmall, 20), ERangeError);
  EXPECT_TRUE(b.SamePixels(unchanged));
}

TEST(NeighbourhoodFilters, RunOnEverySamplePhotograph) {
  for (const auto& name : SamplePhotoNames()) {
    const TBitmap photo = LoadPhoto(name);
    for (const auto& [filter, run] : kThreeByThree) {
      // The filters run on real sizes and contents here. Only the dimensions are checked, the
      // pixel values being covered by the tests above.
      TBitmap b(photo);
      run(b);
      EXPECT_EQ(b.Width(), photo.Width()) << filter << " " << name;
    }
    TBitmap b(photo);
    SharpenAdaptive(b, b, 15);
    EXPECT_EQ(b.Height(), photo.Height()) << name;
  }
}
