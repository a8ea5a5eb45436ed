#pragma once
// What the tip stamping (tip_stamping.cpp) knows of its current tip, and
// the sums it makes with it: a trial's footprint before and after painting,
// and the paint itself, over the tip's stamp pixels only, 16 or 32 bytes at
// a time where the processor can, with the plain row-by-row forms beside
// them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "imaging/prefetch.h"
#include "effects/painting/tip_pixels.h"
#include "platform/graphics/bitmap.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "imaging/byte_lanes.h"
#endif

namespace tip_stamping {

// Tip pixels whose red is at or above this are outside the stamp.
inline constexpr int Outside = 250;

inline int Mix(int canvas, int t, int paint) { return (canvas * t + (255 - t) * paint) >> 8; }

// What a trial learns of the footprint before painting.
struct Footprint {
  int64_t sum[3] = {0, 0, 0};  // source blue, green, red
  int64_t before = 0;          // sum of |source - canvas| over the channels
  int count = 0;
};

// The part of the tip's square a pass may touch, in tip rows and columns.
struct Window {
  int jLow, jHigh, iLow, iHigh;
  bool whole;  // the whole square
};

#if defined(__SSE2__)
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline int64_t Total(__m128i v) { return _mm_cvtsi128_si64(v) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); }

// (canvas * t + (255 - t) * m) shr 8 on 16 bytes; every term fits 16 bits
// since t < 250 and both colours are at most 255. The colour's pattern
// depends on the chunk's place in its span: 16 bytes shift the channels
// by one.
class Mixer {
 public:
  explicit Mixer(const int m[3]) {
    for (int phase = 0; phase < 3; ++phase) {
      alignas(16) uint16_t lo[8], hi[8];
      for (int i = 0; i < 8; ++i) {
        lo[i] = static_cast<uint16_t>(m[(phase + i) % 3]);
        hi[i] = static_cast<uint16_t>(m[(phase + i + 8) % 3]);
      }
      lo_[phase] = _mm_load_si128(reinterpret_cast<const __m128i*>(lo));
      hi_[phase] = _mm_load_si128(reinterpret_cast<const __m128i*>(hi));
    }
  }
  // The mixed bytes where `painted`, the canvas elsewhere.
  __m128i Mixed(__m128i dv, __m128i tv, __m128i painted, int phase) const {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i tlo = _mm_unpacklo_epi8(tv, zero), thi = _mm_unpackhi_epi8(tv, zero);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), tlo),
                                                    _mm_mullo_epi16(lo_[phase], _mm_sub_epi16(full, tlo))),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), thi),
                                                    _mm_mullo_epi16(hi_[phase], _mm_sub_epi16(full, thi))),
                                      8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    return _mm_or_si128(_mm_and_si128(painted, mixed), _mm_andnot_si128(painted, dv));
  }

 private:
  __m128i lo_[3], hi_[3];
};
#endif

// Whether whole squares are judged 32 bytes at a time (AVX2, where the
// processor has it) rather than 16.
inline bool wideChunks = true;

