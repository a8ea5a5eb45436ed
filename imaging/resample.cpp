#include "imaging/resample.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/byte_lanes.h"
#include "imaging/parallel.h"
#include "platform/core/arith.h"
#include "platform/core/cpu_features.h"
#include "platform/core/errors.h"

namespace {

// Picture rows are indexed by at most this many columns.
constexpr int MaxColumns = 32768;
// The 15-bit resampler addresses a row as bytes 0..65535.
constexpr int MaxColumns15 = 21845;

std::string SizeText(const TBitmap& b) { return std::to_string(b.Width()) + " x " + std::to_string(b.Height()); }

// MulDiv(a, b, 65536) for non-negative a * b below 2^32: halves round up.
inline uint32_t MulDiv65536(uint32_t a, uint32_t b) { return (a * b + 32768u) >> 16; }

struct Column16 {
  int left, right;  // byte offsets of the two source pixels
  uint32_t fx;
};

// One destination row of the general resize, columns [from, to).
inline void Row16(const Column16* columns, int from, int to, const uint8_t* up, const uint8_t* down, uint32_t wUp,
                  uint32_t wDown, uint8_t* d) {
  d += static_cast<size_t>(from) * 3;
  for (int c = from; c < to; ++c, d += 3) {
    const Column16& col = columns[c];
    const uint32_t wUR = MulDiv65536(col.fx, wUp), wUL = wUp - wUR;
    const uint32_t wDR = MulDiv65536(col.fx, wDown), wDL = wDown - wDR;
    const uint8_t* ul = up + col.left;
    const uint8_t* ur = up + col.right;
    const uint8_t* dl = down + col.left;
    const uint8_t* dr = down + col.right;
    for (int k = 2; k >= 0; --k)
      d[k] = static_cast<uint8_t>((ul[k] * wUL + ur[k] * wUR + dl[k] * wDL + dr[k] * wDR) >> 16);
  }
}

// The columns again, one array a field, for eight at a time.
struct Columns16 {
  std::vector<int32_t> left;
  std::vector<uint32_t> fx;
  // Columns [0, wide), whole blocks of eight, read eight bytes from their
  // left pixel (so the right one is the next) without passing the row's end.
  int wide = 0;
  // Columns [0, narrow), whole blocks of eight, each half of which finds its
  // left pixels in the 16 bytes from its first left pixel and its right ones
  // three bytes on, inside the row.
  int narrow = 0;
  // Columns [0, pairs), whole blocks of eight, for the word form of the
  // direct rows: 96 bytes of shuffles a block (Row16Pairs).
  int pairs = 0;
  std::vector<uint8_t> pairIndex;
};

ResampleForm requestedForm = ResampleForm::Fastest;
constexpr int DirectStep = 104858;

#if AM_BYTE_LANES_X86
// Sixteen columns a step for the AVX-512 form: each block of sixteen reads
// its source pixels from one 64-byte load of each row, or two or four where
// the step is longer (down to about 40 % and 19 %).
struct Blocks16 {
  int count = 0;
  int loadBytes = 0;
  std::vector<int32_t> base;  // byte offset of the block's loads in a row
  // Where each lane's source bytes sit in the loads, 64 bytes a block (one
  // load) or 128 (more).
  std::vector<uint8_t> index;
  std::vector<uint16_t> fx;  // each column's fraction twice, 32 a block
};

constexpr int IndexBytes(int loadBytes) { return loadBytes == 64 ? 64 : 128; }

// False where sixteen columns reach past four loads or a row is shorter than
// the loads.
bool PlanBlocks16(const std::vector<Column16>& columns, int rowBytes, Blocks16& b) {
  const int dw = static_cast<int>(columns.size());
  b.count = (dw + 15) / 16;
  int span = 0;
  for (int i = 0; i < b.count; ++i)
    span = std::max(span, columns[std::min(dw, 16 * i + 16) - 1].right + 3 - columns[16 * i].left);
  b.loadBytes = span <= 64 ? 64 : span <= 128 ? 128 : span <= 256 ? 256 : 0;
  if (b.loadBytes == 0 || rowBytes < b.loadBytes) return false;
  const int indexBytes = IndexBytes(b.loadBytes);
  b.base.resize(b.count);
  b.index.assign(static_cast<size_t>(b.count) * indexBytes, 0);
  b.fx.resize(static_cast<size_t>(b.count) * 32);
  for (int i = 0; i < b.count; ++i) {
    // Near the row's end the loads move left so as not to pass it.
    const int base = std::min(columns[16 * i].left, rowBytes - b.loadBytes);
    b.base[i] = base;
    uint8_t* index = b.index.data() + static_cast<size_t>(i) * indexBytes;
    for (int j = 0; j < 16; ++j) {
      // Lanes past the last column repeat it; their pixels are not stored.
      const Column16& col = columns[std::min(16 * i + j, dw - 1)];
      const auto l = static_cast<uint8_t>(col.left - base), r = static_cast<uint8_t>(col.right - base);
      for (int t = 0; t < 2; ++t) b.fx[static_cast<size_t>(i) * 32 + 2 * j + t] = static_cast<uint16_t>(col.fx);
      if (b.loadBytes == 64) {
        // Lane j: left and right byte of the upper row (the first load),
        // then of the lower row (the second); the channel is added later.
        const uint8_t lane[4] = {l, r, static_cast<uint8_t>(64 + l), static_cast<uint8_t>(64 + r)};
        std::memcpy(index + 4 * j, lane, 4);
      } else {
        // Pairs (left, right) of one row, laid out for the word interleave
        // with the other row: in each 16-byte group, four pixels' blue pairs
        // then their green pairs; the red pairs in the second 64 bytes.
        uint8_t* group = index + 16 * (j / 4) + 2 * (j % 4);
        for (int k = 0; k < 3; ++k) {
          uint8_t* pair = group + (k == 1 ? 8 : k == 2 ? 64 : 0);
          pair[0] = static_cast<uint8_t>(l + k);
          pair[1] = static_cast<uint8_t>(r + k);
        }
      }
    }
  }
  return true;
}

// Wide vectors pass only between functions built for AVX2.
#pragma GCC diagnostic ignored "-Wpsabi"

struct Bytes32 {
  alignas(32) uint8_t b[32];
};

// Eight columns' source pixels come as four pairs of 8-byte loads (left
// pixel, right pixel, two bytes more) in two vectors: columns 0, 1 | 4, 5
// and 2, 3 | 6, 7. PickIndex gives the byte `at` (channel, plus 3 for the
// right pixel) of the vector's two columns of each half, zero-extended, in
// the dwords those columns take in order (0, 1 or 2, 3), the others zero.
constexpr Bytes32 PickIndex(int at, int second) {
  Bytes32 t{};
  for (int half = 0; half < 2; ++half)
    for (int j = 0; j < 4; ++j)
      for (int m = 0; m < 4; ++m) {
        const bool mine = m == 0 && (j / 2) == second;
        t.b[16 * half + 4 * j + m] = mine ? static_cast<uint8_t>(8 * (j % 2) + at) : 0x80;
      }
  return t;
}
constexpr Bytes32 pickIndex[6][2] = {{PickIndex(0, 0), PickIndex(0, 1)}, {PickIndex(1, 0), PickIndex(1, 1)},
                                     {PickIndex(2, 0), PickIndex(2, 1)}, {PickIndex(3, 0), PickIndex(3, 1)},
                                     {PickIndex(4, 0), PickIndex(4, 1)}, {PickIndex(5, 0), PickIndex(5, 1)}};

// For the direct form: channel k of both pixels of each load in a half, in
// the dwords (left, right) of its two columns.
constexpr Bytes32 PairIndex(int k) {
  Bytes32 t{};
  for (int half = 0; half < 2; ++half)
    for (int j = 0; j < 4; ++j)
      for (int m = 0; m < 4; ++m)
        t.b[16 * half + 4 * j + m] = m == 0 ? static_cast<uint8_t>(8 * (j / 2) + 3 * (j % 2) + k) : 0x80;
  return t;
}
constexpr Bytes32 pairIndex[3] = {PairIndex(0), PairIndex(1), PairIndex(2)};

AM_AVX2 inline __m256i Load8(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// The 8 bytes at a and at b side by side.
inline __m128i LoadPair(const uint8_t* a, const uint8_t* b) {
  const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

// Eight wide columns' source bytes of one row: 8 bytes from each left pixel.
struct Loads8 {
  __m256i a, b;
};

AM_AVX2 inline Loads8 LoadColumns(const uint8_t* line, const int32_t* left) {
  // Some way ahead of the loads: the processor's own prefetch falls behind.
  _mm_prefetch(reinterpret_cast<const char*>(line + left[0]) + 4096, _MM_HINT_T0);
  return {_mm256_set_m128i(LoadPair(line + left[4], line + left[5]), LoadPair(line + left[0], line + left[1])),
          _mm256_set_m128i(LoadPair(line + left[6], line + left[7]), LoadPair(line + left[2], line + left[3]))};
}

// Byte `at` (channel, plus 3 for the right pixel) of the eight columns as
// floats.
AM_AVX2 inline __m256 PickFloats(const Loads8& p, int at) {
  return _mm256_cvtepi32_ps(_mm256_or_si256(_mm256_shuffle_epi8(p.a, Load8(pickIndex[at][0].b)),
                                            _mm256_shuffle_epi8(p.b, Load8(pickIndex[at][1].b))));
}

// One source row's pixels for the eight-column form: for each block of
// eight wide columns, six vectors of eight floats (blue, green, red of the
// left pixels, then of the right ones), picked once for every destination
// row that reads this source row. Loads and byte shuffles: gathers are slow.
AM_AVX2 void PickRow(const Columns16& cols, const uint8_t* line, float* out) {
  int c = 0;
  // Enlarging or shrinking a little, four columns' left pixels lie within
  // 15 bytes: one 16-byte load a half for the left pixels and one three
  // bytes on for the right ones, the shuffles found from the columns'
  // offsets.
  const __m256i spare = _mm256_set1_epi32(static_cast<int>(0x80808000u));
  for (; c < cols.narrow; c += 8, out += 48) {
    const int32_t* left = cols.left.data() + c;
    const __m256i offsets = Load8(left);
    const __m256i at = _mm256_or_si256(_mm256_sub_epi32(offsets, _mm256_shuffle_epi32(offsets, 0)), spare);
    const uint8_t *low = line + left[0], *high = line + left[4];
    const __m256i lefts =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
    const __m256i rights =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high + 3), reinterpret_cast<const __m128i*>(low + 3));
    for (int k = 0; k < 6; ++k)
      _mm256_storeu_ps(out + 8 * k, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(
                                        k < 3 ? lefts : rights, _mm256_add_epi32(at, _mm256_set1_epi32(k % 3)))));
  }
  for (; c < cols.wide; c += 8, out += 48) {
    const Loads8 p = LoadColumns(line, cols.left.data() + c);
    for (int at = 0; at < 6; ++at) _mm256_storeu_ps(out + 8 * at, PickFloats(p, at));
  }
}

