/*
 * Resamples a decoded picture to a requested pixel count, blending the four nearest source pixels
 * by the fractions fx and fy.
 */
#include "bench/support/bench_photos.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/codecs.h"

TBitmap LargePhoto(const std::string& name, double megapixels) {
  const TBitmap photo = LoadPicture(std::string(AM_TESTDATA_DIR) + "/photos/" + name);
  // One factor serves both sides, so it is the root of the area ratio: 600 by 400 at 12 megapixels
  // gives 7.07, hence 4242 by 2828.
  const double scale = std::sqrt(megapixels * 1e6 / (static_cast<double>(photo.Width()) * photo.Height()));
  const int w = static_cast<int>(photo.Width() * scale), h = static_cast<int>(photo.Height() * scale);
  TBitmap big(w, h);
  for (int y = 0; y < h; ++y) {
    // Pixel centres are mapped: at scale 2, row 0 falls at -0.25 and is clamped to 0, row 1 at
    // 0.25.
    const double sy = std::clamp((y + 0.5) / scale - 0.5, 0.0, photo.Height() - 1.0);
    const int y0 = static_cast<int>(sy);
    // On the last row both neighbours coincide, which keeps the read inside the picture.
    const int y1 = std::min(photo.Height() - 1, y0 + 1);
    const double fy = sy - y0;
    uint8_t* d = big.ScanLine(y);
    const uint8_t* r0 = photo.ScanLine(y0);
    const uint8_t* r1 = photo.ScanLine(y1);
    for (int x = 0; x < w; ++x) {
      const double sx = std::clamp((x + 0.5) / scale - 0.5, 0.0, photo.Width() - 1.0);
      const int x0 = static_cast<int>(sx);
      const int x1 = std::min(photo.Width() - 1, x0 + 1);
      const double fx = sx - x0;
      for (int c = 0; c < 3; ++c) {
        const double top = r0[x0 * 3 + c] * (1 - fx) + r0[x1 * 3 + c] * fx;
        const double bottom = r1[x0 * 3 + c] * (1 - fx) + r1[x1 * 3 + c] * fx;
        d[x * 3 + c] = static_cast<uint8_t>(top * (1 - fy) + bottom * fy + 0.5);
      }
    }
  }
  return big;
}
