#include "imaging/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "platform/core/arith.h"
#include "platform/core/cpu_features.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/pixel_lanes.h"

namespace {

constexpr int MaxColumns = 32768;
constexpr long double PiL = 3.141592653589793238462643383279502884L;

std::string SizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// Sine and cosine of the turn, each kept as a double; the angle is formed in
// extended precision and stored as a double first.
struct Turn {
  double s, c;
  explicit Turn(int degrees) {
    const double theta = static_cast<double>((-static_cast<long double>(degrees) * PiL) / 180.0L);
    s = static_cast<double>(std::sin(static_cast<long double>(theta)));
    c = static_cast<double>(std::cos(static_cast<long double>(theta)));
  }
};

// Size of the turned picture's bounding box; each product rounded by itself.
void BoundingBox(const Turn& t, int w, int h, int& bw, int& bh) {
  const long double s = t.s, c = t.c;
  bw = static_cast<int>(std::llabs(Round(h * s)) + std::llabs(Round(w * c)));
  bh = static_cast<int>(std::llabs(Round(w * s)) + std::llabs(Round(h * c)));
}

// Nearest integer, halves to even, in the current (round-to-nearest) mode.
inline int RoundToInt(double v) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return static_cast<int>(std::lrint(v));
#endif
}

// The extended-precision sum the mapping is defined by, for the rare values
// that the double estimate cannot settle.
[[gnu::noinline]] int ExactA(int xs, int ys, double s, double c) {
  return static_cast<int>(Round(static_cast<long double>(xs) * c - static_cast<long double>(ys) * s));
}
[[gnu::noinline]] int ExactB(int xs, int ys, double s, double c) {
  return static_cast<int>(Round(static_cast<long double>(xs) * s + static_cast<long double>(ys) * c));
}

TurnLanes turnLanes = TurnLanes::Widest;

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#define AM_ROTATE_WIDE 1
// Whether the free-angle turns take sixteen pixels at a time, or eight.
bool WidestTurns() { return turnLanes == TurnLanes::Widest && PixelLanesAvailable(); }
bool WideTurns() { return turnLanes != TurnLanes::One && WideBytesAvailable(); }

// The lanes whose estimate lies further than the margin from its rounding.
AM_AVX512 inline __mmask8 NearHalf(__m512d v, __m256i rounded, __mmask8 lanes, __m512d margin) {
  return _mm512_mask_cmp_pd_mask(lanes, _mm512_abs_pd(_mm512_sub_pd(v, _mm512_cvtepi32_pd(rounded))), margin,
                                 _CMP_GT_OQ);
}
#endif

// The double estimate differs from the extended sum by far less than this
// (coordinates stay below 2^18, so the error is near 1e-10): when the
// estimate lies further than this from a half, both round alike.
constexpr double HalfMargin = 0.5 - 1e-6;

// Maps destination pixels to source pixels in half-pixel units about the
// centre (a pixel's centre has the odd coordinate 2k + 1), nearest pixel,
// white where the source does not reach. Column terms are tabled once per
// turn, row terms once per row.
class RotationMap {
 public:
  // Destination column x and row y are column x + left and row y + top of
  // the turned box.
  RotationMap(const TBitmap& src, const Turn& t, int bw, int bh, int dw, int left = 0, int top = 0)
      : src_(src), w_(src.Width()), h_(src.Height()), s_(t.s), c_(t.c), offY_((bh - h_) / 2 + h_ / 2 - top) {
    const int offX = (bw - w_) / 2 + w_ / 2 - left;
    xs_.resize(dw);
    xc_.resize(dw);
    xsn_.resize(dw);
    for (int x = 0; x < dw; ++x) {
      xs_[x] = 2 * (x - offX) + 1;
      xc_[x] = xs_[x] * c_;
      xsn_[x] = xs_[x] * s_;
    }
    rows_.resize(h_);
    for (int y = 0; y < h_; ++y) rows_[y] = src.ScanLine(y);
    // The eight-lane form's estimates in fixed point, `fraction_` bits below
    // the half-pixel unit, so the sums stay below 2^29 for every column and
    // for the rows of the box (at least 10 bits within the size limits).
    if (dw > 0) {
      const int64_t most = std::max(std::abs(xs_[0]), std::abs(xs_[dw - 1])) +
                           std::max(std::abs(2 * (0 - offY_) + 1), std::abs(2 * (bh - 1 - offY_) + 1));
      fraction_ = 29;
      while (fraction_ > 0 && (most << fraction_) >= (int64_t{1} << 29)) --fraction_;
      fraction_ = std::min(fraction_, 20);
      xcFixed_.resize(dw);
      xsnFixed_.resize(dw);
      for (int x = 0; x < dw; ++x) {
        xcFixed_[x] = Fixed(xc_[x]);
        xsnFixed_[x] = Fixed(xsn_[x]);
      }
    }
  }

