#include "platform/graphics/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/graphics/canvas_raster.h"
#include "platform/graphics/pixel_lanes.h"

using namespace canvas_raster;

int TFont::PixelHeight() const {
  if (Height != 0) return Height < 0 ? -Height : Height;
  const int points = Size < 0 ? -Size : Size;
  return (points * 96 + 36) / 72;
}

namespace canvas_raster {

namespace {

// The system's cosmetic pen styles: dashes of 18 on and 6 off, dots of 3 and 3.
constexpr int kDash[2] = {18, 6};
constexpr int kDot[2] = {3, 3};

using i128 = __int128;

// Thin lines: along the major axis every pixel from the start up to, not
// including, the end; the minor coordinate is the exact one rounded to
// nearest with ties toward +x / +y. The tie rule does not depend on the
// direction, so a line drawn backwards covers the same pixels (apart from
// which end is left out).
using RunFn = void (*)(uint8_t*, ptrdiff_t, ptrdiff_t, int64_t, int64_t, int64_t, int64_t, const Ink&);

template <int BPP, TPenMode M>
void RunSolid(uint8_t* p, ptrdiff_t major, ptrdiff_t minor, int64_t n, int64_t e, int64_t inc, int64_t den,
              const Ink& ink) {
  const uint8_t b = ink.b, g = ink.g, r = ink.r;
  for (int64_t i = 0; i < n; ++i) {
    PutPixel<BPP, M>(p, b, g, r);
    p += major;
    e += inc;
    if (e >= den) {
      e -= den;
      p += minor;
    }
  }
}

RunFn PickRun(int bpp, TPenMode m) {
  static const RunFn table[2][3] = {
      {&RunSolid<3, pmCopy>, &RunSolid<3, pmNot>, &RunSolid<3, pmXor>},
      {&RunSolid<4, pmCopy>, &RunSolid<4, pmNot>, &RunSolid<4, pmXor>},
  };
  return table[bpp == 4 ? 1 : 0][m];
}

inline void PutAny(uint8_t* p, int bpp, const Ink& ink) {
  if (bpp == 4) {
    switch (ink.mode) {
      case pmCopy: PutPixel<4, pmCopy>(p, ink); break;
      case pmNot: PutPixel<4, pmNot>(p, ink); break;
      case pmXor: PutPixel<4, pmXor>(p, ink); break;
    }
  } else {
    switch (ink.mode) {
      case pmCopy: PutPixel<3, pmCopy>(p, ink); break;
      case pmNot: PutPixel<3, pmNot>(p, ink); break;
      case pmXor: PutPixel<3, pmXor>(p, ink); break;
    }
  }
}

void ThinSegment(const Target& t, const PenSetup& pen, int x0, int y0, int x1, int y1, int64_t& phase) {
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t D = xMajor ? std::llabs(dx) : std::llabs(dy);
  if (D == 0) return;
  const int64_t start = phase;
  phase += D;
  const int64_t A = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int sMaj = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int64_t dMin = xMajor ? dy : dx;
  const int sMin = dMin >= 0 ? 1 : -1;
  const int64_t bias = dMin < 0 ? 1 : 0;
  const int64_t M0 = xMajor ? x0 : y0, N0 = xMajor ? y0 : x0;
  const int64_t limM = xMajor ? t.w : t.h, limN = xMajor ? t.h : t.w;

  // k(s): minor offset of pixel s = floor((2 s A + D - bias) / 2D), never negative.
  const bool small = D < (int64_t{1} << 30);
  auto k = [&](int64_t s) -> int64_t {
    if (small) return (2 * s * A + D - bias) / (2 * D);
    return static_cast<int64_t>((static_cast<i128>(2) * s * A + D - bias) / (static_cast<i128>(2) * D));
  };

  // Clip along the major axis, then (k being monotonic) along the minor one.
  int64_t lo = 0, hi = D;
  if (sMaj > 0) {
    lo = std::max(lo, -M0);
    hi = std::min(hi, limM - M0);
  } else {
    lo = std::max(lo, M0 - limM + 1);
    hi = std::min(hi, M0 + 1);
  }
  if (lo >= hi) return;
  const int64_t kLo = sMin > 0 ? -N0 : N0 - limN + 1;
  const int64_t kHi = sMin > 0 ? limN - 1 - N0 : N0;
  if (k(lo) < kLo) {
    if (k(hi - 1) < kLo) return;
    int64_t a = lo, b = hi - 1;  // k(a) < kLo <= k(b)
    while (b - a > 1) {
      const int64_t m = a + (b - a) / 2;
      (k(m) < kLo ? a : b) = m;
    }
    lo = b;
  }
  if (k(hi - 1) > kHi) {
    if (k(lo) > kHi) return;
    int64_t a = lo, b = hi - 1;  // k(a) <= kHi < k(b)
    while (b - a > 1) {
      const int64_t m = a + (b - a) / 2;
      (k(m) > kHi ? b : a) = m;
    }
    hi = b;
  }

  const int64_t den = 2 * D, inc = 2 * A;
  const int64_t k0 = k(lo);
  const int64_t e0 = small
                         ? (2 * lo * A + D - bias) - k0 * den
                         : static_cast<int64_t>(static_cast<i128>(2) * lo * A + D - bias - static_cast<i128>(k0) * den);
  const int64_t major = M0 + sMaj * lo, minor = N0 + sMin * k0;
  const int px = static_cast<int>(xMajor ? major : minor), py = static_cast<int>(xMajor ? minor : major);
  uint8_t* p = t.At(px, py);
  const ptrdiff_t row = static_cast<ptrdiff_t>(t.stride), col = t.bpp;
  const ptrdiff_t majStep = xMajor ? sMaj * col : sMaj * row;
  const ptrdiff_t minStep = xMajor ? sMin * row : sMin * col;
  const int64_t n = hi - lo;

  if (!pen.pattern) {
    PickRun(t.bpp, pen.ink.mode)(p, majStep, minStep, n, e0, inc, den, pen.ink);
    return;
  }
  int64_t pos = (start + lo) % pen.period;
  int64_t e = e0;
  for (int64_t i = 0; i < n; ++i) {
    if (pos < pen.pattern[0])
      PutAny(p, t.bpp, pen.ink);
    else if (pen.gaps)
      PutAny(p, t.bpp, pen.gap);
    if (++pos == pen.period) pos = 0;
    p += majStep;
    e += inc;
    if (e >= den) {
      e -= den;
      p += minStep;
    }
  }
}

// Row span [lo, hi] (relative to the segment's start) of the points whose
// distance to the segment is at most r; empty when lo > hi.
void CapsuleRow(double py, double dx, double dy, double r, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  const double r2 = r * r;
  auto disc = [&](double cx, double cy) {
    const double q = py - cy;
    if (q * q <= r2) {
      const double h = std::sqrt(r2 - q * q);
      lo = std::min(lo, cx - h);
      hi = std::max(hi, cx + h);
    }
  };
  disc(0, 0);
  disc(dx, dy);
  const double L2 = dx * dx + dy * dy;
  if (L2 == 0) return;
  const double rl = r * std::sqrt(L2);
  double a = -std::numeric_limits<double>::infinity(), b = -a;
  // a * px + c within [mn, mx]
  auto limit = [&](double coef, double c, double mn, double mx) {
    if (coef == 0) {
      if (c < mn || c > mx) a = 1, b = 0;
      return;
    }
    double u = (mn - c) / coef, v = (mx - c) / coef;
    if (u > v) std::swap(u, v);
    a = std::max(a, u);
    b = std::min(b, v);
  };
  limit(dx, py * dy, 0, L2);     // the foot of the perpendicular lies on the segment
  limit(-dy, dx * py, -rl, rl);  // and the distance to the line is at most r
  if (a <= b) {
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
}

}  // namespace

void ThickSegment(const Target& t, int x0, int y0, int x1, int y1, int width, const Ink& ink) {
  // Even widths centre the pen half a pixel up and left, so a horizontal or
  // vertical line covers exactly `width` rows or columns.
  const double c = width % 2 == 0 ? -0.5 : 0.0;
  const double r = width / 2.0;
  const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
  const int64_t top = static_cast<int64_t>(std::floor(std::min(y0, y1) + c - r));
  const int64_t bottom = static_cast<int64_t>(std::ceil(std::max(y0, y1) + c + r));
  const int64_t yStart = std::max<int64_t>(top, 0), yEnd = std::min<int64_t>(bottom, t.h - 1);
  for (int64_t y = yStart; y <= yEnd; ++y) {
    double lo, hi;
    CapsuleRow(static_cast<double>(y - y0) - c, dx, dy, r, lo, hi);
    if (lo > hi) continue;
    const double a = std::ceil(lo + c), b = std::floor(hi + c);
    if (a > b) continue;
    const double left = std::max(x0 + a, -1.0), right = std::min(x0 + b + 1, static_cast<double>(t.w) + 1);
    if (left >= right) continue;
    Span(t, static_cast<int>(y), static_cast<int>(left), static_cast<int>(right), ink);
  }
}

PenSetup MakePen(const TPen& pen, const TBrush& brush) {
  PenSetup s;
  s.visible = pen.Style != psClear;
  s.width = std::max(1, pen.Width);
  s.ink = Ink(pen.Color, pen.Mode);
  // Styled pens wider than one pixel draw solid, as the system's do.
  if (s.width == 1 && (pen.Style == psDash || pen.Style == psDot)) {
    s.pattern = pen.Style == psDash ? kDash : kDot;
    s.period = s.pattern[0] + s.pattern[1];
    // The gaps take the background colour only in copy mode; inverting or
    // xoring them too would turn the dotted rubber band into a solid one.
    s.gaps = brush.Style == bsSolid && pen.Mode == pmCopy;
    s.gap = Ink(brush.Color, pmCopy);
  }
  return s;
}

void StrokeSegment(const Target& t, const PenSetup& pen, int x0, int y0, int x1, int y1, int64_t& phase) {
  if (!pen.visible || t.Empty()) return;
  if (pen.width > 1)
    ThickSegment(t, x0, y0, x1, y1, pen.width, pen.ink);
  else
    ThinSegment(t, pen, x0, y0, x1, y1, phase);
}

}  // namespace canvas_raster

void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  const Target t(*bitmap_);
  int64_t phase = 0;
  StrokeSegment(t, MakePen(Pen, Brush), PenPos.X, PenPos.Y, x, y, phase);
  PenPos = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  const Target t(*bitmap_);
  const PenSetup pen = MakePen(Pen, Brush);
  int64_t phase = 0;
  for (size_t i = 1; i < points.size(); ++i)
    StrokeSegment(t, pen, points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y, phase);
}

