// The effect "Emergence 2".
#include "effects/painting/shaded_triangles.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/byte_sums.h"
#include "effects/painting/emergence_machine.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "platform/core/arith.h"
#include "platform/graphics/pixel_lanes.h"

namespace {

// to - from, exact for corners anywhere in 32 bits.
int64_t Distance(int from, int to) { return static_cast<int64_t>(to) - from; }

// Steps of column and colour per row along the edge from `from` to `to` over
// `rows` rows. Each quotient is worked out in extended precision and stored
// in single precision.
struct Edge {
  float x;
  float c[3];
  float dx;
  float dc[3];
  void Start(const ShadedVertex& from, const ShadedVertex& to, float rows) {
    x = static_cast<float>(from.X);
    c[0] = from.R, c[1] = from.G, c[2] = from.B;
    dx = static_cast<float>(static_cast<long double>(Distance(from.X, to.X)) / rows);
    dc[0] = static_cast<float>((static_cast<long double>(to.R) - from.R) / rows);
    dc[1] = static_cast<float>((static_cast<long double>(to.G) - from.G) / rows);
    dc[2] = static_cast<float>((static_cast<long double>(to.B) - from.B) / rows);
  }
  void Advance() {
    x += dx;
    for (int i = 0; i < 3; ++i) c[i] += dc[i];
  }
};

float NonZero(float v) { return v == 0.0f ? 0.001f : v; }

// A position as a 32-bit column, nearest with halves to even; false beyond.
bool NearestColumn(float v, int& column) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
#if defined(__SSE2__)
  // The floats inside that range round into 32 bits; the conversion rounds
  // as the program always does, to nearest with halves to even.
  column = _mm_cvtss_si32(_mm_set_ss(v));
#else
  const int64_t r = Round(v);
  if (r < INT32_MIN || r > INT32_MAX) return false;
  column = static_cast<int>(r);
#endif
  return true;
}

enum class RowResult { Done, Below, Failed };

// A running colour as its byte: Trunc, and a value outside 0..255 (or not
// a number) for anything that does not truncate into it.
inline int TruncChannel(float v) {
#if defined(__SSE2__)
  return _mm_cvttss_si32(_mm_set_ss(v));  // out of range gives INT_MIN
#else
  return v > -1.0f && v < 256.0f ? static_cast<int>(v) : -1;
#endif
}

// One row's span: its first column and pixel count, the running colour at
// its first pixel and the step per pixel (R, G, B), where its bytes go in
// the row buffer and whether a channel left the byte.
struct RowSpan {
  int y, start, count;
  float run[3], d[3];
  size_t at;
  unsigned bad;
};

// The span's last column and count from the right edge.
RowResult SetUpRowEnd(int width, const Edge& right, RowSpan& span) {
  int end;
  if (static_cast<long double>(right.x) - 1 > width - 1) {
    end = width - 1;
  } else {
    if (!NearestColumn(right.x, end)) return RowResult::Failed;
    end -= 1;
  }
  span.count = std::max(end - span.start + 1, 0);
  return RowResult::Done;
}

bool extendedRows = false;
bool narrowShading = false;

// Sets up row y between the two edges in extended precision, as the fill
// always has; Failed when a position leaves 32 bits. A row off the bitmap
// or an empty span gets count 0.
RowResult SetUpRowExtended(int width, int height, int y, const Edge& left, const Edge& right, RowSpan& span) {
  span.y = y;
  span.count = 0;
  if (y > height - 1) return RowResult::Below;
  if (y < 0) return RowResult::Done;
  float w = static_cast<float>(static_cast<long double>(right.x) - left.x + 1);
  if (w == 0.0f) w = 0.001f;
  for (int i = 0; i < 3; ++i) span.d[i] = static_cast<float>((static_cast<long double>(right.c[i]) - left.c[i]) / w);
  if (left.x < 0) {
    span.start = 0;
    for (int i = 0; i < 3; ++i)
      span.run[i] = static_cast<float>(left.c[i] + std::fabs(static_cast<long double>(left.x)) * span.d[i]);
  } else {
    if (!NearestColumn(left.x, span.start)) return RowResult::Failed;
    for (int i = 0; i < 3; ++i) span.run[i] = left.c[i];
  }
  return SetUpRowEnd(width, right, span);
}

// A float's exponent field: 255 for infinities and not-a-number.
inline int ExponentField(float v) { return static_cast<int>((std::bit_cast<uint32_t>(v) >> 23) & 0xFF); }