  // Fills rows [y0, y1) of `dst`. Walking each row whole lets the
  // processor's prefetch follow the steady stride through the source (strips
  // of columns measured slower one pixel at a time); the wide forms instead
  // want the source pixels of a few rows' short strips to stay in the
  // nearer caches, so they go strip by strip (on Zen 3 a 512-column strip
  // halved the eight-lane form's time at 45 degrees against whole rows).
  void FillRows(TBitmap& dst, int y0, int y1) const {
    const int sb = src_.BytesPerPixel(), db = dst.BytesPerPixel();
    const int n = static_cast<int>(xs_.size());
#if AM_ROTATE_WIDE
    if (db == 3 && WideTurns()) {
      const bool widest = WidestTurns();
      const int Strip = widest ? 256 : 512;
      for (int x0 = 0; x0 < n; x0 += Strip)
        for (int y = y0; y < y1; ++y) {
          const int ys = 2 * (y - offY_) + 1, x1 = std::min(n, x0 + Strip);
          uint8_t* d = dst.ScanLine(y);
          if (widest) {
            if (sb == 3)
              FillWide<3>(ys, x0, x1, d);
            else
              FillWide<4>(ys, x0, x1, d);
          } else {
            if (sb == 3)
              FillAvx2<3>(ys, x0, x1, d);
            else
              FillAvx2<4>(ys, x0, x1, d);
          }
        }
      return;
    }
#endif
    for (int y = y0; y < y1; ++y) {
      uint8_t* d = dst.ScanLine(y);
      const int ys = 2 * (y - offY_) + 1;
      if (sb == 3 && db == 3)
        Fill<3, 3>(ys, 0, n, d);
      else if (sb == 3)
        Fill<3, 4>(ys, 0, n, d);
      else if (db == 3)
        Fill<4, 3>(ys, 0, n, d);
      else
        Fill<4, 4>(ys, 0, n, d);
    }
  }