void TCanvas::FillRect(const TRect& rect) {
  // An inverted rectangle is empty here, as for the system call.
  Block(Target(*bitmap_), rect.Left, rect.Top, rect.Right, rect.Bottom, Ink(Brush.Color, pmCopy));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  const Target t(*bitmap_);
  if (t.Empty()) return;
  const PenSetup pen = MakePen(Pen, Brush);
  // A pen of width w lies across the border: e pixels outside, s inside.
  const int e = (pen.width - 1) / 2, s = pen.width - 1 - e;
  // Without a pen the brush covers the whole box.
  const int64_t inset = pen.visible ? s + 1 : 0;
  const int64_t hx0 = x1 + inset, hy0 = y1 + inset, hx1 = x2 - inset, hy1 = y2 - inset;
  auto clampInt = [](int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -1, std::numeric_limits<int>::max()));
  };
  if (Brush.Style == bsSolid && hx0 < hx1 && hy0 < hy1)
    Block(t, clampInt(hx0), clampInt(hy0), clampInt(hx1), clampInt(hy1), Ink(Brush.Color, pmCopy));
  if (!pen.visible) return;
  if (pen.pattern && x2 - x1 >= 2 && y2 - y1 >= 2) {
    int64_t phase = 0;
    StrokeSegment(t, pen, x1, y1, x2 - 1, y1, phase);
    StrokeSegment(t, pen, x2 - 1, y1, x2 - 1, y2 - 1, phase);
    StrokeSegment(t, pen, x2 - 1, y2 - 1, x1, y2 - 1, phase);
    StrokeSegment(t, pen, x1, y2 - 1, x1, y1, phase);
    return;
  }
  const int ox0 = clampInt(int64_t{x1} - e), ox1 = clampInt(int64_t{x2} + e);
  const int64_t oy0 = std::max<int64_t>(int64_t{y1} - e, 0), oy1 = std::min<int64_t>(int64_t{y2} + e, t.h);
  for (int64_t y = oy0; y < oy1; ++y) {
    if (y >= hy0 && y < hy1)
      SpanMinus(t, static_cast<int>(y), ox0, ox1, clampInt(hx0), clampInt(hx1), pen.ink);
    else
      Span(t, static_cast<int>(y), ox0, ox1, pen.ink);
  }
}