// The four weights of eight pixels, scaled by 2^-16. The sums are those of
// Row16 taken in floats: every product and partial sum is then a whole
// multiple of 2^-16 below 256, which a float holds exactly, so truncating
// gives the plain form's sum >> 16.
struct Weights8 {
  __m256 ul, ur, dl, dr;
};

struct RowWeights {
  __m256i up, down;
  __m256 upScaled, downScaled;
};

AM_AVX2 inline RowWeights WeighRow(uint32_t wUp, uint32_t wDown) {
  return {_mm256_set1_epi32(static_cast<int>(wUp)), _mm256_set1_epi32(static_cast<int>(wDown)),
          _mm256_set1_ps(static_cast<float>(wUp) / 65536), _mm256_set1_ps(static_cast<float>(wDown) / 65536)};
}

AM_AVX2 inline Weights8 Weigh(const RowWeights& row, const uint32_t* fractions) {
  // The right weights fx * row weight / 65536 rounded, as MulDiv does.
  const __m256i fx = Load8(fractions), half = _mm256_set1_epi32(32768);
  const __m256 unit = _mm256_set1_ps(1.0f / 65536);
  const __m256i rUp = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, row.up), half), 16);
  const __m256i rDown = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, row.down), half), 16);
  const __m256 ur = _mm256_mul_ps(_mm256_cvtepi32_ps(rUp), unit), dr = _mm256_mul_ps(_mm256_cvtepi32_ps(rDown), unit);
  return {_mm256_sub_ps(row.upScaled, ur), ur, _mm256_sub_ps(row.downScaled, dr), dr};
}