 private:
  // Columns [x0, x1) of the row at half-pixel coordinate ys; d points at
  // column x0.
  template <int SB, int DB>
  void Fill(int ys, int x0, int x1, uint8_t* d) const {
    const double s = s_, c = c_, ysS = ys * s, ysC = ys * c;
    const int w = w_, h = h_, halfW = w / 2, halfH = h / 2;
    // Locals, so that the byte stores below cannot make the compiler fetch
    // them again for every pixel.
    const int* xs = xs_.data();
    const double* xc = xc_.data();
    const double* xsn = xsn_.data();
    const uint8_t* const* rows = rows_.data();
    for (int x = x0; x < x1; ++x, d += DB) {
      const double av = xc[x] - ysS, bv = xsn[x] + ysC;
      int a = RoundToInt(av), b = RoundToInt(bv);
      if (std::fabs(av - a) > HalfMargin) a = ExactA(xs[x], ys, s, c);
      if (std::fabs(bv - b) > HalfMargin) b = ExactB(xs[x], ys, s, c);
      // Both divisions truncate toward zero: A of 0, 1 and 2 all give the
      // centre column.
      const int sx = (a - 1) / 2 + halfW, sy = (b - 1) / 2 + halfH;
      if (static_cast<unsigned>(sx) < static_cast<unsigned>(w) &&
          static_cast<unsigned>(sy) < static_cast<unsigned>(h)) {
        const uint8_t* p = rows[sy] + static_cast<size_t>(sx) * SB;
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
      } else {
        d[0] = d[1] = d[2] = 255;
      }
    }
  }

#if AM_ROTATE_WIDE
  // Sixteen pixels at a time: the same double estimates and the same margin
  // test as Fill, the source pixels fetched by one gather. A group in which
  // any estimate lies near a half, or which reads the source's last pixel
  // (the gather takes four bytes), goes to Fill instead.
  template <int SB>
  AM_AVX512 void FillWide(int ys, int x0, int n, uint8_t* d) const {
    const __m512d ysS = _mm512_set1_pd(ys * s_), ysC = _mm512_set1_pd(ys * c_);
    const __m512d margin = _mm512_set1_pd(HalfMargin);
    const __m512i one = _mm512_set1_epi32(1), halfW = _mm512_set1_epi32(w_ / 2), halfH = _mm512_set1_epi32(h_ / 2);
    const __m512i w = _mm512_set1_epi32(w_), h = _mm512_set1_epi32(h_);
    const __m512i rowBytes = _mm512_set1_epi32(w_ * SB), pixelBytes = _mm512_set1_epi32(SB);
    const __m512i lastSafe = _mm512_set1_epi32(w_ * h_ * SB - 4);
    const __m512i white = _mm512_set1_epi32(-1);
    const uint8_t* base = src_.Bits();
    const double* xc = xc_.data();
    const double* xsn = xsn_.data();
    for (int x = x0; x < n; x += 16) {
      const int count = std::min(16, n - x);
      const __mmask16 lanes = static_cast<__mmask16>(0xFFFFu >> (16 - count));
      const __mmask8 lo = static_cast<__mmask8>(lanes), hi = static_cast<__mmask8>(lanes >> 8);
      const __m512d a0 = _mm512_sub_pd(_mm512_maskz_loadu_pd(lo, xc + x), ysS);
      const __m512d a1 = _mm512_sub_pd(_mm512_maskz_loadu_pd(hi, xc + x + 8), ysS);
      const __m512d b0 = _mm512_add_pd(_mm512_maskz_loadu_pd(lo, xsn + x), ysC);
      const __m512d b1 = _mm512_add_pd(_mm512_maskz_loadu_pd(hi, xsn + x + 8), ysC);
      const __m256i ia0 = _mm512_cvtpd_epi32(a0), ia1 = _mm512_cvtpd_epi32(a1);
      const __m256i ib0 = _mm512_cvtpd_epi32(b0), ib1 = _mm512_cvtpd_epi32(b1);
      if (NearHalf(a0, ia0, lo, margin) | NearHalf(a1, ia1, hi, margin) | NearHalf(b0, ib0, lo, margin) |
          NearHalf(b1, ib1, hi, margin)) {
        Fill<SB, 3>(ys, x, x + count, d + x * 3);
        continue;
      }
      const __m512i a = _mm512_inserti64x4(_mm512_castsi256_si512(ia0), ia1, 1);
      const __m512i b = _mm512_inserti64x4(_mm512_castsi256_si512(ib0), ib1, 1);
      // (v - 1) / 2 truncating toward zero: add the sign bit before the shift.
      const __m512i am = _mm512_sub_epi32(a, one), bm = _mm512_sub_epi32(b, one);
      const __m512i sx = _mm512_add_epi32(_mm512_srai_epi32(_mm512_add_epi32(am, _mm512_srli_epi32(am, 31)), 1), halfW);
      const __m512i sy = _mm512_add_epi32(_mm512_srai_epi32(_mm512_add_epi32(bm, _mm512_srli_epi32(bm, 31)), 1), halfH);
      const __mmask16 inside = lanes & _mm512_cmplt_epu32_mask(sx, w) & _mm512_cmplt_epu32_mask(sy, h);
      const __m512i offset = _mm512_add_epi32(_mm512_mullo_epi32(sy, rowBytes), _mm512_mullo_epi32(sx, pixelBytes));
      if (SB == 3 && _mm512_mask_cmpgt_epi32_mask(inside, offset, lastSafe)) {
        Fill<SB, 3>(ys, x, x + count, d + x * 3);
        continue;
      }
      const __m512i pixels = _mm512_mask_i32gather_epi32(white, inside, offset, base, 1);
      StorePixels24(d + x * 3, pixels, count);
    }
  }