// The current tip's stamp pixels (red below 250), so that a trial costs
// what the tip covers, not its whole square: as a list in row order, and
// (with SSE2) as one span a row, from the row's first to its last stamp
// pixel in whole 16-byte chunks with masks per byte. A span's chunks read
// up to 15 bytes past its end and write them back unchanged; a row whose
// chunks would leave the picture's memory takes the list.
class TipShape {
 public:
  void Build(const TBitmap& tip, int width, size_t pictureBytes) {
    const int s = tip.Width();
    size_ = s;
    pictureBytes_ = static_cast<ptrdiff_t>(pictureBytes);
    tip_.List(tip, Outside, 0, width);
    paintedLow_.assign(s, s);
    paintedHigh_.assign(s, -1);
    for (int k = 0; k < tip_.Count(); ++k)
      if (Painted(tip_.col[k], tip_.row[k])) {
        paintedLow_[tip_.row[k]] = std::min<int>(paintedLow_[tip_.row[k]], tip_.col[k]);
        paintedHigh_[tip_.row[k]] = std::max<int>(paintedHigh_[tip_.row[k]], tip_.col[k]);
      }
    stampBefore_.assign(static_cast<size_t>(s) * (s + 1), 0);
    for (int j = 0; j < s; ++j) {
      int* row = stampBefore_.data() + static_cast<ptrdiff_t>(j) * (s + 1);
      for (int k = tip_.rowStart[j]; k < tip_.rowStart[j + 1]; ++k) ++row[tip_.col[k] + 1];
      for (int i = 0; i < s; ++i) row[i + 1] += row[i];
    }
    spans_.clear();
    byteWeight_.clear();
    inF_.clear();
    paints_.clear();
    byteCol_.clear();
    pixelSpans_.clear();
    inPixels_.clear();
#if defined(__SSE2__)
    for (int j = 0; j < s; ++j) {
      const int begin = tip_.rowStart[j], end = tip_.rowStart[j + 1];
      if (begin == end) continue;
      const uint8_t* p = tip.ScanLine(j);
      const int first = tip_.col[begin];
      const int last = tip_.col[end - 1], bytes = (last - first + 1) * 3, chunks = (bytes + 15) / 16;
      spans_.push_back({j, (j * width + first) * 3, chunks, static_cast<int>(byteWeight_.size()), first});
      for (int b = 0; b < chunks * 16; ++b) {
        const int i = first + b / 3;
        const bool stamp = b < bytes && p[i * 3 + 2] < Outside;
        byteWeight_.push_back(stamp ? p[i * 3 + 2] : 255);
        inF_.push_back(stamp ? 0xFF : 0);
        paints_.push_back(stamp && Painted(i, j) ? 0xFF : 0);
        byteCol_.push_back(static_cast<int16_t>(i));
      }
      const int pixels = last - first + 1, pixelChunks = (pixels + 15) / 16;
      pixelSpans_.push_back({j, j * width + first, pixelChunks, static_cast<int>(inPixels_.size()), first});
      for (int k = 0; k < pixelChunks * 16; ++k)
        inPixels_.push_back(k < pixels && p[(first + k) * 3 + 2] < Outside ? 0xFF : 0);
    }
#endif
  }

  // From the error map, whether the stamp pixels' error over the whole
  // square is below `enough` for certain: false as soon as the sum reaches
  // it, and where a pixel's error was kept at 255.
  bool ErrorBelow(const uint8_t* errors, ptrdiff_t corner, int64_t enough) const {
    int64_t sum = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(static_cast<char>(0xFF));
    __m128i kept = zero;
    for (const Span& r : pixelSpans_) {
      __m128i row = zero;
      for (int k = 0; k < r.chunks; ++k) {
        const __m128i v =
            _mm_and_si128(Load(errors + corner + r.offset + 16 * k), Load(inPixels_.data() + r.first + 16 * k));
        row = _mm_add_epi64(row, _mm_sad_epu8(v, zero));
        kept = _mm_or_si128(kept, _mm_cmpeq_epi8(v, full));
      }
      sum += Total(row);
      if (sum >= enough) return false;
    }
    return _mm_movemask_epi8(kept) == 0;
#else
    for (int k = 0; k < tip_.Count(); ++k) {
      const uint8_t v = errors[corner + tip_.offset[k] / 3];
      if (v == 255) return false;
      sum += v;
    }
    return sum < enough;
#endif
  }

  int Count() const { return tip_.Count(); }
  // The first and last column that row j paints (the first above the last
  // where it paints none).
  int PaintedLow(int j) const { return paintedLow_[j]; }
  int PaintedHigh(int j) const { return paintedHigh_[j]; }

