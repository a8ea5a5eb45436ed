#pragma once
// The free-angle turns' pixel mapping written out pixel by pixel in
// extended precision, bottom row first and right to left: the reference the
// tabled routines must match.
#include <cmath>
#include <cstdlib>

#include "platform/core/arith.h"
#include "platform/graphics/bitmap.h"

struct ReferenceTurn {
  double s, c;
  int bw, bh;  // bounding box of the turned picture
};

inline ReferenceTurn MakeReferenceTurn(int degrees, int w, int h) {
  const long double pi = 3.141592653589793238462643383279502884L;
  const double theta = static_cast<double>((-degrees * pi) / 180);
  ReferenceTurn t;
  t.s = static_cast<double>(std::sin(static_cast<long double>(theta)));
  t.c = static_cast<double>(std::cos(static_cast<long double>(theta)));
  t.bw = static_cast<int>(std::llabs(Round(static_cast<long double>(h) * t.s)) +
                          std::llabs(Round(static_cast<long double>(w) * t.c)));
  t.bh = static_cast<int>(std::llabs(Round(static_cast<long double>(w) * t.s)) +
                          std::llabs(Round(static_cast<long double>(h) * t.c)));
  return t;
}

// Fills every pixel of `dst` (already sized, pf24bit) from `src` centred in
// a bw x bh box.
inline void ReferenceRotatePixels(const TBitmap& src, TBitmap& dst, double s, double c, int bw, int bh) {
  const int w = src.Width(), h = src.Height();
  for (int y = dst.Height() - 1; y >= 0; --y) {
    const int ys = 2 * (y - (bh - h) / 2 - h / 2) + 1;
    uint8_t* d = dst.ScanLine(y);
    for (int x = dst.Width() - 1; x >= 0; --x) {
      const int xs = 2 * (x - (bw - w) / 2 - w / 2) + 1;
      const int64_t a = Round(static_cast<long double>(xs) * c - static_cast<long double>(ys) * s);
      const int64_t b = Round(static_cast<long double>(xs) * s + static_cast<long double>(ys) * c);
      const int64_t sx = (a - 1) / 2 + w / 2, sy = (b - 1) / 2 + h / 2;
      if (0 <= sx && sx <= w - 1 && 0 <= sy && sy <= h - 1) {
        const uint8_t* p = src.ScanLine(static_cast<int>(sy)) + sx * 3;
        d[x * 3] = p[0];
        d[x * 3 + 1] = p[1];
        d[x * 3 + 2] = p[2];
      } else {
        d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = 255;
      }
    }
  }
}

inline TBitmap ReferenceRotateToBounds(const TBitmap& src, int degrees) {
  const ReferenceTurn t = MakeReferenceTurn(degrees, src.Width(), src.Height());
  TBitmap dst(t.bw - 2, t.bh - 2);
  ReferenceRotatePixels(src, dst, t.s, t.c, t.bw, t.bh);
  return dst;
}

inline TBitmap ReferenceRotateKeepSize(const TBitmap& src, int degrees) {
  ReferenceTurn t = MakeReferenceTurn(degrees, src.Width(), src.Height());
  if (degrees != 40) {
    t.bw = src.Width();
    t.bh = src.Height();
  }
  TBitmap dst(t.bw, t.bh);
  ReferenceRotatePixels(src, dst, t.s, t.c, t.bw, t.bh);
  return dst;
}