  // Eight pixels at a time on AVX2: the estimates in fixed point, eight to
  // a register (twice the doubles' count), with their own margin test, and
  // the same fall-backs as FillWide; the last few columns go to Fill.
  template <int SB>
  AM_AVX2 void FillAvx2(int ys, int x0, int n, uint8_t* d) const {
    const int f = fraction_;
    if (f < 8) return Fill<SB, 3>(ys, x0, n, d + x0 * 3);
    const __m256i ysS = _mm256_set1_epi32(Fixed(ys * s_)), ysC = _mm256_set1_epi32(Fixed(ys * c_));
    // Each fixed term is off by at most half a unit plus the double's error
    // (below 2^-24 units here), so a sum further than two units from a half
    // rounds as the exact one. Adding a half and two more puts those two
    // units either side of a whole number at 0..4 below it.
    const __m256i half = _mm256_set1_epi32(1 << (f - 1)), two = _mm256_set1_epi32(2);
    const __m256i fractionMask = _mm256_set1_epi32((1 << f) - 1), nearLimit = _mm256_set1_epi32(5);
    const __m256i one = _mm256_set1_epi32(1), halfW = _mm256_set1_epi32(w_ / 2), halfH = _mm256_set1_epi32(h_ / 2);
    const __m256i lastColumn = _mm256_set1_epi32(w_ - 1), lastRow = _mm256_set1_epi32(h_ - 1);
    const __m256i rowBytes = _mm256_set1_epi32(w_ * SB), pixelBytes = _mm256_set1_epi32(SB);
    const __m256i lastSafe = _mm256_set1_epi32(w_ * h_ * SB - 4);
    const __m256i all = _mm256_set1_epi32(-1);
    const uint8_t* bytes = src_.Bits();
    const int32_t* xc = xcFixed_.data();
    const int32_t* xsn = xsnFixed_.data();
    int x = x0;
    for (; x + 8 <= n; x += 8) {
      const __m256i ah =
          _mm256_add_epi32(_mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(xc + x)), ysS), half);
      const __m256i bh =
          _mm256_add_epi32(_mm256_add_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(xsn + x)), ysC), half);
      const __m256i nearA = _mm256_cmpgt_epi32(nearLimit, _mm256_and_si256(_mm256_add_epi32(ah, two), fractionMask));
      const __m256i nearB = _mm256_cmpgt_epi32(nearLimit, _mm256_and_si256(_mm256_add_epi32(bh, two), fractionMask));
      if (!_mm256_testz_si256(_mm256_or_si256(nearA, nearB), all)) {
        Fill<SB, 3>(ys, x, x + 8, d + x * 3);
        continue;
      }
      const __m256i a = _mm256_srai_epi32(ah, f), b = _mm256_srai_epi32(bh, f);
      // (v - 1) / 2 truncating toward zero: add the sign bit before the shift.
      const __m256i am = _mm256_sub_epi32(a, one), bm = _mm256_sub_epi32(b, one);
      const __m256i sx = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(am, _mm256_srli_epi32(am, 31)), 1), halfW);
      const __m256i sy = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(bm, _mm256_srli_epi32(bm, 31)), 1), halfH);
      // Unsigned v <= last: the smaller of the two is v.
      const __m256i inside = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_min_epu32(sx, lastColumn), sx),
                                              _mm256_cmpeq_epi32(_mm256_min_epu32(sy, lastRow), sy));
      const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(sy, rowBytes), _mm256_mullo_epi32(sx, pixelBytes));
      if (SB == 3 && !_mm256_testz_si256(inside, _mm256_cmpgt_epi32(offset, lastSafe))) {
        Fill<SB, 3>(ys, x, x + 8, d + x * 3);
        continue;
      }
      // Outside lanes become -1: white.
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_or_si256(offset, _mm256_xor_si256(inside, all)));
      // Four bytes a pixel, each store's last byte overwritten by the next
      // pixel's, the last pixel three.
      uint8_t* o = d + x * 3;
      for (int k = 0; k < 8; ++k, o += 3) {
        uint32_t v = 0xFFFFFFFFu;
        if (at[k] >= 0) std::memcpy(&v, bytes + at[k], 4);
        std::memcpy(o, &v, k < 7 ? 4 : 3);
      }
    }
    if (x < n) Fill<SB, 3>(ys, x, n, d + x * 3);
  }
