#pragma once
// Sums over runs of B,G,R bytes for the window tests of the mosaic
// renderers: plain integer sums, sixteen bytes at a time where SSE2 is
// there (the sum-of-absolute-differences instruction), byte by byte
// otherwise. `n` counts bytes, a multiple of 3 starting on a pixel.
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_sums {

#if defined(__SSE2__)
inline uint32_t Total(__m128i sad) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(sad) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sad, sad)));
}
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Bytes j of a 16-byte block at offset 16k hold channel (j + 16k) mod 3 =
// (j + k) mod 3: the block's phase is k mod 3.
struct Pattern {
  __m128i v[3];
  // Made in registers: word[p] holds bytes c[(j + p) mod 3], j = 0..7, and
  // each block's second half starts two phases on.
  Pattern(uint8_t c0, uint8_t c1, uint8_t c2) {
    const uint64_t c[3] = {c0, c1, c2};
    uint64_t word[3] = {0, 0, 0};
    for (int j = 7; j >= 0; --j) word[0] = word[0] << 8 | c[j % 3];
    word[1] = word[0] >> 8 | c[2] << 56;
    word[2] = word[1] >> 8 | c[0] << 56;
    for (int phase = 0; phase < 3; ++phase)
      v[phase] = _mm_set_epi64x(static_cast<long long>(word[(phase + 2) % 3]), static_cast<long long>(word[phase]));
  }
};
#else
struct Pattern {
  Pattern(uint8_t, uint8_t, uint8_t) {}
};
#endif

// Sum of |a[i] - b[i]|.
inline uint32_t AbsDiff(const uint8_t* a, const uint8_t* b, int n) {
  uint32_t sum = 0;
  int i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) acc = _mm_add_epi64(acc, _mm_sad_epu8(Load(a + i), Load(b + i)));
  sum = Total(acc);
#endif
  for (; i < n; ++i) sum += static_cast<uint32_t>(std::abs(a[i] - b[i]));
  return sum;
}

#if defined(__SSE2__)
// |a - b| for each byte.
inline __m128i AbsDiffBytes(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

// The sums of the three bytes of each of the 16 pixels in v[0..2], as
// 16-bit lanes: pixels 0-7 in lo, 8-15 in hi. Four rounds of interleaving
// the halves part the pixels' bytes into three rows of channel bytes.
inline void PixelSums(const __m128i v[3], __m128i& lo, __m128i& hi) {
  __m128i t0 = v[0], t1 = v[1], t2 = v[2];
  for (int round = 0; round < 4; ++round) {
    const __m128i u0 = _mm_unpacklo_epi8(t0, _mm_unpackhi_epi64(t1, t1));
    const __m128i u1 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t0, t0), t2);
    const __m128i u2 = _mm_unpacklo_epi8(t1, _mm_unpackhi_epi64(t2, t2));
    t0 = u0, t1 = u1, t2 = u2;
  }
  const __m128i zero = _mm_setzero_si128();
  lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(t1, zero)),
                     _mm_unpacklo_epi8(t2, zero));
  hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(t1, zero)),
                     _mm_unpackhi_epi8(t2, zero));
}
#endif

// Sum of a[i].
inline uint32_t Sum(const uint8_t* a, int n) {
  uint32_t sum = 0;
  int i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) acc = _mm_add_epi64(acc, _mm_sad_epu8(Load(a + i), zero));
  sum = Total(acc);
#endif
  for (; i < n; ++i) sum += a[i];
  return sum;
}

// Sums of the bytes of each channel: out[c] over a[c], a[c + 3], ...
inline void ChannelSums(const uint8_t* a, int n, uint32_t out[3]) {
  uint32_t s[3] = {0, 0, 0};
  int i = 0;
#if defined(__SSE2__)
  static const Pattern first(0xFF, 0, 0), second(0, 0xFF, 0);
  const __m128i zero = _mm_setzero_si128();
  __m128i all = _mm_setzero_si128(), c0 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
  for (int k = 0; i + 16 <= n; i += 16, k = k == 2 ? 0 : k + 1) {
    const __m128i v = Load(a + i);
    all = _mm_add_epi64(all, _mm_sad_epu8(v, zero));
    c0 = _mm_add_epi64(c0, _mm_sad_epu8(_mm_and_si128(v, first.v[k]), zero));
    c1 = _mm_add_epi64(c1, _mm_sad_epu8(_mm_and_si128(v, second.v[k]), zero));
  }
  s[0] = Total(c0);
  s[1] = Total(c1);
  s[2] = Total(all) - s[0] - s[1];
  // The blocks end on byte i, which need not start a pixel: the bytes up to
  // the next pixel, then whole pixels.
  for (; i % 3 != 0; ++i) s[i % 3] += a[i];
#endif
  for (; i < n; i += 3) s[0] += a[i], s[1] += a[i + 1], s[2] += a[i + 2];
  out[0] = s[0], out[1] = s[1], out[2] = s[2];
}

// Sum of |a[i] - m[i mod 3]|; `p` holds m (made once for many runs).
inline uint32_t AbsDiffFrom(const uint8_t* a, int n, const uint8_t m[3], const Pattern& p) {
  uint32_t sum = 0;
  int i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (int k = 0; i + 16 <= n; i += 16, k = k == 2 ? 0 : k + 1)
    acc = _mm_add_epi64(acc, _mm_sad_epu8(Load(a + i), p.v[k]));
  sum = Total(acc);
  for (; i % 3 != 0; ++i) sum += static_cast<uint32_t>(std::abs(a[i] - m[i % 3]));
#endif
  for (; i < n; i += 3)
    sum += static_cast<uint32_t>(std::abs(a[i] - m[0]) + std::abs(a[i + 1] - m[1]) + std::abs(a[i + 2] - m[2]));
  return sum;
}

}  // namespace byte_sums
