/*
 * Works out each pixel or stroke of several ink and pencil passes on its own, straight from the
 * bitmaps. The evening-out, threshold and voting passes read one bitmap and write another, so the
 * order of their pixels does not matter. The stroke passes change the drawing at once, so
 * overlapping strokes build up. NewPencilSketch sets the seed itself, while HatchPass goes on from
 * wherever the generator stands; in both, a draw added, dropped or moved changes what follows.
 * ContourPass draws no numbers and takes its step offsets from StepOffsets.
 */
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
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/hls.h"

namespace plain {

// Channels lie in the order blue 0, green 1, red 2. Nothing is bounds-checked, so the callers'
// loop limits must keep x and y inside.
inline int At(const TBitmap& b, int x, int y, int c) { return b.ScanLine(y)[x * 3 + c]; }
inline uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The 14-neighbour evening-out pass.
inline void EvenOutPass(const TBitmap& in, const TBitmap& fallback, TBitmap& out, int tolerance) {
  // The window reaches one row but two columns, hence the different limits. Pixels outside them
  // keep whatever `out` already held.
  for (int y = 2; y <= in.Height() - 2; ++y)
    for (int x = 2; x <= in.Width() - 3; ++x) {
      int mean[3], dev = 0;
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
            if (dx != 0 || dy != 0) s += At(in, x + dx, y + dy, c);
        mean[c] = s / 14;
        // The worst of the three channels decides for all of them, so a pixel is taken whole from
        // the means or whole from `fallback`.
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
      // The weights add up to 30 - 5 - 23 = 2, so a flat area of value 100 gives 200, and a pixel
      // darker than its surroundings gives less.
      const int k = dx == 0 && dy == 0 ? 30 : (dx == 0 && dy == 2 ? -5 : -1);
      s += k * At(b, x + dx, y + dy, c);
    }
  return s;
}

inline void InkAndColour(const TBitmap& softened, TBitmap& picture, int inkThreshold) {
  for (int y = 2; y <= softened.Height() - 3; ++y)
    for (int x = 2; x <= softened.Width() - 3; ++x) {
      // The ink decision comes from `softened`, but the colour that is adjusted comes from
      // `picture` itself.
      uint8_t* d = picture.ScanLine(y) + x * 3;
      const int v = (InkKernel(softened, x, y, 0) + InkKernel(softened, x, y, 1) + InkKernel(softened, x, y, 2)) / 3;
      if (v < inkThreshold) {
        d[0] = d[1] = d[2] = 0;
        continue;
      }
      int h, l, s;
      ColorRGBToHLS(RGB(d[2], d[1], d[0]), h, l, s);
      // Strong saturation eats into the lift: l 120 with s 100 becomes 120 - 10 + 25 = 135.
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
  // The window starts at (x, y) and its centre (x + 4, y + 4) stands for bitmap pixel (x - 5, y -
  // 5). Bitmap (0, 0) is thus padded (9, 9), and `padded` needs at least w + 13 columns and h + 13
  // rows.
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 5; y <= h + 4; ++y)
    for (int x = 5; x <= w + 4; ++x) {
      int64_t t = 0;
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        for (int j = 0; j < 9; ++j)
          for (int i = 0; i < 9; ++i) s += At(padded, x + i, y + j, c);
        // Eighty neighbours over 20 make four times their mean. On a flat 120 with average 120 and
        // offset 0, each channel adds (480 + 120) / 6 = 100, so t is 300 against v = 360 and the
        // pixel turns white.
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
      // The weights run from 7 at the centre to 1 in the corners and total 175, so an all-255
      // window sums to 44625. `padded` carries a border of three pixels on each side.
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) s += (7 - std::abs(dx) - std::abs(dy)) * At(padded, x + 3 + dx, y + 3 + dy, 2);
      uint8_t& r = bmp.ScanLine(y)[x * 3 + 2];
      // Only exact 0 and 255 can flip. The sums come from `padded`, so a flip does not sway later
      // pixels of the same pass.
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

// Pencil sketch 4's strokes with the table already built, each stamp
// scaled afresh and blended at once, as the stroke's definition gives it.
inline void NewPencilSketch(const TBitmap& src, TBitmap& dst, int p0, int p1, int p2, int p3, int p4) {
  const int w = src.Width(), h = src.Height();
  dst = TBitmap(w, h);
  RandSeed = 1969;
  auto s = [&](int x, int y) { return At(src, x, y, 0) + At(src, x, y, 1) + At(src, x, y, 2); };
  // The division by 200 comes first and truncates: 400 x 300 gives 600, and with p1 = 20 and p2 =
  // 40 the total is 24000. The loop includes both ends and so makes one stroke try more.
  const int64_t total = (int64_t{w} * h / 200) * (p1 + p2 / 2);
  const int64_t interval = std::max<int64_t>(total / 20, 1);
  int length = p2;
  for (int64_t count = 0; count <= total; ++count) {
    // The interval is at least 1, so the remainder is defined. Count 0 already shortens, so a
    // length of 40 starts at 38, and shrinking ends once it is 10 or less.
    if (count % interval == 0 && length > 10) length = length * 95 / 100;
    // Positions stay one pixel inside the border so that the 3 x 3 gradient below can read all its
    // neighbours; x is drawn before y.
    const int x = Random(w - 2) + 1, y = Random(h - 2) + 1;
    // Each term is divided by 3 on its own; folding the divisions together would round
    // differently.
    const int gx = s(x - 1, y - 1) / 3 + 2 * s(x - 1, y) / 3 + s(x - 1, y + 1) / 3 - s(x + 1, y - 1) / 3 -
                   2 * s(x + 1, y) / 3 - s(x + 1, y + 1) / 3;
    const int gy = s(x - 1, y - 1) / 3 + 2 * s(x, y - 1) / 3 + s(x + 1, y - 1) / 3 - s(x - 1, y + 1) / 3 -
                   2 * s(x, y + 1) / 3 - s(x + 1, y + 1) / 3;
    const int magnitude = (std::abs(gx) + std::abs(gy)) / 8;
    const double radians = gx != 0 ? static_cast<double>(std::atan(static_cast<long double>(gy) / gx) + 1.5708L) : 0;
    // With gx equal to gy the angle is 0.7854 + 1.5708 = 2.3562, times 57 is 134.3, so the result
    // is 134 or 135 depending on the draw.
    const int degrees = static_cast<int>(Floor(Random(2) + static_cast<long double>(radians) * 57));
    int lum = s(x, y) / 3;
    int len = 0, entry = 0, level = 0, spread = 1, share = 0, divisor = 1;
    if (magnitude >= p0) {
      len = Random(length) / 2 + length * magnitude / 170 + 7;
      entry = degrees;
      level = 130, spread = 3, share = 4, divisor = 5;
    } else if (p3 < 255) {
      // Darker pixels have a wider range for a and so win a stroke more often. Both numbers are
      // drawn even when no stroke follows.
      const int a = Random(256 - lum);
      const int b = Random(8 * p3);
      if (a >= b) {
        lum = lum * 108 / 100;
        len = Random(length) + 7;
        // Some 15 strokes in 100 pick their table entry from the red channel; the others use 38 or
        // 39 on every fifth row and 325 or 326 elsewhere.
        if (Random(100) < 15)
          entry = Random(5) + At(src, x, y, 2) * 138 / 100;
        else
          entry = y % 5 == 0 ? 38 + Random(2) : 325 + Random(2);
        level = 115, spread = 4, share = 5, divisor = 6;
      }
    }
    if (len > 0) {
      TBitmap table(pencil4::StrokeEntry(entry)), stamp(len, len);
      ResampleBilinear16(table, stamp);
      int tint[3];
      // p4 weighs the pixel's own colour against its grey. With p4 = 0 and lum = 160, an edge
      // stroke gets (160 - 130) / 3 = 10.
      for (int c = 0; c < 3; ++c) tint[c] = ((p4 * At(src, x, y, c) + (255 - p4) * lum) / 255 - level) / spread;
      for (int n = 0; n < len; ++n)
        for (int u = 0; u < len; ++u) {
          // One channel above 240 is enough to count as bare paper and leave the drawing alone.
          if (At(stamp, u, n, 0) > 240 || At(stamp, u, n, 1) > 240 || At(stamp, u, n, 2) > 240) continue;
          const int px = x - len / 2 + u, py = y - len / 2 + n;
          if (px < 0 || px >= w - 1 || py < 0 || py >= h - 1) continue;
          for (int c = 0; c < 3; ++c) {
            uint8_t& d = dst.ScanLine(py)[px * 3 + c];
            // Bright source pixels let more of the drawing through. With d = 255, stamp 100 and
            // lum 160, mix is 196; an edge stroke with tint 10 then stores (4 * 255 + 196) / 5 +
            // 10 = 253.
            const int mix = (d * lum + At(stamp, u, n, c) * (256 - lum)) / 256;
            d = Clamp((share * d + mix) / divisor + tint[c]);
          }
        }
    }
    // The value is dropped, but the draw moves the generator on, and all later strokes depend on
    // that.
    Random(1000);
  }
}

// floor(cos(a x o)) and floor(sin(a x o)) in extended precision.
inline void StepOffsets(double a, int k, int* cosines, int* sines) {
  // Fills k + 1 entries, so both arrays must hold that many. The step multiplies the angle, not a
  // radius, so the floors are only -1, 0 or 1, and step 0 gives cosine 1 and sine 0.
  for (int o = 0; o <= k; ++o) {
    const long double angle = static_cast<long double>(a) * o;
    cosines[o] = static_cast<int>(Floor(std::cos(angle)));
    sines[o] = static_cast<int>(Floor(std::sin(angle)));
  }
}

// Pencil sketch 5's hatching, row after row from the running generator,
// each stroke darkening the drawing at once, its step offsets computed
// directly.
inline void HatchPass(const TBitmap& source, TBitmap& drawing, int lighten) {
  const int w = source.Width(), h = source.Height();
  auto angleOf = [](int i) {
    // Indices 0 to 99 give -0.700 to -0.799, and 100 to 199 the same plus 1.8: 30 is -0.730 and
    // 130 is 1.070.
    if (i == 200) return -0.65;
    const double a = static_cast<double>(-(700 + (i % 100)) / 1000.0L);
    return i < 100 ? a : static_cast<double>(a + 1.8L);
  };
  auto darken = [&](int x, int y, int t) {
    uint8_t* p = drawing.ScanLine(std::clamp(y, 0, h - 1)) + std::clamp(x, 0, w - 1) * 3;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::max(p[c] - t, 0));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = source.ScanLine(y) + x * 3;
      const int d = 255 - (s[0] + s[1] + s[2]) / 3;
      int angle = Random(100);
      // The crossing direction gets likelier with darkness: 5 in 100 on white, 17 in 112 on black.
      if (Random(d / 20 + 100) >= 95) angle += 100;
      for (int stroke = 0; stroke < 2; ++stroke) {
        // The number is drawn for the second stroke only, as the test on `stroke` comes first;
        // swapping the two would shift the generator.
        if (stroke == 1 && Random(d / 20 + 100) >= 99) angle = 200;
        int t = d / 6 - Random(10) - lighten;
        // The second draw is skipped when t is below 1, so the count of numbers used depends on
        // the picture.
        if (t < 1 || Random(256 - d / 2) > 150) continue;
        const int n = Random(d / 35) + 1;
        for (int o = 0; o < n; ++o) {
          t = std::max(t - 1, 1);
          const long double turn = static_cast<long double>(angleOf(angle)) * o;
          // Step 0 gives (0, 1), darkening the pixels below and above. At angle -0.73, step 1
          // gives (-1, 0), the pixels to the left and right.
          const int sx = static_cast<int>(Floor(std::sin(turn))), cy = static_cast<int>(Floor(std::cos(turn)));
          darken(x + sx, y + cy, t);
          darken(x - sx, y - cy, t);
        }
      }
    }
}

// Pencil sketch 5's contour pass, row after row, each stroke darkening the
// drawing at once.
inline void ContourPass(const TBitmap& source, TBitmap& drawing, int threshold, int inkLevel, int strengthDivisor,
                        int lengthDivisor) {
  const int w = source.Width(), h = source.Height();
  auto at = [&](int x, int y, int c) { return static_cast<int>(source.ScanLine(y)[x * 3 + c]); };
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      // The start value lets the first channel win even when negative. The largest signed value is
      // kept, not the largest size: -400, 40 and 0 leave 40.
      int vm = INT32_MIN, hm = INT32_MIN;
      for (int c = 0; c < 3; ++c) {
        vm = std::max(vm, 3 * at(x - 1, y - 1, c) + 10 * at(x, y - 1, c) + 3 * at(x + 1, y - 1, c) -
                              3 * at(x - 1, y + 1, c) - 10 * at(x, y + 1, c) - 3 * at(x + 1, y + 1, c));
        hm = std::max(hm, 3 * at(x - 1, y - 1, c) + 10 * at(x - 1, y, c) + 3 * at(x - 1, y + 1, c) -
                              3 * at(x + 1, y - 1, c) - 10 * at(x + 1, y, c) - 3 * at(x + 1, y + 1, c));
      }
      vm /= 4;
      hm /= 4;
      const int strength = (std::abs(hm) + std::abs(vm)) / strengthDivisor;
      if (strength < threshold) continue;
      const double a = static_cast<double>(std::atan2(static_cast<long double>(static_cast<float>(vm)),
                                                      static_cast<long double>(static_cast<float>(hm))) +
                                           1.5707L);
      const int k = strength / lengthDivisor;
      std::vector<int> cosines(k + 1), sines(k + 1);
      StepOffsets(a, k, cosines.data(), sines.data());
      const int d = 255 - (at(x, y, 0) + at(x, y, 1) + at(x, y, 2)) / 3;
      for (int o = 0; o <= k; ++o) {
        // The stroke fades outwards: with d = 200, k = 16 and inkLevel = 120, t falls from 12 at
        // the centre to 10 at the end. It never drops below 1.
        const int t = std::max(std::min(d / 20 + (k - o) / 8, 255) - (inkLevel - 120) / 8, 1);
        for (const int side : {1, -1}) {
          // Steps past the border are clamped, so they darken the edge pixels again instead of
          // being lost.
          uint8_t* p = drawing.ScanLine(std::clamp(y + side * sines[o], 0, h - 1)) +
                       std::clamp(x + side * cosines[o], 0, w - 1) * 3;
          for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::max(p[c] - t, 0));
        }
      }
    }
}

}  // namespace plain