// One channel of eight pixels, shifted to its byte.
AM_AVX2_FMA inline __m256i Sum8(const Weights8& w, __m256 ul, __m256 ur, __m256 dl, __m256 dr, int k) {
  __m256 sum = _mm256_mul_ps(ul, w.ul);
  sum = _mm256_fmadd_ps(ur, w.ur, sum);
  sum = _mm256_fmadd_ps(dl, w.dl, sum);
  sum = _mm256_fmadd_ps(dr, w.dr, sum);
  return _mm256_slli_epi32(_mm256_cvttps_epi32(sum), 8 * k);
}

// Twelve bytes of each half (lane 0's first) to o. The second half's four
// spare bytes land on the next pixels, written after; only the last block
// keeps inside its 24 bytes.
AM_AVX2 inline void StoreHalves(__m256i out, uint8_t* o, bool last) {
  const __m128i lo = _mm256_castsi256_si128(out), hi = _mm256_extracti128_si256(out, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), lo);
  if (!last) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 12), hi);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), hi);
    const uint32_t tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(hi, 8)));
    std::memcpy(o + 20, &tail, 4);
  }
}

// Eight pixels (blue, green, red in each dword) to o.
AM_AVX2 inline void Store8(__m256i pixels, uint8_t* o, bool last) {
  // Each half: its four pixels' three low bytes to the front.
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                        10, 12, 13, 14, -1, -1, -1, -1);
  StoreHalves(_mm256_shuffle_epi8(pixels, pack), o, last);
}

// Eight destination pixels a step from two picked rows.
AM_AVX2_FMA void Row16Picked(const Columns16& cols, const float* up, const float* down, uint32_t wUp, uint32_t wDown,
                             uint8_t* d) {
  const RowWeights row = WeighRow(wUp, wDown);
  for (int c = 0, wide = cols.wide; c < wide; c += 8, up += 48, down += 48) {
    const Weights8 w = Weigh(row, cols.fx.data() + c);
    __m256i out = _mm256_setzero_si256();
    for (int k = 0; k < 3; ++k)
      out = _mm256_or_si256(out, Sum8(w, _mm256_loadu_ps(up + 8 * k), _mm256_loadu_ps(up + 24 + 8 * k),
                                      _mm256_loadu_ps(down + 8 * k), _mm256_loadu_ps(down + 24 + 8 * k), k));
    Store8(out, d + static_cast<size_t>(c) * 3, c + 8 >= wide);
  }
}

// The same straight from the source rows, where neighbouring destination
// rows share no source row: picking in registers saves storing and reading
// back the picked rows. Each vector holds one channel of the left and right
// pixels of four columns side by side (columns 0, 1 | 4, 5 of the loads'
// first vector, 2, 3 | 6, 7 of the second), so one shuffle picks what two
// did; the left and right products are added once the rows are weighed.
AM_AVX2 inline __m256 PickPairs(__m256i loads, __m256i at) {
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(loads, at));
}

AM_AVX2_FMA void Row16Direct(const Columns16& cols, int from, const uint8_t* up, const uint8_t* down, uint32_t wUp,
                             uint32_t wDown, uint8_t* d) {
  const RowWeights row = WeighRow(wUp, wDown);
  for (int c = from, wide = cols.wide; c < wide; c += 8) {
    const Loads8 u = LoadColumns(up, cols.left.data() + c), l = LoadColumns(down, cols.left.data() + c);
    const Weights8 w = Weigh(row, cols.fx.data() + c);
    // The weights in the same (left, right) pairs.
    const __m256 upA = _mm256_unpacklo_ps(w.ul, w.ur), upB = _mm256_unpackhi_ps(w.ul, w.ur);
    const __m256 downA = _mm256_unpacklo_ps(w.dl, w.dr), downB = _mm256_unpackhi_ps(w.dl, w.dr);
    __m256i out = _mm256_setzero_si256();
    for (int k = 0; k < 3; ++k) {
      const __m256i at = Load8(pairIndex[k].b);
      const __m256 a = _mm256_fmadd_ps(PickPairs(l.a, at), downA, _mm256_mul_ps(PickPairs(u.a, at), upA));
      const __m256 b = _mm256_fmadd_ps(PickPairs(l.b, at), downB, _mm256_mul_ps(PickPairs(u.b, at), upB));
      // Left and right halves of columns 0 to 3 | 4 to 7.
      const __m256 sum = _mm256_add_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                                       _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_cvttps_epi32(sum), 8 * k));
    }
    Store8(out, d + static_cast<size_t>(c) * 3, c + 8 >= wide);
  }
}

