#pragma once
// The straightforward forms of the ink and pencil routines that have fast
// ones: every window summed afresh, every stamp scaled afresh, every step
// offset computed directly. Tests compare the fast forms against these.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/sketch/pencil_sketch4.h"
#include "imaging/resample.h"
#include "platform/core/arith.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/hls.h"

namespace plain {

inline int At(const TBitmap& b, int x, int y, int c) { return b.ScanLine(y)[x * 3 + c]; }

// The 14-neighbour evening-out pass.
inline void EvenOutPass(const TBitmap& in, const TBitmap& fallback, TBitmap& out, int tolerance) {
  for (int y = 2; y <= in.Height() - 2; ++y)
    for (int x = 2; x <= in.Width() - 3; ++x) {
      int mean[3], dev = 0;
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
            if (dx != 0 || dy != 0) s += At(in, x + dx, y + dy, c);
        mean[c] = s / 14;
        dev = std::max(dev, std::abs(mean[c] - At(in, x, y, c)));
      }
      for (int c = 0; c < 3; ++c)
        out.ScanLine(y)[x * 3 + c] = static_cast<uint8_t>(dev <= tolerance ? mean[c] : At(fallback, x, y, c));
    }
}

// The ink kernel's sum for one channel at (x, y).
inline int InkKernel(const TBitmap& b, int x, int y, int c) {
  int s = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int k = dx == 0 && dy == 0 ? 30 : (dx == 0 && dy == 2 ? -5 : -1);
      s += k * At(b, x + dx, y + dy, c);
    }
  return s;
}

inline void InkAndColour(const TBitmap& softened, TBitmap& picture, int inkThreshold) {
  for (int y = 2; y <= softened.Height() - 3; ++y)
    for (int x = 2; x <= softened.Width() - 3; ++x) {
      uint8_t* d = picture.ScanLine(y) + x * 3;
      const int v = (InkKernel(softened, x, y, 0) + InkKernel(softened, x, y, 1) + InkKernel(softened, x, y, 2)) / 3;
      if (v < inkThreshold) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      int h, l, s;
      ColorRGBToHLS(RGB(d[2], d[1], d[0]), h, l, s);
      l = l - s / 10 + 25;
      if (l > 255) l = 255;
      if (l < 10) l = 10;
      const TColor c = ColorHLSToRGB(h, l, s);
      d[0] = static_cast<uint8_t>(GetBValue(c));
      d[1] = static_cast<uint8_t>(GetGValue(c));
      d[2] = static_cast<uint8_t>(GetRValue(c));
    }
}

// The adaptive 9 x 9 threshold on the softened padded copy, all rows.
inline void ThresholdPass(const TBitmap& padded, TBitmap& bmp, const int64_t average[3], int offset) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 5; y <= h + 4; ++y)
    for (int x = 5; x <= w + 4; ++x) {
      int64_t t = 0;
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        for (int j = 0; j < 9; ++j)
          for (int i = 0; i < 9; ++i) s += At(padded, x + i, y + j, c);
        const int n = (s - At(padded, x + 4, y + 4, c)) / 20;
        t += (n + average[c] + offset) / 6;
      }
      const int v = At(padded, x + 4, y + 4, 0) + At(padded, x + 4, y + 4, 1) + At(padded, x + 4, y + 4, 2);
      uint8_t* d = bmp.ScanLine(y - 5) + (x - 5) * 3;
      d[0] = d[1] = d[2] = v > t ? 255 : 0;
    }
}

// One 7 x 7 voting pass over the red channel; returns the flips.
inline int VotePass(const TBitmap& padded, TBitmap& bmp, int lo, int hi) {
  int changed = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      int s = 0;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
          s += (7 - std::abs(dx) - std::abs(dy)) * At(padded, x + 3 + dx, y + 3 + dy, 2);
      uint8_t& r = bmp.ScanLine(y)[x * 3 + 2];
      if (s <= lo && r == 255) {
        r = 0;
        ++changed;
      } else if (s >= hi && r == 0) {
        r = 255;
        ++changed;
      }
    }
  return changed;
}

// Pencil sketch 4's stamps, scaled afresh for every stroke.
class FreshStamps : public pencil4::StampSource {
 public:
  const pencil4::Stamp& Get(int degrees, int len) override {
    TBitmap entry(pencil4::StrokeEntry(degrees));
    TBitmap scaled(len, len);
    ResampleBilinear16(entry, scaled);
    last_ = pencil4::ListStampPixels(scaled);
    return last_;
  }

 private:
  pencil4::Stamp last_;
};

// floor(cos(a x o)) and floor(sin(a x o)) in extended precision.
inline void StepOffsets(double a, int k, int* cosines, int* sines) {
  for (int o = 0; o <= k; ++o) {
    const long double angle = static_cast<long double>(a) * o;
    cosines[o] = static_cast<int>(Floor(std::cos(angle)));
    sines[o] = static_cast<int>(Floor(std::sin(angle)));
  }
}

}  // namespace plain
