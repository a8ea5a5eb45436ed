#pragma once
// Raster helpers shared by the canvas's source files: a bitmap seen as rows
// of bytes, and span writers that clip once per span, so shape code never
// pays a per-pixel bounds check or an indirect call.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace canvas_raster {

struct Target {
  uint8_t* bits = nullptr;
  int w = 0;
  int h = 0;
  int bpp = 3;
  size_t stride = 0;

  explicit Target(TBitmap& b)
      : bits(b.Bits()), w(b.Width()), h(b.Height()), bpp(b.BytesPerPixel()), stride(b.RowBytes()) {}
  bool Empty() const { return w <= 0 || h <= 0; }
  uint8_t* Row(int y) const { return bits + static_cast<size_t>(y) * stride; }
  uint8_t* At(int x, int y) const { return Row(y) + static_cast<size_t>(x) * bpp; }
};

// A colour with the raster operation it is written with.
struct Ink {
  uint8_t b = 0, g = 0, r = 0;
  TPenMode mode = pmCopy;
  Ink() = default;
  Ink(TColor c, TPenMode m)
      : b(static_cast<uint8_t>(GetBValue(c))),
        g(static_cast<uint8_t>(GetGValue(c))),
        r(static_cast<uint8_t>(GetRValue(c))),
        mode(m) {}
};

// The colour goes by value: through a reference the compiler would have to
// reload it after every byte written, as the bytes might alias it.
template <int BPP, TPenMode M>
inline void PutPixel(uint8_t* p, uint8_t b, uint8_t g, uint8_t r) {
  if constexpr (M == pmCopy) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
  } else if constexpr (M == pmNot) {
    p[0] = static_cast<uint8_t>(~p[0]);
    p[1] = static_cast<uint8_t>(~p[1]);
    p[2] = static_cast<uint8_t>(~p[2]);
  } else {
    p[0] ^= b;
    p[1] ^= g;
    p[2] ^= r;
  }
  if constexpr (BPP == 4) p[3] = 255;
}

template <int BPP, TPenMode M>
inline void PutPixel(uint8_t* p, const Ink& ink) {
  PutPixel<BPP, M>(p, ink.b, ink.g, ink.r);
}

// Whether runs of six 24-bit pixels or more go a few wide stores at a time,
// and that writer: n (at least six) pixels of one colour from p.
bool WideRuns();
void PutRunWide(uint8_t* p, int n, uint8_t b, uint8_t g, uint8_t r);

template <int BPP, TPenMode M>
inline void PutRun(uint8_t* p, int n, const Ink& ink) {
  const uint8_t b = ink.b, g = ink.g, r = ink.r;
  if constexpr (BPP == 3 && M == pmCopy) {
    if (n >= 6 && WideRuns()) return PutRunWide(p, n, b, g, r);
  }
  if constexpr (M == pmCopy) {
    // Whole 12- or 16-byte groups of four pixels at a time.
    uint8_t group[4 * BPP];
    for (int i = 0; i < 4; ++i) PutPixel<BPP, M>(group + i * BPP, b, g, r);
    for (; n >= 4; n -= 4, p += 4 * BPP) std::memcpy(p, group, sizeof group);
  }
  for (int i = 0; i < n; ++i, p += BPP) PutPixel<BPP, M>(p, b, g, r);
}

// Pixels x0 .. x1 - 1 of row y, clipped.
inline void Span(const Target& t, int y, int x0, int x1, const Ink& ink) {
  if (y < 0 || y >= t.h) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, t.w);
  if (x0 >= x1) return;
  uint8_t* p = t.At(x0, y);
  const int n = x1 - x0;
  if (t.bpp == 4) {
    switch (ink.mode) {
      case pmCopy: PutRun<4, pmCopy>(p, n, ink); break;
      case pmNot: PutRun<4, pmNot>(p, n, ink); break;
      case pmXor: PutRun<4, pmXor>(p, n, ink); break;
    }
  } else {
    switch (ink.mode) {
      case pmCopy: PutRun<3, pmCopy>(p, n, ink); break;
      case pmNot: PutRun<3, pmNot>(p, n, ink); break;
      case pmXor: PutRun<3, pmXor>(p, n, ink); break;
    }
  }
}

// Rectangle x0..x1-1 by y0..y1-1, clipped.
inline void Block(const Target& t, int x0, int y0, int x1, int y1, const Ink& ink) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, t.h);
  for (int y = y0; y < y1; ++y) Span(t, y, x0, x1, ink);
}

// Two spans of one row that may overlap, each pixel written once (the
// xor and not modes would undo a second write).
inline void SpanPair(const Target& t, int y, int a0, int a1, int b0, int b1, const Ink& ink) {
  if (a0 >= a1) {
    Span(t, y, b0, b1, ink);
  } else if (b0 >= b1) {
    Span(t, y, a0, a1, ink);
  } else if (a1 < b0 || b1 < a0) {
    Span(t, y, a0, a1, ink);
    Span(t, y, b0, b1, ink);
  } else {
    Span(t, y, std::min(a0, b0), std::max(a1, b1), ink);
  }
}

// Pixels of one row of a region minus a hole: [x0, x1) without [h0, h1).
inline void SpanMinus(const Target& t, int y, int x0, int x1, int h0, int h1, const Ink& ink) {
  if (h0 >= h1 || h1 <= x0 || h0 >= x1) {
    Span(t, y, x0, x1, ink);
    return;
  }
  Span(t, y, x0, h0, ink);
  Span(t, y, h1, x1, ink);
}

// How the pen draws: colour and mode, width, dash pattern, and the colour of
// the gaps between dashes (the brush colour when the brush is solid, as the
// system's opaque background mode gives).
struct PenSetup {
  bool visible = true;
  int width = 1;
  Ink ink;
  bool gaps = false;
  Ink gap;
  const int* pattern = nullptr;  // on, off lengths in pixels; null = solid
  int period = 0;
};
PenSetup MakePen(const TPen& pen, const TBrush& brush);

// One segment of a path, (x1, y1) left out for thin pens. `phase` carries
// the dash position along a path.
void StrokeSegment(const Target& t, const PenSetup& pen, int x0, int y0, int x1, int y1, int64_t& phase);

// Capsule of a thick line: every pixel within width / 2 of the segment, with
// round ends. Drawn row by row, each pixel once.
void ThickSegment(const Target& t, int x0, int y0, int x1, int y1, int width, const Ink& ink);

// Even-odd fill of the pixel centres inside the closed polygon.
void FillPolygon(const Target& t, const TPoint* pts, int n, const Ink& ink);

}  // namespace canvas_raster