// Whether a - b has at most 50 significant bits: then it is exact in double
// precision, and its quotient by a float rounded to double and then to
// float is the correctly rounded one, as through extended precision (the
// quotient lies at least 2^-50 of itself from every halfway point between
// floats, further than either first rounding moves it).
inline bool ShortDifference(float a, float b) {
  const int ea = ExponentField(a), eb = ExponentField(b);
  if (ea == 255 || eb == 255) return false;
  return a == 0.0f || b == 0.0f || std::abs(ea - eb) <= 25;
}

// As SetUpRowExtended, in double precision where that gives the same
// floats, which is every row of the pictures' triangles; the rest go the
// extended way.
RowResult SetUpRow(int width, int height, int y, const Edge& left, const Edge& right, RowSpan& span) {
  if (extendedRows || !(left.x >= 0) || !ShortDifference(right.x, left.x) || !ShortDifference(right.c[0], left.c[0]) ||
      !ShortDifference(right.c[1], left.c[1]) || !ShortDifference(right.c[2], left.c[2]))
    return SetUpRowExtended(width, height, y, left, right, span);
  span.y = y;
  span.count = 0;
  if (y > height - 1) return RowResult::Below;
  if (y < 0) return RowResult::Done;
  // right.x - left.x is exact; the sum with 1 must be too (its error, by
  // the two-sum, zero) to round to the same float.
  const double across = static_cast<double>(right.x) - left.x, sum = across + 1;
  const double back = sum - across;
  if ((across - (sum - back)) + (1 - back) != 0) return SetUpRowExtended(width, height, y, left, right, span);
  float w = static_cast<float>(sum);
  if (w == 0.0f) w = 0.001f;
  for (int i = 0; i < 3; ++i) span.d[i] = static_cast<float>((static_cast<double>(right.c[i]) - left.c[i]) / w);
  if (!NearestColumn(left.x, span.start)) return RowResult::Failed;
  for (int i = 0; i < 3; ++i) span.run[i] = left.c[i];
  return SetUpRowEnd(width, right, span);
}

// A span set up and counted into the row buffer; false (and `failed` when a
// position left 32 bits) where the fill ends.
inline bool AddRow(RowResult r, RowSpan& span, std::vector<RowSpan>& spans, size_t& total, bool& failed) {
  if (r != RowResult::Done) {
    spans.pop_back();
    failed = r == RowResult::Failed;
    return false;
  }
  if (span.count > 0) {
    span.at = total;
    total += static_cast<size_t>(span.count) * 3;
  } else {
    spans.pop_back();
  }
  return true;
}

// Rows first .. last - 1 between the edges, stepping them; false when the
// fill ends there (failed or below).
bool SetUpRows(int width, int height, int first, int last, Edge& left, Edge& right, std::vector<RowSpan>& spans,
               size_t& total, bool& failed) {
  for (int64_t y = first; y < last; ++y) {
    // Set up in its place: a copy would read it back whole before its
    // separate stores have landed.
    RowSpan& span = spans.emplace_back();
    if (!AddRow(SetUpRow(width, height, static_cast<int>(y), left, right, span), span, spans, total, failed))
      return false;
    left.Advance();
    right.Advance();
  }
  return true;
}

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// The float lanes 8 h .. 8 h + 7 widened to double.
AM_AVX512 inline __m512d HalfToDouble(__m512 v, int h) {
  return _mm512_cvtps_pd(h == 0 ? _mm512_castps512_ps256(v)
                                : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1)));
}
AM_AVX512 inline __m512 JoinHalves(__m512d lo, __m512d hi) {
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(lo))),
                                             _mm256_castps_pd(_mm512_cvtpd_ps(hi)), 1));
}
AM_AVX512 inline __m512i ExponentFields(__m512 v) {
  return _mm512_and_si512(_mm512_srli_epi32(_mm512_castps_si512(v), 23), _mm512_set1_epi32(0xFF));
}
// ShortDifference, a lane each.
AM_AVX512 inline __mmask16 ShortDifferences(__m512 a, __m512 b) {
  const __m512i ea = ExponentFields(a), eb = ExponentFields(b), all = _mm512_set1_epi32(255);
  const __mmask16 zero = _mm512_cmpeq_ps_mask(a, _mm512_setzero_ps()) | _mm512_cmpeq_ps_mask(b, _mm512_setzero_ps());
  const __mmask16 near = _mm512_cmple_epi32_mask(_mm512_abs_epi32(_mm512_sub_epi32(ea, eb)), _mm512_set1_epi32(25));
  return _mm512_cmpneq_epi32_mask(ea, all) & _mm512_cmpneq_epi32_mask(eb, all) & (zero | near);
}