#endif

  const TBitmap& src_;
  int w_, h_;
  double s_, c_;
  int offY_;
  std::vector<int> xs_;
  std::vector<double> xc_, xsn_;
  std::vector<const uint8_t*> rows_;
  int fraction_ = 0;
  std::vector<int32_t> xcFixed_, xsnFixed_;

  int32_t Fixed(double v) const { return static_cast<int32_t>(std::llround(std::ldexp(v, fraction_))); }
};
#if AM_ROTATE_WIDE
#pragma GCC diagnostic pop
#endif

// `to` (already H x W) becomes `from` turned a quarter clockwise (new
// (x', y') = old (y', H - 1 - x')) or counter-clockwise (new (x', y') = old
// (W - 1 - y', x')). Works in square blocks so that both pictures are walked
// through the cache.
template <int SB, int DB>
void QuarterTurnBlocks(const TBitmap& from, TBitmap& to, bool clockwise) {
  const int w = from.Width(), h = from.Height();
  std::vector<const uint8_t*> rows(h);
  for (int r = 0; r < h; ++r) rows[r] = from.ScanLine(clockwise ? h - 1 - r : r);
  constexpr int Block = 64;
  for (int y0 = 0; y0 < w; y0 += Block) {
    const int y1 = std::min(w, y0 + Block);
    for (int x0 = 0; x0 < h; x0 += Block) {
      const int x1 = std::min(h, x0 + Block);
      for (int y = y0; y < y1; ++y) {
        uint8_t* d = to.ScanLine(y) + static_cast<size_t>(x0) * DB;
        const size_t column = static_cast<size_t>(clockwise ? y : w - 1 - y) * SB;
        for (int x = x0; x < x1; ++x, d += DB) {
          const uint8_t* p = rows[x] + column;
          d[0] = p[0];
          d[1] = p[1];
          d[2] = p[2];
        }
      }
    }
  }
}

void QuarterTurn(const TBitmap& from, TBitmap& to, bool clockwise) {
  const int sb = from.BytesPerPixel(), db = to.BytesPerPixel();
  if (sb == 3 && db == 3)
    QuarterTurnBlocks<3, 3>(from, to, clockwise);
  else if (sb == 3)
    QuarterTurnBlocks<3, 4>(from, to, clockwise);
  else if (db == 3)
    QuarterTurnBlocks<4, 3>(from, to, clockwise);
  else
    QuarterTurnBlocks<4, 4>(from, to, clockwise);
}