  // Source sums and |source - canvas| over the stamp pixels in `w`.
  // With `next` (the corner of the next trial, or -1), each row asks for
  // the same row there, so that its memory comes while this one is summed.
  void Before(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, const Window& w, Footprint& f,
              ptrdiff_t next) const {
#if defined(__SSE2__)
    if (Wide())
      return w.whole ? BeforeWide<true>(src, dst, corner, w, f, next) : BeforeWide<false>(src, dst, corner, w, f, next);
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i before = zero, all = zero, blue = zero, green = zero, count = zero;
    const auto listed = [&](int j) {
      BeforeRow(src, dst, corner, j, w, f);
      return true;
    };
    // The channel masks of the three phases, read once a trial.
    const Masks& channels = ChannelMasks();
    ForSpans(corner, w, listed, [&](const Span& r, ptrdiff_t at) {
      FetchSpan(src, dst, next, r);
      for (int k = 0, phase = 0; k < r.chunks; ++k, phase = phase == 2 ? 0 : phase + 1) {
        const int b = r.first + 16 * k;
        const __m128i fm = StampMask(b, w);
        const __m128i sv = _mm_and_si128(Load(src + at + 16 * k), fm);
        const __m128i dv = _mm_and_si128(Load(dst + at + 16 * k), fm);
        before = _mm_add_epi64(before, _mm_sad_epu8(sv, dv));
        all = _mm_add_epi64(all, _mm_sad_epu8(sv, zero));
        blue = _mm_add_epi64(blue, _mm_sad_epu8(_mm_and_si128(sv, channels.m[phase][0]), zero));
        green = _mm_add_epi64(green, _mm_sad_epu8(_mm_and_si128(sv, channels.m[phase][1]), zero));
        // The whole square's stamp pixels are counted once, when it is built.
        if (!w.whole) count = _mm_add_epi64(count, _mm_sad_epu8(_mm_and_si128(fm, one), zero));
      }
      return true;
    });
    f.before += Total(before);
    f.sum[0] += Total(blue);
    f.sum[1] += Total(green);
    f.sum[2] += Total(all) - Total(blue) - Total(green);
    // The listed rows count their own pixels; in the whole square they and
    // the spans' pixels are every stamp pixel.
    if (w.whole)
      f.count = tip_.Count();
    else
      f.count += static_cast<int>(Total(count) / 3);
#else
    for (int j = w.jLow; j <= w.jHigh; ++j) BeforeRow(src, dst, corner, j, w, f);
#endif
  }

  // N < limit over the stamp pixels in `w`, N summed row by row until it
  // reaches the limit.
  bool Closer(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, const Window& w, const int m[3],
              int64_t limit) const {
    int64_t after = 0;
#if defined(__SSE2__)
    if (Wide())
      return w.whole ? CloserWide<true>(src, dst, corner, w, m, limit)
                     : CloserWide<false>(src, dst, corner, w, m, limit);
    const Mixer mixer(m);
    const auto listed = [&](int j) {
      after += AfterRow(src, dst, corner, j, w, m);
      return after < limit;
    };
    ForSpans(corner, w, listed, [&](const Span& r, ptrdiff_t at) {
      __m128i sum = _mm_setzero_si128();
      for (int k = 0; k < r.chunks; ++k) {
        const int b = r.first + 16 * k;
        const __m128i fm = StampMask(b, w);
        const __m128i nv =
            mixer.Mixed(Load(dst + at + 16 * k), Load(byteWeight_.data() + b), Load(paints_.data() + b), k % 3);
        sum = _mm_add_epi64(sum, _mm_sad_epu8(_mm_and_si128(Load(src + at + 16 * k), fm), _mm_and_si128(nv, fm)));
      }
      after += Total(sum);
      return after < limit;
    });
#else
    for (int j = w.jLow; j <= w.jHigh && after < limit; ++j) after += AfterRow(src, dst, corner, j, w, m);
#endif
    return after < limit;
  }

#if defined(__SSE2__)
  // Before and Closer two chunks at a time and the odd last chunk of a
  // span alone; the sums are those of the 16-byte form. A window short of
  // the whole square takes its rows' chunks that meet its columns, the
  // bytes outside them masked off.
  template <bool Whole>
  AM_AVX2 void BeforeWide(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, const Window& w, Footprint& f,
                          ptrdiff_t next) const {
    const __m256i zero = _mm256_setzero_si256();
    __m256i before = zero, all = zero, blue = zero, green = zero;
    const Masks& channels = ChannelMasks();
    const WideMasks& wide = WideChannelMasks();
    int count = 0;
    for (const Span& r : spans_) {
      if (!Whole && (r.j < w.jLow || r.j > w.jHigh)) continue;
      if (!Safe(corner, r)) {
        BeforeRow(src, dst, corner, r.j, w, f);
        continue;
      }
      ChunkRange c{0, r.chunks, 0, 16 * r.chunks};
      if (!Whole) {
        c = Chunks(r, w);
        if (c.kLow >= c.kHigh) continue;
        count += StampPixels(r, w);
      }
      const ptrdiff_t at = corner + r.offset;
      FetchSpan(src, dst, next, r);
      int k = c.kLow, phase = k % 3;
      for (; k + 1 < c.kHigh; k += 2, phase = phase == 0 ? 2 : phase - 1) {
        const int b = r.first + 16 * k;
        __m256i fm = Load32(inF_.data() + b);
        if (!Whole) fm = _mm256_and_si256(fm, Within32(16 * k, c));
        const __m256i sv = _mm256_and_si256(Load32(src + at + 16 * k), fm);
        const __m256i dv = _mm256_and_si256(Load32(dst + at + 16 * k), fm);
        before = _mm256_add_epi64(before, _mm256_sad_epu8(sv, dv));
        all = _mm256_add_epi64(all, _mm256_sad_epu8(sv, zero));
        blue = _mm256_add_epi64(blue, _mm256_sad_epu8(_mm256_and_si256(sv, Load32(wide.m[phase][0])), zero));
        green = _mm256_add_epi64(green, _mm256_sad_epu8(_mm256_and_si256(sv, Load32(wide.m[phase][1])), zero));
      }
      if (k < c.kHigh) {
        const int b = r.first + 16 * k;
        const __m128i z = _mm_setzero_si128();
        __m128i fm = Load(inF_.data() + b);
        if (!Whole) fm = _mm_and_si128(fm, Within16(16 * k, c));
        const __m128i sv = _mm_and_si128(Load(src + at + 16 * k), fm);
        const __m128i dv = _mm_and_si128(Load(dst + at + 16 * k), fm);
        before = _mm256_add_epi64(before, _mm256_zextsi128_si256(_mm_sad_epu8(sv, dv)));
        all = _mm256_add_epi64(all, _mm256_zextsi128_si256(_mm_sad_epu8(sv, z)));
        blue = _mm256_add_epi64(blue, _mm256_zextsi128_si256(_mm_sad_epu8(_mm_and_si128(sv, channels.m[phase][0]), z)));
        green =
            _mm256_add_epi64(green, _mm256_zextsi128_si256(_mm_sad_epu8(_mm_and_si128(sv, channels.m[phase][1]), z)));
      }
    }
    f.before += Total32(before);
    f.sum[0] += Total32(blue);
    f.sum[1] += Total32(green);
    f.sum[2] += Total32(all) - Total32(blue) - Total32(green);
    // The listed rows counted their own pixels.
    if (Whole)
      f.count = tip_.Count();
    else
      f.count += count;
  }

