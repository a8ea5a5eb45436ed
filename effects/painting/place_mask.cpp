#include "effects/painting/place_mask.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "imaging/parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The red bits (2, 5, 8, 11) of twelve byte bits, four pixels' worth.
const std::array<uint8_t, 4096>& RedBits() {
  static const std::array<uint8_t, 4096> table = [] {
    std::array<uint8_t, 4096> t{};
    for (int m = 0; m < 4096; ++m)
      for (int p = 0; p < 4; ++p)
        if (m >> (3 * p + 2) & 1) t[m] |= static_cast<uint8_t>(1 << p);
    return t;
  }();
  return table;
}

// Writes the low n bits of v at bit `at` of the row's words (n <= 16, the
// bits within the row).
inline void PutBits(uint64_t* row, int at, uint64_t v, int n) {
  const uint64_t mask = (uint64_t{1} << n) - 1;
  v &= mask;
  uint64_t* w = row + (at >> 6);
  const int shift = at & 63;
  w[0] = (w[0] & ~(mask << shift)) | (v << shift);
  if (shift + n > 64) w[1] = (w[1] & ~(mask >> (64 - shift))) | (v >> (64 - shift));
}

}  // namespace

void PlaceMask::Build(const TBitmap& src, const TBitmap& dst, int threshold) {
  const int w = src.Width(), h = src.Height();
  threshold_ = threshold;
  stride_ = (static_cast<size_t>(w) + 63) / 64;
  words_.assign(stride_ * h, 0);
  if (w == 0) return;
  const uint8_t* end = src.ScanLine(0) + src.RowBytes() * static_cast<size_t>(h);
  ParallelRows(h, BandRows(w, 16), [&](int first, int last) {
    for (int y = first; y < last; ++y) Row(src.ScanLine(y), dst.ScanLine(y), end, y, 0, w - 1);
  });
}

void PlaceMask::Update(const TBitmap& src, const TBitmap& dst, int x0, int x1, int y0, int y1) {
  const uint8_t* end = src.ScanLine(0) + src.RowBytes() * static_cast<size_t>(src.Height());
  for (int y = y0; y <= y1; ++y) Row(src.ScanLine(y), dst.ScanLine(y), end, y, x0, x1);
}

// `end` is the end of the source's memory: the dst rows lie at the same
// offsets in a picture of the same size.
void PlaceMask::Row(const uint8_t* s, const uint8_t* d, const uint8_t* end, int y, int x0, int x1) {
  uint64_t* row = words_.data() + static_cast<size_t>(y) * stride_;
  int x = x0;
#if defined(__SSE2__)
  const __m128i t = _mm_set1_epi8(static_cast<char>(threshold_)), zero = _mm_setzero_si128();
  const std::array<uint8_t, 4096>& red = RedBits();
  // Sixteen pixels at a time while their 48 bytes lie in the picture.
  for (; x <= x1 && s + 3 * x + 48 <= end; x += 16) {
    uint64_t bytes = 0;
    for (int k = 0; k < 3; ++k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x + 16 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 3 * x + 16 * k));
      const __m128i diff = _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b));
      // diff >= t exactly when t - diff saturates to 0.
      const __m128i at = _mm_cmpeq_epi8(_mm_subs_epu8(t, diff), zero);
      bytes |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(at))) << (16 * k);
    }
    const uint64_t bits = red[bytes & 0xFFF] | red[bytes >> 12 & 0xFFF] << 4 | red[bytes >> 24 & 0xFFF] << 8 |
                          static_cast<uint64_t>(red[bytes >> 36 & 0xFFF]) << 12;
    PutBits(row, x, bits, std::min(16, x1 - x + 1));
  }
#endif
  for (; x <= x1; ++x) {
    const bool differs = std::abs(s[3 * x + 2] - d[3 * x + 2]) >= threshold_;
    PutBits(row, x, differs ? 1 : 0, 1);
  }
}

void ErrorMap::Build(const TBitmap& src, const TBitmap& dst) {
  w_ = src.Width();
  bytes_.assign(static_cast<size_t>(w_) * src.Height() + 16, 0);
  ParallelRows(src.Height(), BandRows(w_, 16), [&](int first, int end) {
    if (w_ > 0) Update(src, dst, 0, w_ - 1, first, end - 1);
  });
}

void ErrorMap::Update(const TBitmap& src, const TBitmap& dst, int x0, int x1, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* s = src.ScanLine(y) + 3 * x0;
    const uint8_t* d = dst.ScanLine(y) + 3 * x0;
    uint8_t* e = bytes_.data() + static_cast<size_t>(y) * w_;
    for (int x = x0; x <= x1; ++x, s += 3, d += 3)
      e[x] = static_cast<uint8_t>(std::min(std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]), 255));
  }
}