// Fills dst's rows from the bottom up on all threads: the turn has `rows`
// rows, of which dst holds rows top .. top + dst height - 1. before(y) runs
// on the calling thread ahead of the turn's row y as a one-row-at-a-time
// loop would run it, and returning true ends the turn there with the rows
// above as they were. Bands are at least 128 rows tall: a source cache
// line serves some thirty turned rows, and a band fetches again the lines
// it shares with the bands beside it, so short bands read the source several
// times over (13-row bands about three times); fewer rounds also mean fewer
// waits for the slowest band.
// Returns the step at which before stopped the turn, or `rows`.
template <class Before>
int FillRowsReported(const RotationMap& map, TBitmap& dst, int rows, int top, Before before) {
  const int h = dst.Height();
  return ParallelRowsAhead(
      rows, BandRows(dst.Width(), 128),
      [&](int first, int end) {
        // Steps [first, end) are dst's rows from rows - end - top up to
        // rows - 1 - first - top, of which some may lie outside it.
        const int y0 = std::max(rows - end - top, 0), y1 = std::min(rows - first - top, h);
        if (y0 < y1) map.FillRows(dst, y0, y1);
      },
      [&](int k) { return before(rows - 1 - k); });
}

void CheckColumns(const char* routine, int w, int h) {
  if (w > MaxColumns)
    throw ERangeError(std::string(routine) + ": a " + SizeText(w, h) + " picture is wider than 32768 pixels");
}

// A turned picture that grows past the row limit is refused too.
void CheckRows(const char* routine, int w, int h) {
  if (h > MaxPictureRows)
    throw ERangeError(std::string(routine) + ": a " + SizeText(w, h) + " picture is taller than 15001 pixels");
}

}  // namespace

namespace {

// The turn to bounds, its rows [top, top + height) and columns [left, left
// + width) into dst; dst's old content is what a stop leaves in the rows not
// reached.
void TurnToBounds(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees, bool centre, int width,
                  int height) {
  TCanvas& preview = ctx.PreviewPicture().Canvas();
  preview.MoveTo(0, 200);
  preview.Pen.Color = PreviewProgressColour;

  TBitmap copy;
  const TBitmap& s = &src == &dst ? (copy = src) : src;
  const Turn turn(degrees);
  int bw, bh;
  BoundingBox(turn, s.Width(), s.Height(), bw, bh);
  // A box of two pixels or less leaves nothing to draw.
  const int dw = std::max(bw - 2, 0), dh = std::max(bh - 2, 0);
  CheckColumns("RotateBitmapToBounds", dw, dh);
  CheckRows("RotateBitmapToBounds", dw, dh);
  int left = 0, top = 0;
  bool unfilledWhite = false;
  if (centre) {
    if (width > dw || height > dh)
      throw ERangeError("RotateBitmapToBoundsCentre: the " + SizeText(width, height) +
                        " part is larger than the turned " + SizeText(dw, dh) + " picture");
    left = (dw - width) / 2;
    top = (dh - height) / 2;
    // The part of the old picture that the whole turn's resize would have
    // kept under the centre, the rest white.
    // Each byte is written once, old or white.
    TBitmap part = TBitmap::Uncleared(width, height);
    const int oldW = std::clamp(std::min(dst.Width(), dw) - left, 0, width);
    const int oldH = std::clamp(std::min(dst.Height(), dh) - top, 0, height);
    const int bpp = dst.BytesPerPixel();
    for (int y = 0; y < height; ++y) {
      uint8_t* d = part.ScanLine(y);
      const int kept = y < oldH ? oldW : 0;
      if (kept > 0) {
        const uint8_t* o = dst.ScanLine(y + top) + static_cast<size_t>(left) * bpp;
        if (bpp == 3)
          std::memcpy(d, o, static_cast<size_t>(kept) * 3);
        else
          for (int x = 0; x < kept; ++x) std::copy_n(o + x * bpp, 3, d + x * 3);
      }
      std::memset(d + kept * 3, 255, static_cast<size_t>(width - kept) * 3);
    }
    dst = std::move(part);
  } else if (dst.Empty() && dw > 0 && dh > 0) {
    // Nothing old to keep: the turn writes every row it reaches and a stop
    // whitens the rest, as a resize would have left them.
    const TAlphaFormat alpha = dst.PixelFormat() == pf24bit ? dst.AlphaFormat() : afIgnored;
    dst = TBitmap::Uncleared(dw, dh);
    dst.SetAlphaFormat(alpha);
    unfilledWhite = true;
  } else {
    dst.SetSize(dw, dh);
    dst.SetPixelFormat(pf24bit);
  }

  const RotationMap map(s, turn, bw, bh, dst.Width(), left, top);
  const int pass = degrees > 0 ? 1 : 3;
  // The forward turn fills the first half of the preview's line, the turn
  // back the second.
  const int lineEnd = degrees > 0 ? 100 : 200;
  // Rows go from the bottom up, step k on row dh - 1 - k.
  const int done = FillRowsReported(map, dst, dh, top, [&](int y) {
    if (y % 10 == 0) ctx.ProcessMessages();
    if (ctx.StopRequested()) return true;
    // A one-row picture has a total of 0, which ShowProgress passes over.
    ShowProgress(ctx, dh - 1 - y, dh - 1, pass, 3);
    if (ctx.PanelVisible() && y % 10 == 0) {
      const int end = lineEnd - (y * 100) / dh;
      preview.MoveTo(0, 198);
      preview.LineTo(end, 198);
      preview.MoveTo(0, 199);
      preview.LineTo(end, 199);
      ctx.RefreshPreview();
    }
    return false;
  });
  if (unfilledWhite) std::memset(dst.Bits(), 255, static_cast<size_t>(dh - done) * dst.RowBytes());
}

}  // namespace