  template <bool Whole>
  AM_AVX2 bool CloserWide(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, const Window& w, const int m[3],
                          int64_t limit) const {
    int64_t after = 0;
    const Mixer mixer(m);
    const WideMixer wideMixer(m);
    for (const Span& r : spans_) {
      if (!Whole && (r.j < w.jLow || r.j > w.jHigh)) continue;
      if (!Safe(corner, r)) {
        after += AfterRow(src, dst, corner, r.j, w, m);
        if (after >= limit) return false;
        continue;
      }
      ChunkRange c{0, r.chunks, 0, 16 * r.chunks};
      if (!Whole) {
        c = Chunks(r, w);
        if (c.kLow >= c.kHigh) continue;
      }
      const ptrdiff_t at = corner + r.offset;
      __m256i sum = _mm256_setzero_si256();
      int k = c.kLow, phase = k % 3;
      for (; k + 1 < c.kHigh; k += 2, phase = phase == 0 ? 2 : phase - 1) {
        const int b = r.first + 16 * k;
        __m256i fm = Load32(inF_.data() + b);
        if (!Whole) fm = _mm256_and_si256(fm, Within32(16 * k, c));
        const __m256i nv = wideMixer.Mixed(Load32(dst + at + 16 * k), Load32(byteWeight_.data() + b),
                                           Load32(paints_.data() + b), phase);
        sum = _mm256_add_epi64(
            sum, _mm256_sad_epu8(_mm256_and_si256(Load32(src + at + 16 * k), fm), _mm256_and_si256(nv, fm)));
      }
      if (k < c.kHigh) {
        const int b = r.first + 16 * k;
        __m128i fm = Load(inF_.data() + b);
        if (!Whole) fm = _mm_and_si128(fm, Within16(16 * k, c));
        const __m128i nv =
            mixer.Mixed(Load(dst + at + 16 * k), Load(byteWeight_.data() + b), Load(paints_.data() + b), phase);
        sum = _mm256_add_epi64(sum, _mm256_zextsi128_si256(_mm_sad_epu8(_mm_and_si128(Load(src + at + 16 * k), fm),
                                                                        _mm_and_si128(nv, fm))));
      }
      after += Total32(sum);
      if (after >= limit) return false;
    }
    return after < limit;
  }