TColor TCanvas::Pixel(int x, int y) const {
  TBitmap& b = *bitmap_;
  if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height()) return clNone;
  const uint8_t* p = b.Bits() + static_cast<size_t>(y) * b.RowBytes() + static_cast<size_t>(x) * b.BytesPerPixel();
  return RGB(p[2], p[1], p[0]);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  const Target t(*bitmap_);
  if (x < 0 || y < 0 || x >= t.w || y >= t.h) return;
  PutPixel<3, pmCopy>(t.At(x, y), Ink(color, pmCopy));
  if (t.bpp == 4) t.At(x, y)[3] = 255;
}

// ---- Copies ----------------------------------------------------------------

namespace {

using i128 = __int128;

// One destination row from a source row. `map` gives the source column of
// each destination pixel (null: consecutive). Blending is straight alpha,
// d = (s a + d (255 - a) + 127) / 255; a blended pf32bit destination keeps
// the larger of its own and the source's alpha, so painting a translucent
// layer onto a transparent one leaves it translucent. Plain copies between
// pf32bit bitmaps carry the alpha byte along, as a bit copy does; from
// pf24bit the destination becomes opaque.
template <int SB, int DB, bool BLEND>
void CopyRow(const uint8_t* src, uint8_t* dst, int n, const int* map) {
  if constexpr (SB == DB && !BLEND) {
    if (!map) {
      std::memcpy(dst, src, static_cast<size_t>(n) * SB);
      return;
    }
  }
  for (int i = 0; i < n; ++i, dst += DB) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(map ? map[i] : i) * SB;
    if constexpr (BLEND) {
      const int a = s[3];
      if (a == 255) {
        dst[0] = s[0];
        dst[1] = s[1];
        dst[2] = s[2];
      } else if (a != 0) {
        for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>((s[c] * a + dst[c] * (255 - a) + 127) / 255);
      }
      if constexpr (DB == 4) dst[3] = std::max(dst[3], s[3]);
    } else {
      dst[0] = s[0];
      dst[1] = s[1];
      dst[2] = s[2];
      if constexpr (DB == 4) dst[3] = SB == 4 ? s[3] : 255;
    }
  }
}