// As SetUpRows, sixteen rows a time: the edges step row by row as before,
// then each row's span is worked out in a lane, in double precision as
// SetUpRow. A lane whose row that cannot take goes the extended way.
AM_AVX512 bool SetUpRowsLanes(int width, int height, int first, int last, Edge& left, Edge& right,
                              std::vector<RowSpan>& spans, size_t& total, bool& failed) {
  int64_t y = first;
  for (; y < last && y < 0; ++y) left.Advance(), right.Advance();
  const int64_t end = std::min<int64_t>(last, height), top = y;
  // The edges first, all rows: the lanes then read stores long landed.
  thread_local std::vector<float> stepped;
  const size_t rowCount = static_cast<size_t>(std::max<int64_t>(end - y, 0)), stride = (rowCount + 15) & ~size_t{15};
  if (stepped.size() < 8 * stride) stepped.resize(8 * stride);
  float* const lxs = stepped.data();
  float* const rxs = lxs + stride;
  float* const lcs = rxs + stride;  // three rows of `stride`
  float* const rcs = lcs + 3 * stride;
  {
    Edge el = left, er = right;
    for (size_t k = 0; k < rowCount; ++k) {
      lxs[k] = el.x, rxs[k] = er.x;
      for (size_t c = 0; c < 3; ++c) lcs[c * stride + k] = el.c[c], rcs[c * stride + k] = er.c[c];
      el.Advance();
      er.Advance();
    }
    left = el, right = er;
  }
  alignas(64) float d[3][16];
  alignas(64) int start[16], count[16];
  const __m512 zero = _mm512_setzero_ps();
  for (; y < end; y += 16) {
    const int n = static_cast<int>(std::min<int64_t>(16, end - y));
    const size_t at = static_cast<size_t>(y - top);
    const float *lx = lxs + at, *rx = rxs + at, *lc[3], *rc[3];
    for (size_t c = 0; c < 3; ++c) lc[c] = lcs + c * stride + at, rc[c] = rcs + c * stride + at;
    const __mmask16 rows = static_cast<__mmask16>((1u << n) - 1);
    const __m512 l = _mm512_maskz_loadu_ps(rows, lx), r = _mm512_maskz_loadu_ps(rows, rx);
    __m512 lcv[3], rcv[3];
    for (int c = 0; c < 3; ++c)
      lcv[c] = _mm512_maskz_loadu_ps(rows, lc[c]), rcv[c] = _mm512_maskz_loadu_ps(rows, rc[c]);
    // Left ends on the columns, right ends whose less one is exact.
    __mmask16 ok = rows & _mm512_cmp_ps_mask(l, zero, _CMP_GE_OQ) &
                   _mm512_cmp_ps_mask(l, _mm512_set1_ps(2147483648.0f), _CMP_LT_OQ) &
                   _mm512_cmp_ps_mask(r, _mm512_set1_ps(-2147483648.0f), _CMP_GT_OQ) &
                   (_mm512_cmpeq_ps_mask(r, zero) | _mm512_cmpge_epi32_mask(ExponentFields(r), _mm512_set1_epi32(98))) &
                   ShortDifferences(r, l);
    for (int c = 0; c < 3; ++c) ok &= ShortDifferences(rcv[c], lcv[c]);
    __m512d wide[2], across[2];
    __mmask16 clip = 0;
    for (int h = 0; h < 2; ++h) {
      const __m512d rd = HalfToDouble(r, h);
      across[h] = _mm512_sub_pd(rd, HalfToDouble(l, h));
      const __m512d one = _mm512_set1_pd(1.0), sum = _mm512_add_pd(across[h], one),
                    back = _mm512_sub_pd(sum, across[h]);
      const __m512d err = _mm512_add_pd(_mm512_sub_pd(across[h], _mm512_sub_pd(sum, back)), _mm512_sub_pd(one, back));
      ok &=
          static_cast<__mmask16>(~(static_cast<unsigned>(_mm512_cmpneq_pd_mask(err, _mm512_setzero_pd())) << (8 * h)));
      wide[h] = sum;
      clip |= static_cast<__mmask16>(
          static_cast<unsigned>(_mm512_cmp_pd_mask(_mm512_sub_pd(rd, one), _mm512_set1_pd(width - 1.0), _CMP_GT_OQ))
          << (8 * h));
    }
    __m512 w = JoinHalves(wide[0], wide[1]);
    w = _mm512_mask_mov_ps(w, _mm512_cmpeq_ps_mask(w, zero), _mm512_set1_ps(0.001f));
    const __m512d w0 = HalfToDouble(w, 0), w1 = HalfToDouble(w, 1);
    for (int c = 0; c < 3; ++c) {
      const __m512d q0 = _mm512_div_pd(_mm512_sub_pd(HalfToDouble(rcv[c], 0), HalfToDouble(lcv[c], 0)), w0);
      const __m512d q1 = _mm512_div_pd(_mm512_sub_pd(HalfToDouble(rcv[c], 1), HalfToDouble(lcv[c], 1)), w1);
      _mm512_store_ps(d[c], JoinHalves(q0, q1));
    }
    const __m512i s = _mm512_cvtps_epi32(l);
    const __m512i e = _mm512_mask_mov_epi32(_mm512_sub_epi32(_mm512_cvtps_epi32(r), _mm512_set1_epi32(1)), clip,
                                            _mm512_set1_epi32(width - 1));
    _mm512_store_si512(start, s);
    _mm512_store_si512(count, _mm512_max_epi32(_mm512_add_epi32(_mm512_sub_epi32(e, s), _mm512_set1_epi32(1)),
                                               _mm512_setzero_si512()));
    for (int k = 0; k < n; ++k) {
      RowSpan& span = spans.emplace_back();
      RowResult result = RowResult::Done;
      if (ok >> k & 1) {
        span.y = static_cast<int>(y) + k;
        span.start = start[k];
        span.count = count[k];
        for (int c = 0; c < 3; ++c) span.run[c] = lc[c][k], span.d[c] = d[c][k];
      } else {
        Edge el, er;
        el.x = lx[k], er.x = rx[k];
        for (int c = 0; c < 3; ++c) el.c[c] = lc[c][k], er.c[c] = rc[c][k];
        result = SetUpRowExtended(width, height, static_cast<int>(y) + k, el, er, span);
      }
      if (!AddRow(result, span, spans, total, failed)) return false;
    }
  }
  return end == last;
}
#pragma GCC diagnostic pop
#endif