// Where a pair of columns' pixels lies within 16 bytes (up to about 3.3
// source pixels a step), each destination channel's left and right bytes
// go as two words beside the weights and one multiply-add of words takes
// both products, eight channels a vector. A weight (below 65536) does not
// fit a signed word, so it goes as its low byte and its high byte, two
// multiply-adds, and sum = 256 x high + low is the plain form's sum exactly.
// Each block of eight columns fills three vectors a row, lane 0 with the
// channels of its first four columns in output order (pixel 0's three and
// pixel 1's blue, then 1's green and red with 2's blue and green, then 2's
// red and 3's), lane 1 with the other four; each vector's lane reads its 16
// bytes from the left pixel of its first column (0, 1, 2 or 4, 5, 6).
constexpr int PairWindows[3] = {0, 1, 2};
constexpr int PairColumns[3][4] = {{0, 0, 0, 1}, {1, 1, 2, 2}, {2, 3, 3, 3}};
constexpr int PairChannels[3][4] = {{0, 1, 2, 0}, {1, 2, 0, 1}, {2, 0, 1, 2}};

// The shuffles of a block whose windows all hold their pixels, or false.
bool PlanPairBlock(const std::vector<Column16>& columns, int c, int rowBytes, uint8_t* index) {
  // The last window lies furthest right.
  if (columns[c + 4 + PairWindows[2]].left + 16 > rowBytes) return false;
  // Most blocks lie as the one before them does (whole steps apart): the
  // same shuffles.
  const auto sameShape = [&] {
    for (int j = 0; j < 8; ++j)
      if (columns[c + j].left - columns[c].left != columns[c - 8 + j].left - columns[c - 8].left ||
          columns[c + j].right - columns[c + j].left != columns[c - 8 + j].right - columns[c - 8 + j].left)
        return false;
    return true;
  };
  if (c > 0 && sameShape()) {
    std::memcpy(index, index - 96, 96);
    return true;
  }
  for (int v = 0; v < 3; ++v)
    for (int half = 0; half < 2; ++half) {
      const int base = columns[c + 4 * half + PairWindows[v]].left;
      for (int u = 0; u < 4; ++u) {
        const Column16& col = columns[c + 4 * half + PairColumns[v][u]];
        const int l = col.left - base + PairChannels[v][u], r = col.right - base + PairChannels[v][u];
        if (l > 15 || r > 15) return false;
        const uint8_t unit[4] = {static_cast<uint8_t>(l), 0x80, static_cast<uint8_t>(r), 0x80};
        std::memcpy(index + 32 * v + 16 * half + 4 * u, unit, 4);
      }
    }
  return true;
}

// The three 16-byte windows of each half of a block of one row.
AM_AVX2 inline __m256i LoadWindow(const uint8_t* line, const int32_t* left, int v) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(line + left[4 + PairWindows[v]]),
                             reinterpret_cast<const __m128i*>(line + left[PairWindows[v]]));
}

// Rows whose weights are both below 65536.
AM_AVX2 void Row16Pairs(const Columns16& cols, const uint8_t* up, const uint8_t* down, uint32_t wUp, uint32_t wDown,
                        uint8_t* d) {
  // Upper and lower row weight in each column's dword.
  const __m256i rowWeights = _mm256_set1_epi32(static_cast<int>(wUp | wDown << 16));
  const __m256i lowByte = _mm256_set1_epi16(0xFF);
  const int32_t* lefts = cols.left.data();
  const uint32_t* fractions = cols.fx.data();
  const uint8_t* indexes = cols.pairIndex.data();
  for (int c = 0, pairs = cols.pairs; c < pairs; c += 8) {
    const int32_t* left = lefts + c;
    _mm_prefetch(reinterpret_cast<const char*>(up + left[0]) + 4096, _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(down + left[0]) + 4096, _MM_HINT_T0);
    // The right weights MulDiv(fx, row weight) in words, as the sixteen-
    // column form takes them, the left ones the rest.
    const __m256i fx = Load8(fractions + c);
    const __m256i fx2 = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
    const __m256i right = _mm256_add_epi16(_mm256_mulhi_epu16(fx2, rowWeights),
                                           _mm256_srli_epi16(_mm256_mullo_epi16(fx2, rowWeights), 15));
    const __m256i leftW = _mm256_sub_epi16(rowWeights, right);
    // (left, right) of the upper row, then of the lower, for columns 0, 1
    // (U) and 2, 3 (H) of each half.
    const __m256 u = _mm256_castsi256_ps(_mm256_unpacklo_epi16(leftW, right));
    const __m256 h = _mm256_castsi256_ps(_mm256_unpackhi_epi16(leftW, right));
    const __m256i weights[3][2] = {{_mm256_castps_si256(_mm256_permute_ps(u, _MM_SHUFFLE(2, 0, 0, 0))),
                                    _mm256_castps_si256(_mm256_permute_ps(u, _MM_SHUFFLE(3, 1, 1, 1)))},
                                   {_mm256_castps_si256(_mm256_shuffle_ps(u, h, _MM_SHUFFLE(0, 0, 2, 2))),
                                    _mm256_castps_si256(_mm256_shuffle_ps(u, h, _MM_SHUFFLE(1, 1, 3, 3)))},
                                   {_mm256_castps_si256(_mm256_permute_ps(h, _MM_SHUFFLE(2, 2, 2, 0))),
                                    _mm256_castps_si256(_mm256_permute_ps(h, _MM_SHUFFLE(3, 3, 3, 1)))}};
    const uint8_t* index = indexes + static_cast<size_t>(c) * 12;
    __m256i sum[3];
    for (int v = 0; v < 3; ++v) {
      const __m256i at = Load8(index + 32 * v);
      const __m256i pu = _mm256_shuffle_epi8(LoadWindow(up, left, v), at);
      const __m256i pd = _mm256_shuffle_epi8(LoadWindow(down, left, v), at);
      const __m256i wu = weights[v][0], wd = weights[v][1];
      const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(pu, _mm256_and_si256(wu, lowByte)),
                                           _mm256_madd_epi16(pd, _mm256_and_si256(wd, lowByte)));
      const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(pu, _mm256_srli_epi16(wu, 8)),
                                            _mm256_madd_epi16(pd, _mm256_srli_epi16(wd, 8)));
      sum[v] = _mm256_srli_epi32(_mm256_add_epi32(_mm256_slli_epi32(high, 8), low), 16);
    }
    // Each lane's twelve bytes come out in pixel order.
    const __m256i words = _mm256_packus_epi32(sum[0], sum[1]);
    const __m256i bytes = _mm256_packus_epi16(words, _mm256_packus_epi32(sum[2], sum[2]));
    StoreHalves(bytes, d + static_cast<size_t>(c) * 3, c + 8 >= pairs);
  }
}