using CopyRowFn = void (*)(const uint8_t*, uint8_t*, int, const int*);

bool narrowScale = false;
const bool wideRuns = PixelLanesAvailable();

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// A scaled pf24bit row, sixteen pixels a gather. The gather takes four
// bytes a pixel, so only the first `safe` pixels, whose fourth byte lies
// inside the picture, go that way.
AM_AVX512 void GatherRow24(const uint8_t* src, uint8_t* dst, int n, const int* map, int safe) {
  const __m512i three = _mm512_set1_epi32(3);
  int i = 0;
  for (; i + 16 <= safe; i += 16) {
    const __m512i at = _mm512_mullo_epi32(_mm512_loadu_si512(map + i), three);
    StorePixels24(dst + 3 * i, _mm512_i32gather_epi32(at, src, 1), 16);
  }
  CopyRow<3, 3, false>(src, dst + 3 * i, n - i, map + i);
}

// A run of six pixels or more in whole stores: 48 bytes hold sixteen
// pixels, so every 48-byte step starts at the colour's first byte, and the
// rest is covered by stores that end with the run and overlap what went
// before (a store starting 16 bytes before a pixel's end starts on its
// third byte). Masked stores measured slower on shapes scattered over a
// large picture.
AM_AVX512 void PutRunLanes(uint8_t* p, int n, uint8_t b, uint8_t g, uint8_t r) {
  alignas(64) static constexpr uint8_t Thirds[64] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                                     1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1,
                                                     2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  const __m512i colour = _mm512_permutexvar_epi8(_mm512_load_si512(Thirds), _mm512_set1_epi32(b | g << 8 | r << 16));
  const __m256i first = _mm512_castsi512_si256(colour);        // from a pixel's first byte
  const __m128i third = _mm512_extracti32x4_epi32(colour, 2);  // from its third byte
  auto put16 = [](uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); };
  uint8_t* const end = p + 3 * n;
  for (; end - p >= 48; p += 48) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), first);
    put16(p + 32, third);
  }
  const ptrdiff_t rest = end - p;
  if (rest >= 32)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), first);
  else if (rest >= 16)
    put16(p, _mm256_castsi256_si128(first));
  if (rest > 0) put16(end - 16, third);
}
#pragma GCC diagnostic pop
#endif

