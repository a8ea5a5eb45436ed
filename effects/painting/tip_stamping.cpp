#include "effects/painting/tip_stamping.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "effects/painting/pencil_strokes.h"
#include "effects/painting/place_mask.h"
#include "effects/painting/prefetch.h"
#include "effects/painting/tip_pixels.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "imaging/byte_lanes.h"
#endif

namespace {

// Tip pixels whose red is at or above this are outside the stamp.
constexpr int Outside = 250;
constexpr int StripCells = 38;
constexpr int CellSide = 250;
// The search for a place lets the event loop run this often.
constexpr int64_t SearchStep = 65536;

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
bool wideChunks = true;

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
        const __m128i v = _mm_and_si128(Load(errors + corner + r.offset + 16 * k), Load(inPixels_.data() + r.first + 16 * k));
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
    if (Wide()) return w.whole ? BeforeWide<true>(src, dst, corner, w, f, next) : BeforeWide<false>(src, dst, corner, w, f, next);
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
    if (Wide()) return w.whole ? CloserWide<true>(src, dst, corner, w, m, limit) : CloserWide<false>(src, dst, corner, w, m, limit);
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
        const __m128i nv = mixer.Mixed(Load(dst + at + 16 * k), Load(byteWeight_.data() + b),
                                       Load(paints_.data() + b), k % 3);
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
        green = _mm256_add_epi64(green, _mm256_zextsi128_si256(_mm_sad_epu8(_mm_and_si128(sv, channels.m[phase][1]), z)));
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
        const __m128i nv = mixer.Mixed(Load(dst + at + 16 * k), Load(byteWeight_.data() + b),
                                       Load(paints_.data() + b), phase);
        sum = _mm256_add_epi64(
            sum, _mm256_zextsi128_si256(_mm_sad_epu8(_mm_and_si128(Load(src + at + 16 * k), fm), _mm_and_si128(nv, fm))));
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

  void BeforeRow(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, int j, const Window& w,
                 Footprint& f) const {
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
    int first;   // of the span's bytes in the byte arrays
    int col;     // the tip column of its first pixel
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
      const __m256i lo = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), tlo),
                           _mm256_mullo_epi16(lo_[phase], _mm256_sub_epi16(full, tlo))),
          8);
      const __m256i hi = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), thi),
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

enum class Place { Found, Stopped, GaveUp };

// What a trial decides.
struct Verdict {
  bool lays = false;       // the stamp stays
  bool unlimited = false;  // refused for an error before under 1024
  int m[3] = {0, 0, 0};    // the paint
};