void RotateBitmapToBounds(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees) {
  TurnToBounds(ctx, src, dst, degrees, false, 0, 0);
}

void RotateBitmapToBoundsCentre(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees, int width,
                                int height) {
  TurnToBounds(ctx, src, dst, degrees, true, width, height);
}

void RotateBitmapKeepSize(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees) {
  // Every failure, in practice memory for a large picture, ends here.
  try {
    TBitmap copy;
    const TBitmap& s = &src == &dst ? (copy = src) : src;
    const Turn turn(degrees);
    int bw = s.Width(), bh = s.Height();
    // Pencil sketch 1 relies on the turn by exactly 40 degrees growing to the
    // whole bounding box; every other angle keeps the size.
    if (degrees == 40) BoundingBox(turn, s.Width(), s.Height(), bw, bh);
    CheckColumns("RotateBitmapKeepSize", bw, bh);
    dst.SetSize(bw, bh);

    const RotationMap map(s, turn, bw, bh, bw);
    FillRowsReported(map, dst, bh, 0, [&](int y) {
      if (!ctx.PanelVisible() && y % 50 == 0) {
        const int done = bh - static_cast<int>((static_cast<int64_t>(y) * 6) / 10);
        if (degrees == 40)
          ShowProgress(ctx, done, bh, 1, 3);
        else if (degrees == -40)
          ShowProgress(ctx, done, bh, 3, 3);
        ctx.ProcessMessages();
      }
      return ctx.StopRequested();
    });
  } catch (...) {
    ctx.ShowMessage(NotEnoughMemoryNotice);
    ctx.SetStopRequested(true);
    ctx.SetBatchCancelled(true);
    ShowProgress(ctx, 101, 100, 1, 1);
  }
}

void UseTurnLanes(TurnLanes lanes) { turnLanes = lanes; }

void Rotate90Copy(int direction, const TBitmap& src, TBitmap& dst) {
  CheckColumns("Rotate90Copy", src.Height(), src.Width());
  TBitmap copy;
  const TBitmap& s = &src == &dst ? (copy = src) : src;
  dst.SetSize(s.Height(), s.Width());
  QuarterTurn(s, dst, direction >= 1);
}

void Rotate90InPlace(TBitmap& bmp, int degrees) {
  CheckColumns("Rotate90InPlace", bmp.Height(), bmp.Width());
  // Move-assignment keeps bmp's own canvas; the pixels go to `old`.
  TBitmap old;
  old = std::move(bmp);
  try {
    bmp.SetSize(old.Height(), old.Width());
  } catch (...) {
    bmp = std::move(old);
    throw;
  }
  QuarterTurn(old, bmp, degrees == 90);
}