struct Bytes64 {
  alignas(64) uint8_t b[64];
};

// The low (or high) bytes of pixel j's weights into lane j: upper left and
// lower left from the left weights' lane j (upper word, lower word), upper
// right and lower right from the right weights'.
constexpr Bytes64 WeightBytes(int high) {
  Bytes64 t{};
  for (int j = 0; j < 16; ++j) {
    t.b[4 * j] = static_cast<uint8_t>(4 * j + high);
    t.b[4 * j + 1] = static_cast<uint8_t>(64 + 4 * j + high);
    t.b[4 * j + 2] = static_cast<uint8_t>(4 * j + 2 + high);
    t.b[4 * j + 3] = static_cast<uint8_t>(64 + 4 * j + 2 + high);
  }
  return t;
}
// Byte 2 of lane j of the blue and green sums into pixel j's place.
constexpr Bytes64 OutBlueGreen() {
  Bytes64 t{};
  for (int m = 0; m < 48; ++m)
    t.b[m] = static_cast<uint8_t>(m % 3 == 0 ? 4 * (m / 3) + 2 : m % 3 == 1 ? 64 + 4 * (m / 3) + 2 : 0);
  return t;
}
constexpr Bytes64 OutRed() {
  Bytes64 t{};
  for (int m = 0; m < 48; ++m) t.b[m] = static_cast<uint8_t>(4 * (m / 3) + 2);
  return t;
}
constexpr uint64_t RedBytes() {
  uint64_t mask = 0;
  for (int m = 2; m < 48; m += 3) mask |= uint64_t{1} << m;
  return mask;
}
constexpr Bytes64 lowWeightBytes = WeightBytes(0), highWeightBytes = WeightBytes(1);
constexpr Bytes64 outBlueGreen = OutBlueGreen(), outRed = OutRed();

// How far ahead in the source rows the sixteen-pixel form asks for memory.
constexpr int PrefetchBytes = 4096;

AM_AVX512_VNNI inline __m512i Load64(const void* p) { return _mm512_loadu_si512(p); }

// The bytes of a row at `at` (below 128 or 256) from two or four loads.
template <int LoadBytes>
AM_AVX512_VNNI inline __m512i PickBytes(const uint8_t* row, __m512i at) {
  const __m512i near = _mm512_permutex2var_epi8(Load64(row), at, Load64(row + 64));
  if constexpr (LoadBytes == 128) {
    return near;
  } else {
    const __m512i far = _mm512_permutex2var_epi8(Load64(row + 128), at, Load64(row + 192));
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(at), near, far);
  }
}