// Pixels of one span from `from` to `to`, blue, green, red each, the
// running colour growing by one single-precision addition per pixel and
// channel; a value out of range shows as bits above the byte in `bad`.
struct Runner {
  float r, g, b, dr, dg, db;
  explicit Runner(const RowSpan& s) : r(s.run[0]), g(s.run[1]), b(s.run[2]), dr(s.d[0]), dg(s.d[1]), db(s.d[2]) {}
  void Pixel(uint8_t* o, unsigned& bad) {
    const int tb = TruncChannel(b), tg = TruncChannel(g), tr = TruncChannel(r);
    bad |= static_cast<unsigned>(tb) | static_cast<unsigned>(tg) | static_cast<unsigned>(tr);
    o[0] = static_cast<uint8_t>(tb);
    o[1] = static_cast<uint8_t>(tg);
    o[2] = static_cast<uint8_t>(tr);
    r += dr;
    g += dg;
    b += db;
  }
};

// Two rows at a time: each pixel waits for its neighbour's additions, so
// two independent rows keep the processor busy.
void ShadeSpans(RowSpan* spans, size_t n, uint8_t* bytes) {
  size_t i = 0;
  for (; i + 1 < n; i += 2) {
    RowSpan &a = spans[i], &b = spans[i + 1];
    Runner ra(a), rb(b);
    uint8_t *oa = bytes + a.at, *ob = bytes + b.at;
    unsigned badA = 0, badB = 0;
    const int common = std::min(a.count, b.count);
    int k = 0;
    for (; k < common; ++k, oa += 3, ob += 3) {
      ra.Pixel(oa, badA);
      rb.Pixel(ob, badB);
    }
    for (int ka = k; ka < a.count; ++ka, oa += 3) ra.Pixel(oa, badA);
    for (int kb = k; kb < b.count; ++kb, ob += 3) rb.Pixel(ob, badB);
    a.bad = badA;
    b.bad = badB;
  }
  for (; i < n; ++i) {
    Runner r(spans[i]);
    unsigned bad = 0;
    uint8_t* o = bytes + spans[i].at;
    for (int k = 0; k < spans[i].count; ++k, o += 3) r.Pixel(o, bad);
    spans[i].bad = bad;
  }
}

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Sixteen 32-bit values of sixteen registers, rows to columns: v[j]'s
// lane l goes to v[l]'s lane j.
AM_AVX512 inline void Transpose16(__m512i (&v)[16]) {
  __m512i t[16];
  for (int i = 0; i < 16; i += 2) {
    t[i] = _mm512_unpacklo_epi32(v[i], v[i + 1]);
    t[i + 1] = _mm512_unpackhi_epi32(v[i], v[i + 1]);
  }
  // In each 128-bit quarter q, u[4 g + m] holds lane 4 q + m of v[4 g .. 4 g + 3].
  __m512i u[16];
  for (int g = 0; g < 16; g += 4) {
    u[g] = _mm512_unpacklo_epi64(t[g], t[g + 2]);
    u[g + 1] = _mm512_unpackhi_epi64(t[g], t[g + 2]);
    u[g + 2] = _mm512_unpacklo_epi64(t[g + 1], t[g + 3]);
    u[g + 3] = _mm512_unpackhi_epi64(t[g + 1], t[g + 3]);
  }
  for (int m = 0; m < 4; ++m) {
    const __m512i x = _mm512_shuffle_i32x4(u[m], u[4 + m], 0x44), y = _mm512_shuffle_i32x4(u[m], u[4 + m], 0xEE);
    const __m512i z = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0x44),
                  w = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0xEE);
    v[m] = _mm512_shuffle_i32x4(x, z, 0x88);
    v[4 + m] = _mm512_shuffle_i32x4(x, z, 0xDD);
    v[8 + m] = _mm512_shuffle_i32x4(y, w, 0x88);
    v[12 + m] = _mm512_shuffle_i32x4(y, w, 0xDD);
  }
}