// Inclusive picture columns and rows.
struct Area {
  int x0, x1, y0, y1;
  bool Meets(const Area& a) const { return x0 <= a.x1 && a.x0 <= x1 && y0 <= a.y1 && a.y0 <= y1; }
  bool Holds(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
};

struct Point {
  int x, y;
};

tip_stamping::JudgeAhead judgeAhead = tip_stamping::JudgeAhead::BySize;

class TipStamper {
 public:
  TipStamper(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        rules_(rules),
        w_(src.Width()),
        h_(src.Height()),
        searchLimit_(tip_stamping::SearchLimit(w_, h_)),
        foresees_(2 * src.RowBytes() * static_cast<size_t>(h_) > ForeseenFrom),
        judgesAhead_(judgeAhead == tip_stamping::JudgeAhead::Always ||
                     static_cast<int64_t>(w_) * h_ >= JudgedAheadFrom) {
    mask_.Build(src, dst, rules.Threshold);
  }

  StampingEnd Run() {
    const int s0 = rules_.StartSize;
    StampLevel level = FirstStampLevel(rules_);
    int s = level.Size;
    half_ = s >> 1;
    bool opening = rules_.Opening;
    FirstTip(s0);
    TCanvas& preview = ctx_.PreviewPicture().Canvas();
    preview.MoveTo(0, 200);
    preview.Pen.Color = PreviewProgressColour;
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    int64_t c = pastel ? 0 : 1;

    while (MinSize() + 5 <= s) {
      const uint32_t from = RandSeed;
      if (opening) {
        if (Random(100) < 16) ++c;
      } else {
        ++c;
      }
      if (ctx_.StopRequested()) return Stop();
      int cx = 0, cy = 0;
      const Place place = KnownPlace(from, cx, cy) ? Place::Found : FindPlace(cx, cy);
      if (place == Place::Stopped) return Stop();
      if (place == Place::GaveUp) break;
      if (c >= level.Quota || c % 500 == 0) Settle();
      if (c >= level.Quota) {
        opening = false;
        level = NextStampLevel(rules_, level);
        s = level.Size;
        tip_.SetSize(s, s);
        patch_.SetSize(s, s);
        half_ = s >> 1;
        c = 0;
        ForgetSources();
        ChooseReads();
      }
      if (c % 500 == 0) {
        opening = false;
        ChangeTip(s0, s);
      }
      if (foresees_ && !judgesAhead_) Foresee(opening, s);
      const int margin = opening ? 300000 : rules_.Margin ? -(255 - rules_.Precision) * half_ : 0;
      Stamp({from, cx, cy}, margin, judgesAhead_ ? Coming{c, level.Quota, opening} : Coming{});
      Upkeep(c, s);
    }
    Settle();
    KeepBrushImage();
    return StampingEnd::Finished;
  }

 private:
  int MinSize() const {
    return rules_.Tips == StampTips::PencilPicture ? Slider(ctx_, OilPastelSlot::MinimumStrokeSize) : rules_.MinSize;
  }

  StampingEnd Stop() {
    Settle();
    KeepBrushImage();
    ShowProgress(ctx_, 101, 100, 1, 1);
    return StampingEnd::Stopped;
  }

  // The first tip, unturned, stretched from the whole tip picture.
  void FirstTip(int s0) {
    tip_.SetSize(s0, s0);
    tip_.Fill(clWhite);
    if (rules_.Tips == StampTips::BrushStrip) {
      lastCell_ = 0;
      lastCustom_ = false;
      TBitmap& brush = ctx_.Picture(Artwork::BrushImage);
      StripCell(brush, 0);
      tip_.Canvas().StretchDraw(Rect(0, 0, s0, s0), brush);
    } else {
      TBitmap& pencil = ctx_.Picture(Artwork::PencilTexture);
      pencil.SetPixelFormat(pf24bit);
      tip_.Canvas().StretchDraw(Rect(0, 0, s0, s0), pencil);
    }
    patch_.SetSize(s0, s0);
    patch_.Fill(clWhite);
    shape_.Build(tip_, w_, dst_.RowBytes() * static_cast<size_t>(h_));
  }

  // Cell k of the brush strip into a 24-bit 250 x 250 picture.
  void StripCell(TBitmap& into, int k) const {
    into.SetPixelFormat(pf24bit);
    into.SetSize(CellSide, CellSide);
    ExtractTile(ctx_.Picture(Artwork::BrushTips), into, CellSide, CellSide, k % 5, k / 5);
  }

  // The working brush picture holds the last tip's source when the run
  // ends; during the run the scaled sources come from the level's cache.
  void KeepBrushImage() {
    if (rules_.Tips != StampTips::BrushStrip) return;
    TBitmap& brush = ctx_.Picture(Artwork::BrushImage);
    if (lastCustom_)
      brush.Assign(ctx_.Picture(Artwork::CustomBrush));
    else
      StripCell(brush, lastCell_);
  }

  void ForgetSources() {
    stripSources_.assign(StripCells, TBitmap());
    customSource_ = TBitmap();
    pencilSource_ = TBitmap();
  }

  // The tip's source scaled to s x s, made once per level and source.
  const TBitmap& ScaledSource(int s) {
    if (stripSources_.size() != StripCells) ForgetSources();
    if (rules_.Tips == StampTips::PencilPicture) {
      if (pencilSource_.Empty()) {
        TBitmap& pencil = ctx_.Picture(Artwork::PencilTexture);
        pencil.SetPixelFormat(pf24bit);
        pencilSource_.SetSize(s, s);
        ResampleBilinear15(pencil, pencilSource_);
      }
      return pencilSource_;
    }
    if (ctx_.UseCustomBrush()) {
      lastCustom_ = true;
      if (customSource_.Empty()) {
        TBitmap brush(ctx_.Picture(Artwork::CustomBrush));
        customSource_.SetSize(s, s);
        ResampleBilinear16(brush, customSource_);
      }
      return customSource_;
    }
    const int k = Random(StripCells);
    lastCustom_ = false;
    lastCell_ = k;
    TBitmap& scaled = stripSources_[k];
    if (scaled.Empty()) {
      // The cells are cut from the strip once a run.
      if (cells_.empty()) cells_.resize(StripCells);
      TBitmap& cell = cells_[k];
      if (cell.Empty()) StripCell(cell, k);
      scaled.SetSize(s, s);
      ResampleBilinear16(cell, scaled);
    }
    return scaled;
  }

  // A new tip: the source scaled to s x s, turned by a random angle about
  // its centre, the centred s x s square of the turn kept (a turn by 40
  // degrees gives the whole bounding box).
  void ChangeTip(int s0, int s) {
    tip_.Assign(ScaledSource(s));
    const int angle = Random(360);
    RotateBitmapKeepSize(ctx_, tip_, patch_, angle);
    const int left = (patch_.Width() - s) / 2, top = (patch_.Height() - s) / 2;
    for (int j = 0; j < s; ++j) {
      const uint8_t* from = patch_.ScanLine(top + j) + left * 3;
      std::copy(from, from + s * 3, tip_.ScanLine(j));
    }
    patch_.SetSize(tip_.Width(), tip_.Height());
    shape_.Build(tip_, w_, dst_.RowBytes() * static_cast<size_t>(h_));
    ctx_.ProcessMessages();
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    if (!ctx_.PanelVisible() && (pastel || !ctx_.Finalizing())) ShowProgress(ctx_, s0 - s, s0 - MinSize(), 2, 2);
  }

  // Trials land at random places all over the picture, so nearly every
  // one would wait for memory. The places the coming attempts will find
  // are known now, as far as the canvas tells: the generator's draws are
  // known ahead, so each place's square is asked for an attempt or two
  // before it is stamped. A stamp over a coming place, a tip change or a
  // new level only makes a guess wrong; the guesses follow the generator
  // again from there.
  void Foresee(bool opening, int s) {
    if (guesses_ > 0) {
      for (int k = 1; k < guesses_; ++k) guess_[k - 1] = guess_[k];
      --guesses_;
    }
    if (guesses_ > 0 && guess_[0].from != RandSeed) guesses_ = 0;
    if (guesses_ == 0) aheadSeed_ = RandSeed;
    while (guesses_ < Ahead) {
      Guess& g = guess_[guesses_];
      if (!Guessed(opening, g)) break;
      ++guesses_;
      FetchSquare(g.x, g.y, s);
    }
  }

  // The place of the attempt that starts at aheadSeed_, when the first
  // draws find it.
  struct Guess {
    int x, y;
    uint32_t from;  // the generator's state as the attempt starts
  };
  bool Guessed(bool opening, Guess& g) {
    g.from = aheadSeed_;
    uint32_t state = opening ? NextRandSeed(aheadSeed_) : aheadSeed_;
    for (int tries = 0; tries < 32; ++tries) {
      const uint32_t sx = NextRandSeed(state), sy = NextRandSeed(sx);
      state = sy;
      g.x = RandomValue(sx, w_);
      g.y = RandomValue(sy, h_);
      if (mask_.Differs(g.x, g.y)) {
        aheadSeed_ = state;
        return true;
      }
    }
    return false;
  }

  void FetchSquare(int cx, int cy, int s) const {
    const int x0 = std::clamp(cx - half_, 0, w_ - 1), x1 = std::clamp(cx - half_ + s - 1, 0, w_ - 1);
    const int y0 = std::clamp(cy - half_, 0, h_ - 1), y1 = std::clamp(cy - half_ + s - 1, 0, h_ - 1);
    if (useMap_) FetchRows(errors_.Bits(), w_, x0, x1, y0, y1, 1);
    if (mapOnly_) return;
    FetchRows(src_.Bits(), w_, x0, x1, y0, y1, 3);
    FetchRows(dst_.Bits(), w_, x0, x1, y0, y1, 3);
  }

  // At a new level, from the last one's trials: the error map is read first
  // where it would have refused half the trials or more (made then, and
  // kept up to date from then on), and alone is asked for ahead where it
  // would have refused three in four.
  void ChooseReads() {
    useMap_ = trials_ > 0 && 2 * unlimited_ >= trials_;
    mapOnly_ = useMap_ && 4 * unlimited_ >= 3 * trials_;
    trials_ = unlimited_ = 0;
    if (useMap_ && !errors_.Ready()) errors_.Build(src_, dst_);
  }

  // Each line of the bytes of columns [x0, x1] of rows [y0, y1] once, in a
  // picture `width` pixels wide of `bytes` a pixel.
  static void FetchRows(const uint8_t* bits, int width, int x0, int x1, int y0, int y1, int bytes) {
    const size_t row = static_cast<size_t>(width) * bytes;
    for (int y = y0; y <= y1; ++y) {
      const uintptr_t from = reinterpret_cast<uintptr_t>(bits + y * row + static_cast<size_t>(x0) * bytes);
      const uintptr_t to = reinterpret_cast<uintptr_t>(bits + y * row + static_cast<size_t>(x1) * bytes + bytes - 1);
      for (uintptr_t line = from & ~uintptr_t{63}; line <= to; line += 64) Prefetch(reinterpret_cast<const void*>(line));
    }
  }

  // The next forecast attempt's place when none of its draws fell where a
  // stamp was laid since it was found, the generator moved past its draws.
  bool KnownPlace(uint32_t from, int& cx, int& cy) {
    if (next_ >= judged_.size() || judged_[next_].place.from != from) return false;
    const Judged& j = judged_[next_];
    for (int k = j.drawn; k < j.drawnEnd; ++k)
      for (const Area& laid : laid_)
        if (laid.Holds(drawn_[k].x, drawn_[k].y)) return false;
    cx = j.place.x;
    cy = j.place.y;
    RandSeed = j.to;
    return true;
  }

  // Random places until one differs from the canvas in red by Threshold or
  // more. On a picture that the canvas already matches everywhere no place
  // exists, so the search lets the event loop run and tests the stop
  // request now and then, and gives up after SearchLimit fruitless draws.
  Place FindPlace(int& cx, int& cy) {
    Settle();
    for (int64_t fruitless = 1;; ++fruitless) {
      cx = Random(w_);
      cy = Random(h_);
      if (mask_.Differs(cx, cy)) return Place::Found;
      if (fruitless % SearchStep == 0) {
        ctx_.ProcessMessages();
        if (ctx_.StopRequested()) return Place::Stopped;
        if (fruitless >= searchLimit_) return Place::GaveUp;
      }
    }
  }

  // An attempt's place, and the generator's state as the attempt starts.
  struct Attempt {
    uint32_t from;
    int x, y;
  };
  // What the coming attempts share with this one until the tip changes:
  // its counter, the level's quota, the opening phase.
  struct Coming {
    int64_t c = 0, quota = 0;
    bool opening = false;
  };

  // The attempt's trial, and its stamp when it stays. With `coming` given
  // (a quota above 0), the verdict may come from those judged ahead.
  void Stamp(const Attempt& a, int margin, const Coming& coming) {
    ++trials_;
    const Verdict v = coming.quota > 0 ? Foreseen(a, margin, coming) : Judge(a.x, a.y, margin);
    if (v.unlimited) ++unlimited_;
    if (!v.lays) return;
    if (!judgesAhead_) return Lay({a.x, a.y, {v.m[0], v.m[1], v.m[2]}});
    // Laid with the stamps before it that share no mask word and no byte
    // read with it: the paint's chunks and the mask's sixteen pixels at a
    // time reach up to 15 pixels past the end of a row.
    const Area laid = Laid(a.x, a.y);
    const Area words{laid.x0 & ~63, (laid.x1 + 15) | 63, laid.y0, laid.y1};
    for (const Area& w : pendingWords_)
      if (w.Meets(words)) {
        Settle();
        break;
      }
    pending_.push_back({a.x, a.y, {v.m[0], v.m[1], v.m[2]}});
    pendingWords_.push_back(words);
    laid_.push_back(laid);
  }

  // The stamps kept since the canvas was last brought up to date, all in
  // one go: they share no pixel, so on all threads where there are enough.
  void Settle() {
    if (pending_.empty()) return;
    const int s = tip_.Width();
    const int n = static_cast<int>(pending_.size());
    ParallelRowsOn(RoundThreads(n, s), n, std::max(1, TrialsPixels / (s * s)), [&](int first, int end) {
      for (int k = first; k < end; ++k) Lay(pending_[k]);
    });
    pending_.clear();
    pendingWords_.clear();
  }

  // The trial stamp at (cx, cy): the footprint F is the tip's stamp pixels
  // over the picture's interior (all but the outer ring). E, the error
  // there before, and N, after painting the tip off its own outer ring in
  // F's mean source colour; kept when N < (E shr 10) * Factor. It only
  // reads the pictures and maps, so trials run on any thread.
  Verdict Judge(int cx, int cy, int margin, const Attempt* next = nullptr) const {
    const int s = tip_.Width();
    const int x0 = cx - half_, y0 = cy - half_;
    const ptrdiff_t corner = (static_cast<ptrdiff_t>(y0) * w_ + x0) * 3;
    const Window f = Clip(x0, y0, s, 1);
    Verdict v;
    // No limit for an error before under 1024.
    if (useMap_ && margin < 1024 && f.whole &&
        shape_.ErrorBelow(errors_.Bits(), static_cast<ptrdiff_t>(y0) * w_ + x0, 1024 - margin)) {
      v.unlimited = true;
      return v;
    }
    Footprint fp;
    const ptrdiff_t ahead = next ? (static_cast<ptrdiff_t>(next->y - half_) * w_ + next->x - half_) * 3 : -1;
    shape_.Before(src_.Bits(), dst_.Bits(), corner, f, fp, ahead);
    if (fp.count > 0)
      for (int c = 0; c < 3; ++c) v.m[c] = static_cast<int>(fp.sum[c] / fp.count);
    const int64_t e = std::max<int64_t>(margin + fp.before, 0);
    const int64_t limit = (e >> 10) * rules_.Factor;
    v.unlimited = limit == 0;
    // The error after only grows as it is summed: at the limit the stamp is
    // refused without summing further.
    v.lays = limit > 0 && shape_.Closer(src_.Bits(), dst_.Bits(), corner, f, v.m, limit);
    return v;
  }

  struct Kept {
    int x, y;
    int m[3];
  };
  // The stamp at (x, y) in `m`; the paint reaches the outer ring too.
  void Lay(const Kept& k) {
    const int x0 = k.x - half_, y0 = k.y - half_;
    const ptrdiff_t corner = (static_cast<ptrdiff_t>(y0) * w_ + x0) * 3;
    const Window p = Clip(x0, y0, tip_.Width(), 0);
    shape_.Paint(dst_.Bits(), corner, p, k.m);
    // The maps change only where the paint went.
    for (int j = p.jLow; j <= p.jHigh; ++j) {
      const int low = x0 + std::max(shape_.PaintedLow(j), p.iLow), high = x0 + std::min(shape_.PaintedHigh(j), p.iHigh);
      if (low > high) continue;
      mask_.Update(src_, dst_, low, high, y0 + j, y0 + j);
      if (errors_.Ready()) errors_.Update(src_, dst_, low, high, y0 + j, y0 + j);
    }
  }

  // The pixels the stamp at (x, y) may change.
  Area Laid(int x, int y) const {
    const int x0 = x - half_, y0 = y - half_;
    const Window p = Clip(x0, y0, tip_.Width(), 0);
    return {x0 + p.iLow, x0 + p.iHigh, y0 + p.jLow, y0 + p.jHigh};
  }

  // Most trials are refused and leave the canvas as it is, and those that
  // stay change only their square. So the attempts to come with this tip
  // are found ahead on the canvas as it stands (the generator's draws are
  // known) and judged on all threads. A place holds while none of its
  // attempt's draws fell where a stamp was laid since (else the real
  // search finds it again), and a verdict while no stamp laid since touches
  // its square; otherwise the attempts from there are found and judged
  // again on the canvas as it is, so the pixels are those of one trial
  // after the other. The stamps kept wait to be laid together.
  Verdict Foreseen(const Attempt& a, int margin, const Coming& coming) {
    const bool placed = next_ < judged_.size() && judged_[next_].place.from == a.from &&
                        judged_[next_].place.x == a.x && judged_[next_].place.y == a.y;
    if (placed && Untouched(a)) return judged_[next_++].verdict;
    // A small trial under a stamp is judged again alone, the forecast after
    // it kept; large ones, which stamps often cover, are forecast anew.
    const int s = tip_.Width();
    if (placed && s * s <= AloneUpTo) {
      ++next_;
      Settle();
      return Judge(a.x, a.y, margin);
    }
    // How much of the last forecast held says how far to look next.
    ahead_ = std::clamp(next_ >= judged_.size() ? 2 * ahead_ : 2 * next_, LeastAhead, MostAhead);
    Forecast(a, margin, coming);
    return judged_[next_++].verdict;
  }

  // No stamp laid since the forecast touches the attempt's square.
  bool Untouched(const Attempt& a) const {
    const int s = tip_.Width();
    const Area square{a.x - half_, a.x - half_ + s - 1, a.y - half_, a.y - half_ + s - 1};
    for (const Area& laid : laid_)
      if (laid.Meets(square)) return false;
    return true;
  }

  // The attempts from `a` on with the current tip, up to ahead_ of them,
  // their verdicts on the canvas as it is.
  void Forecast(const Attempt& a, int margin, Coming coming) {
    Settle();
    judged_.clear();
    laid_.clear();
    drawn_.clear();
    next_ = 0;
    judged_.push_back({a, RandSeed, 0, 0, {}});
    uint32_t state = RandSeed;
    // The draws to come are known whatever the canvas: their mask words
    // are asked for some pairs ahead.
    uint32_t lead = state;
    for (int k = 0; k < 2 * PairsAhead; ++k) lead = NextRandSeed(lead);
    while (judged_.size() < ahead_) {
      const uint32_t from = state;
      if (coming.opening) {
        state = NextRandSeed(state);
        if (RandomValue(state, 100) < 16) ++coming.c;
      } else {
        ++coming.c;
      }
      // That attempt takes a new tip.
      if (coming.c >= coming.quota || coming.c % 500 == 0) break;
      Attempt next{from, 0, 0};
      const int drawn = static_cast<int>(drawn_.size());
      if (!PlaceAhead(state, lead, next)) break;
      judged_.push_back({next, state, drawn, static_cast<int>(drawn_.size()), {}});
    }
    const int s = tip_.Width();
    const int n = static_cast<int>(judged_.size());
    ParallelRowsOn(RoundThreads(n, s), n, std::max(1, TrialsPixels / (s * s)), [&](int first, int end) {
      // The squares are asked for a few trials ahead, more of the small
      // ones, whose memory takes longer to come than they to judge.
      // Larger ones ask for the next trial's rows as they go.
      const int lead = s <= FetchedUpTo ? std::clamp(4096 / (s * s), 1, 16) : 0;
      for (int k = first; k < std::min(first + lead, end); ++k) FetchSquare(judged_[k].place.x, judged_[k].place.y, s);
      for (int k = first; k < end; ++k) {
        if (lead > 0 && k + lead < end) FetchSquare(judged_[k + lead].place.x, judged_[k + lead].place.y, s);
        const Attempt* next = lead == 0 && k + 1 < end ? &judged_[k + 1].place : nullptr;
        judged_[k].verdict = Judge(judged_[k].place.x, judged_[k].place.y, margin, next);
      }
    });
  }

  // The place the search would find from `state` on the canvas as it is,
  // when a few draws find it; `state` moves past them, and `lead` as far.
  bool PlaceAhead(uint32_t& state, uint32_t& lead, Attempt& a) {
    for (int tries = 0; tries < 64; ++tries) {
      const uint32_t lx = NextRandSeed(lead), ly = NextRandSeed(lx);
      lead = ly;
      Prefetch(mask_.Line(RandomValue(lx, w_), RandomValue(ly, h_)));
      const uint32_t sx = NextRandSeed(state), sy = NextRandSeed(sx);
      state = sy;
      a.x = RandomValue(sx, w_);
      a.y = RandomValue(sy, h_);
      drawn_.push_back({a.x, a.y});
      if (mask_.Differs(a.x, a.y)) return true;
    }
    return false;
  }

  // The tip rows and columns over the picture less `ring` pixels each side.
  Window Clip(int x0, int y0, int s, int ring) const {
    Window w;
    w.jLow = std::max(0, ring - y0);
    w.jHigh = std::min(s - 1, h_ - 1 - ring - y0);
    w.iLow = std::max(0, ring - x0);
    w.iHigh = std::min(s - 1, w_ - 1 - ring - x0);
    w.whole = w.jLow == 0 && w.iLow == 0 && w.jHigh == s - 1 && w.iHigh == s - 1;
    return w;
  }

  // Now and then the event loop, and in the panel the painting so far with
  // the level's progress line.
  void Upkeep(int64_t c, int s) {
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    if (c % (pastel ? 10000 : 2000) != 0) return;
    Settle();
    if (!pastel) ctx_.ProcessMessages();
    if (ctx_.PanelVisible() && c % 25000 == 0) {
      ShowEffectPreview(ctx_, dst_);
      TCanvas& preview = ctx_.PreviewPicture().Canvas();
      const int end = 200 - (s - MinSize());
      preview.MoveTo(0, 198);
      preview.LineTo(end, 198);
      preview.MoveTo(0, 199);
      preview.LineTo(end, 199);
      ctx_.RefreshPreview();
    }
    if (pastel) ctx_.ProcessMessages();
  }

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const StampingRules& rules_;
  const int w_, h_;
  const int64_t searchLimit_;
  int half_ = 0;
  TBitmap tip_, patch_;
  TipShape shape_;
  PlaceMask mask_;
  // Pictures that stay in the processor's caches (the preview's window)
  // gain nothing from fetching ahead, and pay for the requests.
  static constexpr size_t ForeseenFrom = size_t{16} << 20;
  const bool foresees_;
  ErrorMap errors_;
  bool useMap_ = false, mapOnly_ = false;
  // The level's trials, and those refused for an error before under 1024.
  int64_t trials_ = 0, unlimited_ = 0;
  static constexpr int Ahead = 2;
  // Pictures from this size on judge trials ahead: even on one thread the
  // stamps laid together and the places found in one go pay for the
  // forecasts that fail.
  static constexpr int64_t JudgedAheadFrom = int64_t{1} << 20;
  const bool judgesAhead_;
  struct Judged {
    Attempt place;
    uint32_t to;  // the generator's state after the place's draws
    int drawn, drawnEnd;  // its draws in drawn_
    Verdict verdict;
  };
  std::vector<Point> drawn_;
  // Stamps kept and not yet laid, and the mask words and byte chunks each
  // may touch.
  std::vector<Kept> pending_;
  std::vector<Area> pendingWords_;
  std::vector<Judged> judged_;
  size_t next_ = 0;
  // What was laid since the verdicts were reached.
  std::vector<Area> laid_;
  // How many attempts a forecast covers.
  static constexpr size_t LeastAhead = 16, MostAhead = 500;
  static constexpr int PairsAhead = 32;
  static constexpr int AloneUpTo = 64 * 64;
  static constexpr int FetchedUpTo = 24;
  size_t ahead_ = 64;
  // Tip pixels of trials that a thread takes at once, at least one trial.
  static constexpr int TrialsPixels = 1 << 13;
  // The threads for a round of n trials or stamps of s x s: one for each
  // RoundPixels tip pixels. A thread that joins a round waits for the next
  // one spinning, and at the small tips a round is over in microseconds
  // while the search between rounds runs on this thread alone: threads
  // beyond what the work keeps busy only burn processor time that a loaded
  // machine needs elsewhere, and there they come late to the round too.
  // Even the largest rounds last well under a millisecond, and some fifty
  // thousand come in a run: beyond MostRoundThreads the threads that wait
  // between rounds, yielding the processor over and over, outnumber what
  // they add, and a run on all of a large machine's cores went slower and
  // less steadily than on eight.
  static constexpr int64_t RoundPixels = 1 << 15;
  static constexpr int MostRoundThreads = 8;
  static int RoundThreads(int n, int s) {
    return static_cast<int>(
        std::clamp<int64_t>(static_cast<int64_t>(n) * s * s / RoundPixels, 1, MostRoundThreads));
  }
  Guess guess_[Ahead];
  int guesses_ = 0;
  uint32_t aheadSeed_ = 0;
  std::vector<TBitmap> cells_, stripSources_;
  TBitmap customSource_, pencilSource_;
  int lastCell_ = 0;
  bool lastCustom_ = false;
};

}  // namespace

StampLevel FirstStampLevel(const StampingRules& rules) {
  const int s = rules.StartSize;
  return {s, rules.Budget / (static_cast<int64_t>(s) * s)};
}

StampLevel NextStampLevel(const StampingRules& rules, const StampLevel& level) {
  const int s = level.Size * 90 / 100;
  return {s, rules.Budget / (static_cast<int64_t>(s) * s)};
}

namespace tip_stamping {

int64_t SearchLimit(int width, int height) { return 4 * static_cast<int64_t>(width) * height + SearchStep; }

void UseJudgeAhead(JudgeAhead mode) { judgeAhead = mode; }

void UseChunks(Chunks chunks) { wideChunks = chunks == Chunks::Widest; }

}  // namespace tip_stamping

StampingEnd RunTipStamping(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules) {
  if (src.Empty()) return StampingEnd::Finished;
  return TipStamper(ctx, src, dst, rules).Run();
}

void DarkenAlongEdges(const TBitmap& src, const TBitmap& edges, TBitmap& dst, int intensity) {
  const int w = dst.Width();
  // Each pixel on its own: the rows go to all threads.
  ParallelRows(std::max(0, dst.Height() - 1), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = src.ScanLine(y);
      const uint8_t* e = edges.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x <= w - 2; ++x, s += 3, e += 3, d += 3) {
        int v = 0;
        for (int c = 0; c < 3; ++c) v += (std::abs(d[c] - s[c]) + 2 * (255 - e[c])) / 3;
        const int darken = v / 3 * intensity / 300;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::clamp(d[c] - darken, 0, 255));
      }
    }
  });
}