// Sixteen pixels a step of one destination row. Each lane holds one channel
// of one pixel: its four source bytes less 128 (signed) beside the four
// weights split into low and high bytes, so two byte dot products give the
// weighted sum exactly: sum = 256 x high + low + 128 x 65537, the last term
// giving back the 128 taken from each byte (the weights add up to 65537).
// A row weight of 65536 (FullRow 1 for the upper row, 2 for the lower) does
// not fit a word: its right weight is fx itself, and where fx is 0 its left
// weight (65536) comes out 0, so that pixel's byte is added once more at the
// sum's third byte.
template <int LoadBytes, int FullRow>
AM_AVX512_VNNI void Row16Lanes16(const Blocks16& b, const uint8_t* up, const uint8_t* down, uint32_t wUp,
                                 uint32_t wDown, uint8_t* d, int dw) {
  const __m512i rowWeights = _mm512_set1_epi32(static_cast<int>((wUp & 0xFFFF) | (wDown & 0xFFFF) << 16));
  const __m512i lowIndex = Load64(lowWeightBytes.b), highIndex = Load64(highWeightBytes.b);
  const __m512i blueGreen = Load64(outBlueGreen.b), red = Load64(outRed.b);
  const __m512i flip = _mm512_set1_epi8(-128), one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2);
  const __m512i highStart = _mm512_set1_epi32(32768), lowStart = _mm512_set1_epi32(128);
  // Held here: the stores through d might otherwise be taken to change them.
  const int32_t* bases = b.base.data();
  const uint8_t* indexes = b.index.data();
  const uint16_t* fractions = b.fx.data();
  for (int i = 0, count = b.count; i < count; ++i) {
    // The weights as 16-bit words, upper and lower of each pixel: the right
    // ones fx * row weight / 65536 rounded, as MulDiv does, the left ones
    // the rest of the row's weight.
    const __m512i fx = Load64(fractions + static_cast<size_t>(i) * 32);
    __m512i right =
        _mm512_add_epi16(_mm512_mulhi_epu16(fx, rowWeights), _mm512_srli_epi16(_mm512_mullo_epi16(fx, rowWeights), 15));
    if constexpr (FullRow != 0) right = _mm512_mask_mov_epi16(right, FullRow == 1 ? 0x55555555 : 0xAAAAAAAA, fx);
    const __m512i left = _mm512_sub_epi16(rowWeights, right);
    const __m512i low = _mm512_permutex2var_epi8(left, lowIndex, right);
    const __m512i high = _mm512_permutex2var_epi8(left, highIndex, right);
    const uint8_t* u = up + bases[i];
    const uint8_t* l = down + bases[i];
    const uint8_t* index = indexes + static_cast<size_t>(i) * IndexBytes(LoadBytes);
    // The processor's own prefetch falls behind on the two rows' streams.
    for (int ahead = PrefetchBytes; ahead < PrefetchBytes + LoadBytes; ahead += 64) {
      _mm_prefetch(reinterpret_cast<const char*>(u) + ahead, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(l) + ahead, _MM_HINT_T0);
    }
    __m512i px[3];
    if constexpr (LoadBytes == 64) {
      const __m512i ru = _mm512_xor_si512(Load64(u), flip), rl = _mm512_xor_si512(Load64(l), flip);
      const __m512i at = Load64(index);
      px[0] = _mm512_permutex2var_epi8(ru, at, rl);
      px[1] = _mm512_permutex2var_epi8(ru, _mm512_add_epi8(at, one), rl);
      px[2] = _mm512_permutex2var_epi8(ru, _mm512_add_epi8(at, two), rl);
    } else {
      const __m512i at01 = Load64(index), at2 = Load64(index + 64);
      const __m512i up01 = PickBytes<LoadBytes>(u, at01), down01 = PickBytes<LoadBytes>(l, at01);
      const __m512i up2 = PickBytes<LoadBytes>(u, at2), down2 = PickBytes<LoadBytes>(l, at2);
      px[0] = _mm512_xor_si512(_mm512_unpacklo_epi16(up01, down01), flip);
      px[1] = _mm512_xor_si512(_mm512_unpackhi_epi16(up01, down01), flip);
      px[2] = _mm512_xor_si512(_mm512_unpacklo_epi16(up2, down2), flip);
    }
    __m512i sum[3];
    // (GCC 12 warns about the undefined source of the unmasked shift.)
    for (int k = 0; k < 3; ++k)
      sum[k] = _mm512_add_epi32(_mm512_maskz_slli_epi32(0xFFFF, _mm512_dpbusd_epi32(highStart, high, px[k]), 8),
                                _mm512_dpbusd_epi32(lowStart, low, px[k]));
    if constexpr (FullRow != 0) {
      // The left byte of the full row (byte 0 or 2 of each lane) at byte 2.
      const __mmask16 at0 = _mm512_cmpeq_epi32_mask(fx, _mm512_setzero_si512());
      for (int k = 0; k < 3; ++k)
        sum[k] = _mm512_mask_add_epi32(sum[k], at0, sum[k],
                                       FullRow == 1 ? _mm512_maskz_slli_epi32(0xFFFF, px[k], 16)
                                                    : _mm512_and_si512(px[k], _mm512_set1_epi32(0xFF0000)));
    }
    // The sums stay below 2^24, so byte 2 of each lane is the sum >> 16
    // (taken modulo 256 where a full weight was left out, which the
    // correction then makes whole).
    __m512i out = _mm512_permutex2var_epi8(sum[0], blueGreen, sum[1]);
    out = _mm512_mask_permutexvar_epi8(out, RedBytes(), red, sum[2]);
    uint8_t* o = d + static_cast<size_t>(i) * 48;
    // All 64 bytes where the row goes on (the next block writes over the
    // last 16): masked stores are slower.
    if (48 * i + 64 <= 3 * dw) {
      _mm512_storeu_si512(o, out);
      continue;
    }
    const int n = std::min(16, dw - 16 * i);
    _mm512_mask_storeu_epi8(o, (uint64_t{1} << (3 * n)) - 1, out);
  }
}

template <int LoadBytes>
void Row16Loads(int fullRow, const Blocks16& b, const uint8_t* up, const uint8_t* down, uint32_t wUp, uint32_t wDown,
                uint8_t* d, int dw) {
  if (fullRow == 0)
    Row16Lanes16<LoadBytes, 0>(b, up, down, wUp, wDown, d, dw);
  else if (fullRow == 1)
    Row16Lanes16<LoadBytes, 1>(b, up, down, wUp, wDown, d, dw);
  else
    Row16Lanes16<LoadBytes, 2>(b, up, down, wUp, wDown, d, dw);
}
#endif

}  // namespace

void UseResampleForm(ResampleForm form) { requestedForm = form; }

#if AM_BYTE_LANES_X86
namespace {

// The form asked for, or the widest the processor has.
ResampleForm FormToRun() {
  static const ResampleForm widest = VnniLanesAvailable() ? ResampleForm::Avx512
                                     : WideFmaAvailable() ? ResampleForm::Avx2
                                                          : ResampleForm::Plain;
  return requestedForm == ResampleForm::Fastest ? widest : std::min(requestedForm, widest);
}

}  // namespace
#endif