  template <bool Whole>
  AM_AVX2 void PaintWide(uint8_t* dst, ptrdiff_t corner, const Window& w, const int m[3]) const {
    const Mixer mixer(m);
    const WideMixer wideMixer(m);
    for (const Span& r : spans_) {
      if (!Whole && (r.j < w.jLow || r.j > w.jHigh)) continue;
      if (!Safe(corner, r)) {
        PaintRow(dst, corner, r.j, w, m);
        continue;
      }
      ChunkRange c{0, r.chunks, 0, 16 * r.chunks};
      if (!Whole) {
        c = Chunks(r, w);
        if (c.kLow >= c.kHigh) continue;
      }
      uint8_t* at = dst + corner + r.offset;
      int k = c.kLow, phase = k % 3;
      for (; k + 1 < c.kHigh; k += 2, phase = phase == 0 ? 2 : phase - 1) {
        const int b = r.first + 16 * k;
        __m256i painted = Load32(paints_.data() + b);
        if (!Whole) painted = _mm256_and_si256(painted, Within32(16 * k, c));
        const __m256i nv = wideMixer.Mixed(Load32(at + 16 * k), Load32(byteWeight_.data() + b), painted, phase);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 16 * k), nv);
      }
      if (k < c.kHigh) {
        const int b = r.first + 16 * k;
        __m128i painted = Load(paints_.data() + b);
        if (!Whole) painted = _mm_and_si128(painted, Within16(16 * k, c));
        const __m128i nv = mixer.Mixed(Load(at + 16 * k), Load(byteWeight_.data() + b), painted, phase);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * k), nv);
      }
    }
  }
#endif

  // Paints the painted pixels in `w`.
  void Paint(uint8_t* dst, ptrdiff_t corner, const Window& w, const int m[3]) const {
#if defined(__SSE2__)
    if (Wide()) return w.whole ? PaintWide<true>(dst, corner, w, m) : PaintWide<false>(dst, corner, w, m);
    const Mixer mixer(m);
    const auto listed = [&](int j) {
      PaintRow(dst, corner, j, w, m);
      return true;
    };
    ForSpans(corner, w, listed, [&](const Span& r, ptrdiff_t at) {
      for (int k = 0; k < r.chunks; ++k) {
        const int b = r.first + 16 * k;
        __m128i painted = Load(paints_.data() + b);
        if (!w.whole) painted = _mm_and_si128(painted, Columns(b, w));
        const __m128i nv = mixer.Mixed(Load(dst + at + 16 * k), Load(byteWeight_.data() + b), painted, k % 3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at + 16 * k), nv);
      }
      return true;
    });
#else
    for (int j = w.jLow; j <= w.jHigh; ++j) PaintRow(dst, corner, j, w, m);
#endif
  }

 private:
  // Off the tip's outer ring.
  bool Painted(int i, int j) const { return i >= 1 && i <= size_ - 2 && j >= 1 && j <= size_ - 2; }

  bool InColumns(int k, const Window& w) const { return tip_.col[k] >= w.iLow && tip_.col[k] <= w.iHigh; }

  void BeforeRow(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, int j, const Window& w, Footprint& f) const {
    for (int k = tip_.rowStart[j]; k < tip_.rowStart[j + 1]; ++k) {
      if (!InColumns(k, w)) continue;
      const uint8_t* p = src + (corner + tip_.offset[k]);
      const uint8_t* q = dst + (corner + tip_.offset[k]);
      for (int c = 0; c < 3; ++c) {
        f.sum[c] += p[c];
        f.before += std::abs(p[c] - q[c]);
      }
      ++f.count;
    }
  }

  int64_t AfterRow(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, int j, const Window& w,
                   const int m[3]) const {
    int64_t after = 0;
    for (int k = tip_.rowStart[j]; k < tip_.rowStart[j + 1]; ++k) {
      if (!InColumns(k, w)) continue;
      const uint8_t* p = src + (corner + tip_.offset[k]);
      const uint8_t* q = dst + (corner + tip_.offset[k]);
      const bool painted = Painted(tip_.col[k], j);
      for (int c = 0; c < 3; ++c) after += std::abs(p[c] - (painted ? Mix(q[c], tip_.red[k], m[c]) : q[c]));
    }
    return after;
  }

  void PaintRow(uint8_t* dst, ptrdiff_t corner, int j, const Window& w, const int m[3]) const {
    for (int k = tip_.rowStart[j]; k < tip_.rowStart[j + 1]; ++k) {
      if (!InColumns(k, w) || !Painted(tip_.col[k], j)) continue;
      uint8_t* q = dst + (corner + tip_.offset[k]);
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(Mix(q[c], tip_.red[k], m[c]));
    }
  }

  TipPixels tip_;  // offsets from the square's top-left pixel
  std::vector<int> paintedLow_, paintedHigh_;
  int size_ = 0;
  ptrdiff_t pictureBytes_ = 0;