CopyRowFn PickCopy(int sbpp, int dbpp, bool blend) {
  if (blend) return dbpp == 4 ? &CopyRow<4, 4, true> : &CopyRow<4, 3, true>;
  if (sbpp == 4) return dbpp == 4 ? &CopyRow<4, 4, false> : &CopyRow<4, 3, false>;
  return dbpp == 4 ? &CopyRow<3, 4, false> : &CopyRow<3, 3, false>;
}

// Nearest source index of destination index d of n covering m source pixels.
inline int64_t Sample(int64_t d, int64_t m, int64_t n) {
  if (d < (int64_t{1} << 30) && m < (int64_t{1} << 30)) return ((2 * d + 1) * m) / (2 * n);
  return static_cast<int64_t>((static_cast<i128>(2 * d + 1) * m) / (static_cast<i128>(2) * n));
}

// Scales the part (sx, sy, sw, sh) of `src` into `dest` on `target`;
// destination pixels whose sample falls outside `src` stay as they are.
void Scale(TBitmap& target, const TRect& dest, const TBitmap& src, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
           bool blend) {
  const int64_t dw = static_cast<int64_t>(dest.Right) - dest.Left, dh = static_cast<int64_t>(dest.Bottom) - dest.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || target.Empty() || src.Empty()) return;
  // Source and destination may be the same bitmap.
  TBitmap copy;
  const TBitmap* from = &src;
  if (from == &target) {
    copy = src;
    from = &copy;
  }
  int64_t x0 = std::max<int64_t>(dest.Left, 0), x1 = std::min<int64_t>(dest.Right, target.Width());
  int64_t y0 = std::max<int64_t>(dest.Top, 0), y1 = std::min<int64_t>(dest.Bottom, target.Height());
  std::vector<int> map;
  map.reserve(static_cast<size_t>(std::max<int64_t>(x1 - x0, 0)));
  int64_t first = x0;
  for (int64_t x = x0; x < x1; ++x) {
    const int64_t s = sx + Sample(x - dest.Left, sw, dw);
    if (s < 0) {
      first = x + 1;
      continue;
    }
    if (s >= from->Width()) break;
    map.push_back(static_cast<int>(s));
  }
  if (map.empty()) return;
  x0 = first;
  // At the same width the columns run one to one from the first.
  const bool straight = dw == sw;
  const int sx0 = map[0];
  const CopyRowFn row = PickCopy(from->BytesPerPixel(), target.BytesPerPixel(), blend);
  const int bpp = target.BytesPerPixel();