// Sixteen spans at a time, one a lane: each lane runs its own colour with
// the same single-precision additions in the same order as Runner, so
// rows of triangles shade side by side. Sixteen steps of the sixteen lanes
// are turned round in registers into sixteen pixels of each span.
AM_AVX512 void ShadeSpansWide(RowSpan* spans, size_t n, uint8_t* bytes) {
  const __m512i byteMask = _mm512_set1_epi32(0xFF);
  for (size_t first = 0; first < n; first += 16) {
    const int lanes = static_cast<int>(std::min<size_t>(16, n - first));
    alignas(64) float run[3][16] = {}, step[3][16] = {};
    alignas(64) int count[16] = {};
    int most = 0;
    for (int l = 0; l < lanes; ++l) {
      const RowSpan& sp = spans[first + l];
      for (int c = 0; c < 3; ++c) run[c][l] = sp.run[c], step[c][l] = sp.d[c];
      count[l] = sp.count;
      most = std::max(most, sp.count);
    }
    __m512 r = _mm512_load_ps(run[0]), g = _mm512_load_ps(run[1]), b = _mm512_load_ps(run[2]);
    const __m512 dr = _mm512_load_ps(step[0]), dg = _mm512_load_ps(step[1]), db = _mm512_load_ps(step[2]);
    const __m512i counts = _mm512_load_si512(count);
    __m512i bad = _mm512_setzero_si512();
    for (int k0 = 0; k0 < most; k0 += 16) {
      // The last block stops at the longest span.
      __m512i pixels[16] = {};
      const int steps = std::min(16, most - k0);
#pragma GCC unroll 16
      for (int j = 0; j < 16; ++j) {
        if (j == steps) break;
        const __mmask16 live = _mm512_cmpgt_epi32_mask(counts, _mm512_set1_epi32(k0 + j));
        const __m512i tb = _mm512_cvttps_epi32(b), tg = _mm512_cvttps_epi32(g), tr = _mm512_cvttps_epi32(r);
        bad = _mm512_mask_or_epi32(bad, live, bad, _mm512_or_si512(tb, _mm512_or_si512(tg, tr)));
        pixels[j] = _mm512_or_si512(_mm512_and_si512(tb, byteMask),
                                    _mm512_or_si512(_mm512_slli_epi32(_mm512_and_si512(tg, byteMask), 8),
                                                    _mm512_slli_epi32(_mm512_and_si512(tr, byteMask), 16)));
        r = _mm512_add_ps(r, dr);
        g = _mm512_add_ps(g, dg);
        b = _mm512_add_ps(b, db);
      }
      Transpose16(pixels);
#pragma GCC unroll 16
      for (int l = 0; l < 16; ++l)
        if (l < lanes && count[l] > k0)
          StorePixels24(bytes + spans[first + l].at + 3 * static_cast<size_t>(k0), pixels[l],
                        std::min(16, count[l] - k0));
    }
    alignas(64) unsigned bads[16];
    _mm512_store_si512(bads, bad);
    for (int l = 0; l < lanes; ++l) spans[first + l].bad = bads[l];
  }
}
#pragma GCC diagnostic pop
#endif

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// As SpanGain, 64 bytes at a time; the bytes past the end are masked off
// and never read.
AM_AVX512 int64_t SpanGainLanes(const uint8_t* s, const uint8_t* shaded, const uint8_t* d, int n) {
  __m512i toShaded = _mm512_setzero_si512(), toDrawing = _mm512_setzero_si512();
  for (int at = 0; at < n; at += 64) {
    const __mmask64 m = n - at >= 64 ? ~__mmask64{0} : ~__mmask64{0} >> (64 - (n - at));
    const __m512i sv = _mm512_maskz_loadu_epi8(m, s + at);
    toShaded = _mm512_add_epi64(toShaded, _mm512_sad_epu8(sv, _mm512_maskz_loadu_epi8(m, shaded + at)));
    toDrawing = _mm512_add_epi64(toDrawing, _mm512_sad_epu8(sv, _mm512_maskz_loadu_epi8(m, d + at)));
  }
  return _mm512_reduce_add_epi64(toShaded) - _mm512_reduce_add_epi64(toDrawing);
}
#pragma GCC diagnostic pop
#endif

