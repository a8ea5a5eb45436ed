// The maps of a canvas against its source (the bits of where it differs
// in red, the bytes of its error), built and then kept up to date over
// changed rectangles, against the pictures themselves: rows across 64-bit
// words, the last pixels of the picture, the thresholds at their ends,
// errors beyond a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "effects/painting/place_mask.h"
#include "tests/effects/effect_fixtures.h"

namespace {

void ExpectMatches(const ErrorMap& errors, const TBitmap& src, const TBitmap& dst) {
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      const uint8_t* s = src.ScanLine(y) + 3 * x;
      const uint8_t* d = dst.ScanLine(y) + 3 * x;
      const int error = std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
      ASSERT_EQ(errors.At(x, y), std::min(error, 255)) << "at " << x << ", " << y;
    }
}

void ExpectMatches(const PlaceMask& mask, const TBitmap& src, const TBitmap& dst, int threshold) {
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      const bool differs = std::abs(src.ScanLine(y)[3 * x + 2] - dst.ScanLine(y)[3 * x + 2]) >= threshold;
      ASSERT_EQ(mask.Differs(x, y), differs) << "at " << x << ", " << y;
    }
}

}  // namespace

TEST(CanvasMaps, BuiltAndUpdatedAsThePicturesDiffer) {
  struct Case {
    int w, h, threshold;
  };
  const Case cases[] = {{70, 9, 6}, {130, 5, 25}, {16, 3, 0}, {1, 4, 6}, {200, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", threshold " << c.threshold);
    const TBitmap src = PhotoCrop("coffee.png", 40, 30, c.w, c.h);
    TBitmap dst = PhotoCrop("coffee.png", 43, 31, c.w, c.h);
    PlaceMask mask;
    mask.Build(src, dst, c.threshold);
    ExpectMatches(mask, src, dst, c.threshold);
    ErrorMap errors;
    errors.Build(src, dst);
    ExpectMatches(errors, src, dst);
    // Rectangles painted from the source (no longer differing) and away
    // from it, the last one reaching the picture's last pixel.
    struct Patch {
      int x0, x1, y0, y1;
      bool fromSource;
    };
    const Patch patches[] = {{0, c.w / 2, 0, c.h / 2, true},
                             {c.w / 3, c.w - 1, 1, c.h - 1, false},
                             {c.w - 1 - c.w / 4, c.w - 1, c.h - 1, c.h - 1, true}};
    for (const Patch& p : patches) {
      for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x) {
          uint8_t* d = dst.ScanLine(y) + 3 * x;
          const uint8_t* s = src.ScanLine(y) + 3 * x;
          for (int k = 0; k < 3; ++k) d[k] = p.fromSource ? s[k] : static_cast<uint8_t>(255 - s[k]);
        }
      mask.Update(src, dst, p.x0, p.x1, p.y0, p.y1);
      ExpectMatches(mask, src, dst, c.threshold);
      errors.Update(src, dst, p.x0, p.x1, p.y0, p.y1);
      ExpectMatches(errors, src, dst);
    }
  }
}