#if AM_PIXEL_LANES
  const bool gather =
      !straight && !blend && bpp == 3 && from->BytesPerPixel() == 3 && !narrowScale && PixelLanesAvailable();
  // The columns rise with the map, so only its tail can reach the last
  // pixel of the picture's last row.
  const int n = static_cast<int>(map.size());
  const int safeOnLast = static_cast<int>(std::lower_bound(map.begin(), map.end(), from->Width() - 1) - map.begin());
#endif
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t s = sy + Sample(y - dest.Top, sh, dh);
    if (s < 0) continue;
    if (s >= from->Height()) break;
    const uint8_t* line = from->Bits() + static_cast<size_t>(s) * from->RowBytes();
    uint8_t* out = target.Bits() + static_cast<size_t>(y) * target.RowBytes() + static_cast<size_t>(x0) * bpp;
#if AM_PIXEL_LANES
    if (gather) {
      GatherRow24(line, out, n, map.data(), s == from->Height() - 1 ? safeOnLast : n);
      continue;
    }
#endif
    if (straight)
      row(line + static_cast<size_t>(sx0) * from->BytesPerPixel(), out, static_cast<int>(map.size()), nullptr);
    else
      row(line, out, static_cast<int>(map.size()), map.data());
  }
}

bool Blends(const TBitmap& b) { return b.PixelFormat() == pf32bit && b.AlphaFormat() == afDefined; }

}  // namespace

void TCanvas::Draw(int x, int y, const TBitmap& source) {
  TBitmap& target = *bitmap_;
  if (source.Empty() || target.Empty()) return;
  TBitmap copy;
  const TBitmap* from = &source;
  if (from == &target) {
    copy = source;
    from = &copy;
  }
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + from->Width(), target.Width());
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + from->Height(), target.Height());
  if (x0 >= x1 || y0 >= y1) return;
  const CopyRowFn row = PickCopy(from->BytesPerPixel(), target.BytesPerPixel(), Blends(*from));
  for (int64_t yy = y0; yy < y1; ++yy)
    row(from->Bits() + static_cast<size_t>(yy - y) * from->RowBytes() +
            static_cast<size_t>(x0 - x) * from->BytesPerPixel(),
        target.Bits() + static_cast<size_t>(yy) * target.RowBytes() + static_cast<size_t>(x0) * target.BytesPerPixel(),
        static_cast<int>(x1 - x0), nullptr);
}

void CanvasNarrowLanes(bool narrow) { narrowScale = narrow; }

namespace canvas_raster {

bool WideRuns() { return wideRuns && !narrowScale; }

void PutRunWide(uint8_t* p, int n, uint8_t b, uint8_t g, uint8_t r) {
#if AM_PIXEL_LANES
  PutRunLanes(p, n, b, g, r);
#else
  for (int i = 0; i < n; ++i, p += 3) PutPixel<3, pmCopy>(p, b, g, r);
#endif
}

}  // namespace canvas_raster

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& source) {
  Scale(*bitmap_, dest, source, 0, 0, source.Width(), source.Height(), Blends(source));
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  Scale(*bitmap_, dest, source.Bitmap(), sourceRect.Left, sourceRect.Top, int64_t{sourceRect.Right} - sourceRect.Left,
        int64_t{sourceRect.Bottom} - sourceRect.Top, false);
}