// The error of n bytes of the source against the shaded bytes less that
// against the drawing.
int64_t SpanGain(const uint8_t* s, const uint8_t* shaded, const uint8_t* d, int n) {
#if AM_PIXEL_LANES
  if (!narrowShading && PixelLanesAvailable()) return SpanGainLanes(s, shaded, d, n);
#endif
  return static_cast<int64_t>(byte_sums::AbsDiff(s, shaded, n)) - byte_sums::AbsDiff(s, d, n);
}

void Shade(RowSpan* spans, size_t n, uint8_t* bytes) {
#if AM_PIXEL_LANES
  if (!narrowShading && PixelLanesAvailable()) return ShadeSpansWide(spans, n, bytes);
#endif
  ShadeSpans(spans, n, bytes);
}

// Where a span with a channel out of range failed: whole pixels and the
// channels written of the next one.
void FailurePoint(const RowSpan& s, int& pixels, int& channels) {
  float r = s.run[0], g = s.run[1], b = s.run[2];
  for (int i = 0; i < s.count; ++i) {
    const int t[3] = {TruncChannel(b), TruncChannel(g), TruncChannel(r)};
    for (int k = 0; k < 3; ++k)
      if (static_cast<unsigned>(t[k]) > 255) {
        pixels = i;
        channels = k;
        return;
      }
    r += s.d[0];
    g += s.d[1];
    b += s.d[2];
  }
  pixels = s.count;
  channels = 0;
}

// Whether no pixel of the spans can leave the byte: a span's running
// colour moves one way, from its first value to its last, and each of its
// additions is off by at most 2^-16 while it stays below 512, so the exact
// ends with that margin (four times over) inside -1 .. 256 keep every
// truncation in 0..255. Not a number fails.
bool SpansStayInBytes(const std::vector<RowSpan>& spans) {
  for (const RowSpan& span : spans) {
    const double margin = span.count * 0x1p-14;
    for (int c = 0; c < 3; ++c) {
      const double first = span.run[c], last = first + (span.count - 1) * static_cast<double>(span.d[c]);
      if (!(std::min(first, last) - margin > -1 && std::max(first, last) + margin < 256)) return false;
    }
  }
  return true;
}

// A drawing to shade straight into, its rows `stride` bytes apart, for a
// triangle none of whose pixels can fail; the rest go through the sink.
struct DirectRows {
  uint8_t* top;
  size_t stride;
};