#if defined(__SSE2__)
  struct Span {
    int j;
    int offset;  // bytes from the square's top-left pixel
    int chunks;
    int first;  // of the span's bytes in the byte arrays
    int col;    // the tip column of its first pixel
  };

  // A span's chunks [kLow, kHigh) that meet a window's columns, and its
  // bytes [bLow, bHigh) in them.
  struct ChunkRange {
    int kLow, kHigh, bLow, bHigh;
  };
  static ChunkRange Chunks(const Span& r, const Window& w) {
    const int bLow = std::max(0, 3 * (w.iLow - r.col)), bHigh = std::min(16 * r.chunks, 3 * (w.iHigh - r.col + 1));
    if (bLow >= bHigh) return {0, 0, 0, 0};
    return {bLow / 16, (bHigh + 15) / 16, bLow, bHigh};
  }
  // 0xFF on the bytes from the span's byte `at` on that lie in the range
  // (the first 16 of them for Within16).
  static const uint8_t* Ramp() {
    alignas(32) static const std::array<uint8_t, 96> ramp = [] {
      std::array<uint8_t, 96> r{};
      for (int i = 32; i < 64; ++i) r[i] = 0xFF;
      return r;
    }();
    return ramp.data();
  }
  AM_AVX2 static __m256i Within32(int at, const ChunkRange& c) {
    const int low = std::clamp(c.bLow - at, 0, 32), high = std::clamp(c.bHigh - at, 0, 32);
    return _mm256_and_si256(Load32(Ramp() + 32 - low), Load32(Ramp() + 64 - high));
  }
  static __m128i Within16(int at, const ChunkRange& c) {
    const int low = std::clamp(c.bLow - at, 0, 32), high = std::clamp(c.bHigh - at, 0, 32);
    return _mm_and_si128(Load(Ramp() + 32 - low), Load(Ramp() + 64 - high));
  }
  // The stamp pixels of the span's row within the window's columns.
  int StampPixels(const Span& r, const Window& w) const {
    const int* row = stampBefore_.data() + static_cast<ptrdiff_t>(r.j) * (size_ + 1);
    return row[w.iHigh + 1] - row[w.iLow];
  }

  // Calls fn(span, its byte offset in the picture) for the spans of the
  // window's rows in order, or listed(row) for the rows whose chunks would
  // leave the picture's memory, until one returns false.
  template <class Listed, class Fn>
  void ForSpans(ptrdiff_t corner, const Window& w, Listed listed, Fn fn) const {
    for (const Span& r : spans_) {
      if (r.j < w.jLow || r.j > w.jHigh) continue;
      if (!(Safe(corner, r) ? fn(r, corner + r.offset) : listed(r.j))) return;
    }
  }

  // The span's bytes at the corner `next` (none when -1) asked for, so
  // that they come while this one is summed.
  static void FetchSpan(const uint8_t* src, const uint8_t* dst, ptrdiff_t next, const Span& r) {
    if (next < 0) return;
    const uintptr_t at = static_cast<uintptr_t>(next + r.offset);
    for (uintptr_t line = 0; line < static_cast<uintptr_t>(16 * r.chunks); line += 64) {
      Prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(src) + at + line));
      Prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(dst) + at + line));
    }
  }

  __m128i StampMask(int b, const Window& w) const {
    const __m128i fm = Load(inF_.data() + b);
    return w.whole ? fm : _mm_and_si128(fm, Columns(b, w));
  }

  bool Safe(ptrdiff_t corner, const Span& r) const {
    const ptrdiff_t start = corner + r.offset;
    return start >= 0 && start + 16 * r.chunks <= pictureBytes_;
  }

  // 0xFF on the bytes whose tip column lies in the window's columns.
  __m128i Columns(int b, const Window& w) const {
    const __m128i low = _mm_set1_epi16(static_cast<int16_t>(w.iLow - 1)),
                  high = _mm_set1_epi16(static_cast<int16_t>(w.iHigh + 1));
    const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byteCol_.data() + b));
    const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(byteCol_.data() + b + 8));
    const __m128i m0 = _mm_and_si128(_mm_cmpgt_epi16(c0, low), _mm_cmplt_epi16(c0, high));
    const __m128i m1 = _mm_and_si128(_mm_cmpgt_epi16(c1, low), _mm_cmplt_epi16(c1, high));
    return _mm_packs_epi16(m0, m1);
  }

  // m[phase][c]: 0xFF on the bytes of channel c (0 blue, 1 green, 2 red)
  // of a chunk whose first byte is of channel `phase`.
  struct Masks {
    __m128i m[3][3];
  };
  static const Masks& ChannelMasks() {
    static const Masks masks = [] {
      Masks result;
      for (int phase = 0; phase < 3; ++phase)
        for (int ch = 0; ch < 3; ++ch) {
          alignas(16) uint8_t b[16];
          for (int i = 0; i < 16; ++i) b[i] = (phase + i) % 3 == ch ? 0xFF : 0;
          result.m[phase][ch] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
        }
      return result;
    }();
    return masks;
  }

  // The channel masks of two chunks side by side, the first of channel
  // `phase` (16 bytes move the channels by one).
  struct WideMasks {
    alignas(32) uint8_t m[3][3][32];
  };
  static const WideMasks& WideChannelMasks() {
    static const WideMasks masks = [] {
      WideMasks result;
      for (int phase = 0; phase < 3; ++phase)
        for (int ch = 0; ch < 3; ++ch)
          for (int i = 0; i < 32; ++i) result.m[phase][ch][i] = (phase + i) % 3 == ch ? 0xFF : 0;
      return result;
    }();
    return masks;
  }

  // Rows of a tip this wide or more take at least three chunks.
  static constexpr int WideFrom = 16;
  bool Wide() const {
    static const bool available = WideBytesAvailable();
    return size_ >= WideFrom && wideChunks && available;
  }
  AM_AVX2 static __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  AM_AVX2 static int64_t Total32(__m256i v) {
    const __m128i folded = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return Total(folded);
  }

  // The Mixer's sums on two chunks side by side: each 16-bit half works
  // within its 128-bit lane, the second lane a chunk later in the colour's
  // pattern.
  class WideMixer {
   public:
    AM_AVX2 explicit WideMixer(const int m[3]) {
      for (int phase = 0; phase < 3; ++phase) {
        alignas(32) uint16_t lo[16], hi[16];
        for (int lane = 0; lane < 2; ++lane)
          for (int i = 0; i < 8; ++i) {
            lo[8 * lane + i] = static_cast<uint16_t>(m[(phase + 16 * lane + i) % 3]);
            hi[8 * lane + i] = static_cast<uint16_t>(m[(phase + 16 * lane + i + 8) % 3]);
          }
        lo_[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lo));
        hi_[phase] = _mm256_load_si256(reinterpret_cast<const __m256i*>(hi));
      }
    }
    AM_AVX2 __m256i Mixed(__m256i dv, __m256i tv, __m256i painted, int phase) const {
      const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
      const __m256i tlo = _mm256_unpacklo_epi8(tv, zero), thi = _mm256_unpackhi_epi8(tv, zero);
      const __m256i lo =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), tlo),
                                             _mm256_mullo_epi16(lo_[phase], _mm256_sub_epi16(full, tlo))),
                            8);
      const __m256i hi =
          _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), thi),
                                             _mm256_mullo_epi16(hi_[phase], _mm256_sub_epi16(full, thi))),
                            8);
      const __m256i mixed = _mm256_packus_epi16(lo, hi);
      return _mm256_or_si256(_mm256_and_si256(painted, mixed), _mm256_andnot_si256(painted, dv));
    }

   private:
    __m256i lo_[3], hi_[3];
  };

  std::vector<Span> spans_;
  std::vector<uint8_t> byteWeight_, inF_, paints_;
  // Row j's stamp pixels left of column i at [j * (size + 1) + i].
  std::vector<int> stampBefore_;
  std::vector<int16_t> byteCol_;
  // The same a byte a pixel, for the error map.
  std::vector<Span> pixelSpans_;
  std::vector<uint8_t> inPixels_;
#endif
};

}  // namespace tip_stamping