void ResampleBilinear16(TBitmap& src, TBitmap& dst) {
  src.SetPixelFormat(pf24bit);
  dst.SetPixelFormat(pf24bit);
  if (src.Width() == dst.Width() && src.Height() == dst.Height()) {
    dst.Assign(src);
    return;
  }
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (dw == 0 || dh == 0) return;
  if (sw == 0 || sh == 0) throw EInvalidGraphic("ResampleBilinear16: the source picture is empty");
  if (sw > MaxColumns || dw > MaxColumns)
    throw ERangeError("ResampleBilinear16: " + SizeText(sw > MaxColumns ? src : dst) + " is wider than 32768 pixels");
  // One destination row or column sits at position 0 whatever its step, so
  // a one-row (or one-column) destination takes the source's first row.
  const int xstep = dw > 1 ? MulDiv(sw - 1, 65536, dw) : 0;
  const int ystep = dh > 1 ? MulDiv(sh - 1, 65536, dh) : 0;
  const int64_t lastX = static_cast<int64_t>(dw - 1) * xstep, lastY = static_cast<int64_t>(dh - 1) * ystep;
  if (xstep < 0 || ystep < 0 || lastY > 0xFFFFFFFFLL || (lastX >> 16) > sw - 1 || (lastY >> 16) > sh - 1)
    throw ERangeError("ResampleBilinear16: cannot scale " + SizeText(src) + " to " + SizeText(dst));

  std::vector<Column16> columns(dw);
  for (int c = 0; c < dw; ++c) {
    const uint32_t x = static_cast<uint32_t>(c) * static_cast<uint32_t>(xstep);
    const int sx = static_cast<int>(x >> 16);
    columns[c] = {sx * 3, (sx == sw - 1 ? sx : sx + 1) * 3, x & 0xFFFF};
  }
#if AM_BYTE_LANES_X86
  const ResampleForm form = FormToRun();
  Blocks16 blocks;
  const bool lanes16 = form == ResampleForm::Avx512 && PlanBlocks16(columns, sw * 3, blocks);
  Columns16 cols;
  if (!lanes16 && form >= ResampleForm::Avx2) {
    cols.left.resize(dw);
    cols.fx.resize(dw);
    // In locals: the stores to the vectors might otherwise be taken to
    // change columns or the count.
    int wide = 0;
    for (int c = 0; c < dw; ++c) {
      const Column16 col = columns[c];
      cols.left[c] = col.left;
      cols.fx[c] = col.fx;
      if (col.left + 8 <= sw * 3) wide = c + 1;
    }
    cols.wide = wide & ~7;
    for (int c = cols.narrow; c < cols.wide && columns[c + 3].left - columns[c].left <= 12 &&
                              columns[c + 7].left - columns[c + 4].left <= 12 && columns[c + 4].left + 19 <= sw * 3;
         c += 8)
      cols.narrow = c + 8;
  }
  // From about 1.6 source rows a step few destination rows share one.
  const bool direct = cols.wide > 0 && ystep >= DirectStep;
  if (direct) {
    cols.pairIndex.resize(static_cast<size_t>(cols.wide) * 12);
    while (cols.pairs < cols.wide &&
           PlanPairBlock(columns, cols.pairs, sw * 3, cols.pairIndex.data() + static_cast<size_t>(cols.pairs) * 12))
      cols.pairs += 8;
  }
#endif
  // A quarter of the usual grain: the rows cost little and alike, and a
  // job of a fraction of a millisecond splits evenly only in many bands.
  ParallelRows(dh, std::max(8, BandRows(dw, 32) / 4), [&](int first, int end) {
#if AM_BYTE_LANES_X86
    // Two picked source rows, kept while the next destination rows read
    // them too (steps below the direct form's); one buffer a thread, as the
    // brush tips call this thousands of times.
    thread_local std::vector<float> pickedRows;
    const size_t rowFloats = direct ? 0 : static_cast<size_t>(cols.wide) * 6;
    if (pickedRows.size() < 2 * rowFloats) pickedRows.resize(2 * rowFloats);
    int keptRow[2] = {-1, -1};
    const auto picked = [&](int row, int other) -> const float* {
      for (int i = 0; i < 2; ++i)
        if (keptRow[i] == row) return pickedRows.data() + i * rowFloats;
      const int i = keptRow[0] == other ? 1 : 0;
      PickRow(cols, src.ScanLine(row), pickedRows.data() + i * rowFloats);
      keptRow[i] = row;
      return pickedRows.data() + i * rowFloats;
    };
#endif
    for (int r = first; r < end; ++r) {
      const uint32_t y = static_cast<uint32_t>(r) * static_cast<uint32_t>(ystep);
      const int sy = static_cast<int>(y >> 16), syDown = sy == sh - 1 ? sy : sy + 1;
      const uint32_t fy = y & 0xFFFF;
      const uint8_t* up = src.ScanLine(sy);
      const uint8_t* down = src.ScanLine(syDown);
      // Together 65537: the lower row gets one unit more than the full weight.
      const uint32_t wUp = 65536 - fy, wDown = fy + 1;
      uint8_t* d = dst.ScanLine(r);
#if AM_BYTE_LANES_X86
      if (lanes16) {
        const int full = wUp == 65536 ? 1 : wDown == 65536 ? 2 : 0;
        if (blocks.loadBytes == 64)
          Row16Loads<64>(full, blocks, up, down, wUp, wDown, d, dw);
        else if (blocks.loadBytes == 128)
          Row16Loads<128>(full, blocks, up, down, wUp, wDown, d, dw);
        else
          Row16Loads<256>(full, blocks, up, down, wUp, wDown, d, dw);
        continue;
      }
      if (direct) {
        // A full row weight does not fit the word form.
        const int from = wUp < 65536 && wDown < 65536 ? cols.pairs : 0;
        if (from > 0) Row16Pairs(cols, up, down, wUp, wDown, d);
        Row16Direct(cols, from, up, down, wUp, wDown, d);
      } else if (cols.wide > 0) {
        const float* pUp = picked(sy, syDown);
        Row16Picked(cols, pUp, picked(syDown, sy), wUp, wDown, d);
      }
      const int done = cols.wide;
#else
      const int done = 0;
#endif
      Row16(columns.data(), done, dw, up, down, wUp, wDown, d);
    }
  });
}