// The scanline fill over a width x height target; false when it failed.
// Rows are set up first (the edges step from row to row), their pixels
// worked out, then handed to the sink from the top down: (y, first column,
// whole pixels, bytes, channels of one more pixel), the last only when the
// fill fails inside a pixel after writing blue (and green). The bytes stay
// in the thread's buffer until its next triangle.
template <class Sink>
bool ShadeTriangle(int width, int height, ShadedTriangle tri, Sink& sink, const DirectRows* direct = nullptr) {
  ShadedVertex* v = tri.V;
  int k = 0;
  if (v[1].Y > v[0].Y) k = 1;
  if (v[k].Y < v[2].Y) k = 2;
  if (k != 2) std::swap(v[k], v[2]);
  if (!(v[1].Y > v[0].Y)) std::swap(v[0], v[1]);
  const ShadedVertex &a = v[0], &b = v[1], &c = v[2];

  const float hAC = NonZero(static_cast<float>(Distance(a.Y, c.Y)));
  const float hAB = NonZero(static_cast<float>(Distance(a.Y, b.Y)));
  const float xm = static_cast<float>(static_cast<long double>(Distance(a.X, c.X)) * hAB / hAC + a.X);
  const bool middleRight = static_cast<long double>(b.X) > xm;

  Edge left, right;
  if (middleRight) {
    left.Start(a, c, hAC);
    right.Start(a, b, hAB);
  } else {
    left.Start(a, b, hAB);
    right.Start(a, c, hAC);
  }

  thread_local std::vector<RowSpan> spans;
  spans.clear();
  size_t total = 0;
  bool setUpFailed = false;
  // Rows first .. last - 1; false when the fill ends there (failed or below).
  auto rows = [&](int first, int last) {
#if AM_PIXEL_LANES
    if (!narrowShading && !extendedRows && PixelLanesAvailable())
      return SetUpRowsLanes(width, height, first, last, left, right, spans, total, setUpFailed);
#endif
    return SetUpRows(width, height, first, last, left, right, spans, total, setUpFailed);
  };
  if (rows(a.Y, b.Y)) {
    (middleRight ? right : left).Start(b, c, NonZero(static_cast<float>(Distance(b.Y, c.Y))));
    rows(b.Y, c.Y);
  }

  if (direct != nullptr && SpansStayInBytes(spans)) {
    for (RowSpan& span : spans)
      span.at = static_cast<size_t>(span.y) * direct->stride + static_cast<size_t>(span.start) * 3;
    Shade(spans.data(), spans.size(), direct->top);
    return !setUpFailed;
  }
  thread_local std::vector<uint8_t> bytes;
  if (bytes.size() < total) bytes.resize(total);
  Shade(spans.data(), spans.size(), bytes.data());
  for (const RowSpan& span : spans) {
    if (span.bad > 255) {
      int pixels, channels;
      FailurePoint(span, pixels, channels);
      sink(span.y, span.start, pixels, bytes.data() + span.at, channels);
      return false;
    }
    sink(span.y, span.start, span.count, bytes.data() + span.at, 0);
  }
  return !setUpFailed;
}

// Triangles placed directly on the drawing, or judged in the patch: the
// patch is the drawing's neighbourhood with the triangle filled in, and
// outside the triangle it equals the drawing, so only the triangle's own
// pixels can change the error. Those are filled in the patch's coordinates
// (the fill's arithmetic depends on where the corners lie), their gain
// summed over the neighbourhood and, when the trial is kept, written onto
// the drawing.
class TrianglePlacer {
 public:
  TrianglePlacer(RenderContext& ctx, TBitmap& src, TBitmap& dst)
      : ctx_(ctx), src_(src), dst_(dst), w_(dst.Width()), h_(dst.Height()) {}

  void Bind() {
    srcRows_ = std::make_unique<EmergenceRows>(src_);
    dstRows_ = std::make_unique<EmergenceRows>(dst_);
  }
  void ResetPatch() {}

  EmergencePlacement Place(int x, int y, int q, int half) {
    const int o = q / 16;
    const int x1 = ClampTo(o + Random(q - o) + x - half, w_ - 1);
    const int x2 = ClampTo(o + Random(q - o) + x - half, w_ - 1);
    const int y1 = ClampTo(o + Random(q - o) + y - half, h_ - 1);
    const int y2 = ClampTo(o + Random(q - o) + y - half, h_ - 1);
    ShadedTriangle tri{{Corner(x, y), Corner(x1, y1), Corner(x2, y2)}};

    if (q > 500) {
      FillShadedTriangle(ctx_, dst_, tri);
      return EmergencePlacement::Drawn;
    }

    const int n = std::max(0, x - half), m = std::max(0, y - half);
    const int right = std::min(w_, x + half), bottom = std::min(h_, y + half);
    const int64_t allowance = static_cast<int64_t>(Slider(ctx_, EmergenceSlot::Abstraction) / 8) * q;
    for (ShadedVertex& corner : tri.V) corner.X -= n, corner.Y -= m;

    spans_.clear();
    int64_t gain = 0;  // new - old over the neighbourhood
    auto judge = [&](int py, int px, int pixels, const uint8_t* bgr, int partial) {
      const int dy = m + py, dx = n + px;
      if (dy >= h_) return;  // clipped when the patch goes back
      const int length = std::min(pixels * 3 + partial, (w_ - dx) * 3);
      if (length <= 0) return;
      uint8_t* d = (*dstRows_)[dy] + dx * 3;
      if (dy < bottom) {
        const int inside = std::min(length, (right - dx) * 3);
        if (inside > 0) {
          const uint8_t* s = (*srcRows_)[dy] + dx * 3;
          gain += SpanGain(s, bgr, d, inside);
        }
      }
      spans_.push_back({d, bgr, length});
    };
    if (!ShadeTriangle(q, q, tri, judge)) ctx_.ShowMessage(TriangleShadingErrorNotice);
    if (gain >= -allowance) return EmergencePlacement::Rejected;
    for (const Span& span : spans_) std::copy_n(span.from, span.length, span.at);
    return EmergencePlacement::Kept;
  }