void ResampleBilinear15(const TBitmap& src, TBitmap& dst) {
  if (src.PixelFormat() != pf24bit || dst.PixelFormat() != pf24bit)
    throw EInvalidGraphic("ResampleBilinear15: both pictures must be 24-bit");
  const int dw = dst.Width(), dh = dst.Height();
  if (dw == 0 || dh == 0) return;
  if (src.Empty()) throw EInvalidGraphic("ResampleBilinear15: the source picture is empty");
  if (src.Width() > MaxColumns15 || dw > MaxColumns15)
    throw ERangeError("ResampleBilinear15: " + SizeText(src.Width() > MaxColumns15 ? src : dst) +
                      " is wider than 21845 pixels");
  // The same bitmap on both sides would read rows already written.
  TBitmap copy;
  const TBitmap& s = &src == &dst ? (copy = src) : src;
  const int sw = s.Width(), sh = s.Height();
  // Truncating steps keep the last destination column and row left of and
  // above the last source ones, so sx + 1 and sy + 1 always exist.
  const int xstep = ((sw - 1) << 15) / dw;
  const int ystep = ((sh - 1) << 15) / dh;

  std::vector<Column16> columns(dw);
  for (int c = 0; c < dw; ++c) {
    const int x = c * xstep;
    const int sx = x >> 15;
    columns[c] = {sx * 3, (sw == 1 ? sx : sx + 1) * 3, static_cast<uint32_t>(x & 0x7FFF)};
  }
  ParallelRows(dh, BandRows(dw, 32), [&](int first, int end) {
    for (int r = first; r < end; ++r) {
      const int y = r * ystep;
      const int sy = y >> 15;
      const uint32_t fy = static_cast<uint32_t>(y & 0x7FFF);
      const uint8_t* up = s.ScanLine(sy);
      const uint8_t* down = s.ScanLine(sh == 1 ? sy : sy + 1);
      const uint32_t wUp = 32768 - fy, wDown = fy;
      uint8_t* d = dst.ScanLine(r);
      for (int c = 0; c < dw; ++c, d += 3) {
        const Column16& col = columns[c];
        const uint32_t wUR = (col.fx * wUp) >> 15, wUL = wUp - wUR;
        const uint32_t wDR = (col.fx * wDown) >> 15, wDL = wDown - wDR;
        const uint8_t* ul = up + col.left;
        const uint8_t* ur = up + col.right;
        const uint8_t* dl = down + col.left;
        const uint8_t* dr = down + col.right;
        for (int k = 2; k >= 0; --k)
          d[k] = static_cast<uint8_t>((ur[k] * wUR + ul[k] * wUL + dl[k] * wDL + dr[k] * wDR) >> 15);
      }
    }
  });
}

void CropBitmap(TBitmap& bmp, int x1, int y1, int x2, int y2) {
  const int64_t w = std::llabs(static_cast<int64_t>(x1) - x2), h = std::llabs(static_cast<int64_t>(y1) - y2);
  if (x1 < 0 || y1 < 0 || x1 + w > bmp.Width() || y1 + h > bmp.Height())
    throw ERangeError("CropBitmap: the rectangle of " + std::to_string(w) + " x " + std::to_string(h) + " at (" +
                      std::to_string(x1) + ", " + std::to_string(y1) + ") does not lie inside the " + SizeText(bmp) +
                      " picture");
  TBitmap part(static_cast<int>(w), static_cast<int>(h));
  const int bpp = bmp.BytesPerPixel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bmp.ScanLine(y1 + y) + static_cast<size_t>(x1) * bpp;
    uint8_t* d = part.ScanLine(y);
    for (int x = 0; x < w; ++x, s += bpp, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  }
  bmp = std::move(part);
}

void ExtractTile(const TBitmap& image, TBitmap& dest, int cellW, int cellH, int col, int row) {
  if (cellW < 0 || cellH < 0)
    throw ERangeError("ExtractTile: invalid cell size " + std::to_string(cellW) + " x " + std::to_string(cellH));
  const int64_t x0 = static_cast<int64_t>(col) * cellW, y0 = static_cast<int64_t>(row) * cellH;
  if (x0 + cellW > INT32_MAX || x0 < INT32_MIN || y0 + cellH > INT32_MAX || y0 < INT32_MIN)
    throw ERangeError("ExtractTile: cell (" + std::to_string(col) + ", " + std::to_string(row) + ") is out of range");
  // A one-to-one copy of the cell; what lies outside the strip or outside
  // dest is left out.
  const int64_t left = std::max<int64_t>({0, -x0}), top = std::max<int64_t>({0, -y0});
  const int64_t right = std::min<int64_t>({cellW, dest.Width(), image.Width() - x0});
  const int64_t bottom = std::min<int64_t>({cellH, dest.Height(), image.Height() - y0});
  const int sb = image.BytesPerPixel(), db = dest.BytesPerPixel();
  for (int64_t y = top; y < bottom; ++y) {
    const uint8_t* s = image.ScanLine(static_cast<int>(y0 + y)) + (x0 + left) * sb;
    uint8_t* d = dest.ScanLine(static_cast<int>(y)) + left * db;
    for (int64_t x = left; x < right; ++x, s += sb, d += db) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      if (db == 4) d[3] = 255;
    }
  }
}