 private:
  ShadedVertex Corner(int x, int y) const {
    const uint8_t* s = (*srcRows_)[y] + x * 3;
    return ShadedVertex{x, y, static_cast<float>(s[2]), static_cast<float>(s[1]), static_cast<float>(s[0])};
  }

  // A run of bytes the trial shaded, at its place on the drawing; the
  // shading's own buffer holds them until the next triangle.
  struct Span {
    uint8_t* at;
    const uint8_t* from;
    int length;
  };

  RenderContext& ctx_;
  TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_;
  std::unique_ptr<EmergenceRows> srcRows_, dstRows_;
  std::vector<Span> spans_;
};

}  // namespace

void ShadedTrianglesNarrowLanes(bool narrow) { narrowShading = narrow; }

void ShadedTrianglesExtendedRows(bool extended) { extendedRows = extended; }

void FillShadedTriangle(RenderContext& ctx, TBitmap& bmp, ShadedTriangle tri) {
  RequireWorkBitmap(bmp, "FillShadedTriangle");
  auto put = [&bmp](int y, int x, int pixels, const uint8_t* bgr, int partial) {
    std::copy_n(bgr, pixels * 3 + partial, bmp.ScanLine(y) + x * 3);
  };
  // Straight into the rows where no pixel can fail, unless the plain form
  // is asked for.
  const bool straight = !extendedRows && bmp.Width() > 0 && bmp.Height() > 0;
  const DirectRows rows{straight ? bmp.ScanLine(0) : nullptr, bmp.RowBytes()};
  if (!ShadeTriangle(bmp.Width(), bmp.Height(), tri, put, straight ? &rows : nullptr))
    ctx.ShowMessage(TriangleShadingErrorNotice);
}

void CoverLastRowAndColumn(TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (h >= 2) std::copy_n(bmp.ScanLine(h - 2), 3 * w, bmp.ScanLine(h - 1));
  if (w >= 2)
    for (int y = 0; y < h; ++y) std::copy_n(bmp.ScanLine(y) + 3 * (w - 2), 3, bmp.ScanLine(y) + 3 * (w - 1));
}

void RenderShadedTriangles(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireEmergencePair(src, dst, "RenderShadedTriangles");
  TrianglePlacer placer(ctx, src, dst);
  RunEmergence(ctx, src, dst, EmergenceRun{"RenderShadedTriangles", Emergence2Effect.Number, 5000, true}, placer);
  // The fill leaves out a triangle's bottom row and each span's last
  // column, and the corners lie inside the picture: nothing ever reaches
  // the last row and column, which would stay black.
  CoverLastRowAndColumn(dst);
}

extern const EffectDescriptor Emergence2Effect = {
    .Number = 25,
    .ListText = "Emergence 2",
    .ListEntry = {.Entry = 206, .How = ListEntryText::Append, .Text = " 2"},
    .Defaults = {130, 100, 10, 15, 180},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfIterations, caption::LevelOfContrast,
                 caption::MinimumRadius, caption::MaximumRadius},
    .MaxSlot = 1,
    // The drawing starts as a copy of the source (the renderer blackens it).
    .FullSize = FinishedFromWorkingCopy<RenderShadedTriangles, FullSizeCanvas::SourceCopy>,
    .Preview = FinishedFromCopies<RenderShadedTriangles>,
    .PreviewExtras = {.WhitePen = true},
    .Brush = FinishedFromCopies<RenderShadedTriangles>,
};
