#include "effects/painting/painting10_lanes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "effects/painting/painting10.h"
#include "imaging/word_lanes.h"

namespace painting10_lanes {
namespace {

// floor(d * num / den) for every d up to maxD as (d * m) shr (16 + shift),
// m within 16 bits: the weakenings' divisions on 16-bit lanes.
struct Reciprocal {
  uint32_t m;
  int shift;
};
constexpr Reciprocal FindReciprocal(int num, int den, int maxD) {
  for (int shift = 0; shift < 16; ++shift) {
    const uint64_t m = ((static_cast<uint64_t>(num) << (16 + shift)) + den - 1) / den;
    if (m > 0xFFFF) break;
    bool exact = true;
    for (int d = 0; d <= maxD && exact; ++d) exact = (d * m) >> (16 + shift) == static_cast<uint64_t>(d * num / den);
    if (exact) return {static_cast<uint32_t>(m), shift};
  }
  return {0, -1};
}
constexpr int kMaxDiff = 3 * 255 + 1;
constexpr Reciprocal kBy22 = FindReciprocal(10, 22, kMaxDiff), kBy18 = FindReciprocal(10, 18, kMaxDiff),
                     kBy12 = FindReciprocal(10, 12, kMaxDiff);
static_assert(kBy22.shift >= 0 && kBy18.shift >= 0 && kBy12.shift >= 0);

constexpr int kNoEdge = INT32_MIN;

// One stamp row: its kernel fields (each `stride` long), the lanes to lay,
// the source's planes and the box copy's canvas planes from the row's first
// lane, and the first lane's column in the box where the stamp reaches past
// a side of the picture (lanes outside the box then do nothing), else
// kNoEdge.
struct Row {
  const uint16_t* kernel;
  int stride, lanes;
  const uint8_t* src[3];
  uint16_t* dst[3];
  int edgeColumn, boxW;
};
template <bool (*LayOne)(const Row&, const Stroke&, int64_t&)>
inline void LayRows(const Stamp& stamp, const Stroke& stroke, int64_t over) {
  for (int oy = stamp.oy0; oy <= stamp.oy1; ++oy) {
    const StampRow& r = stamp.rows[oy];
    if (r.lanes == 0) continue;
    const int column = stamp.centre + r.dx;  // of the row's first lane in the box
    if (column >= stamp.boxW || column + r.lanes <= 0) continue;
    const ptrdiff_t from = (oy - stamp.oy0) * stamp.srcStride + stamp.left + column,
                    to = (oy - stamp.oy0) * stamp.dstStride + column;
    const Row row{stamp.kernel + r.first,
                  r.stride,
                  r.lanes,
                  {stamp.src[0] + from, stamp.src[1] + from, stamp.src[2] + from},
                  {stamp.dst[0] + to, stamp.dst[1] + to, stamp.dst[2] + to},
                  stamp.edge ? column : kNoEdge,
                  stamp.boxW};
    int64_t counted = over;
    LayOne(row, stroke, counted);
  }
}
// CountNarrow and CountWide with a row's count.
template <int (*CountOne)(const Row&, int, int)>
inline int CountRows(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over) {
  for (int oy = stamp.oy0; oy <= stamp.oy1; ++oy) {
    const StampRow& r = stamp.rows[oy];
    const int i = oy - stamp.oy0, column = stamp.centre + r.dx;
    if (r.lanes == 0 || column > hi[i] || column + r.lanes <= lo[i]) continue;
    const ptrdiff_t from = i * stamp.srcStride + stamp.left + column;
    const Row row{stamp.kernel + r.first,
                  r.stride,
                  r.lanes,
                  {stamp.src[0] + from, stamp.src[1] + from, stamp.src[2] + from},
                  {},
                  column,
                  stamp.boxW};
    const int count = CountOne(row, lo[i], hi[i]);
    if (over + count > budget) return oy;
    over += count;
  }
  return stamp.oy1 + 1;
}

bool forceNarrow = false;

}  // namespace

#if AM_WORD_LANES_X86

// The wide lanes' operations exist only inside functions built for AVX2;
// LayWide takes them all in, so no vector crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Lays the row's lanes; false when a pixel passed the stroke's budget (the
// pixels before it are laid, it and those after it not).
template <class O>
inline bool Lay(const Row& row, const Stroke& stroke, int64_t& over) {
  using V = typename O::V;
  const V one = O::Set(1), four = O::Set(4), limit = O::Set(499), full = O::Set(256), low = O::Set(255);
  const V minus = O::Set(-1), smallDiff = O::Set(stroke.s3 + 1), width = O::Set(row.boxW), index = O::Index();
  const V by22 = O::Set(static_cast<int>(kBy22.m)), by18 = O::Set(static_cast<int>(kBy18.m)),
          by12 = O::Set(static_cast<int>(kBy12.m));
  for (int o = 0; o < row.lanes; o += O::N) {
    const uint16_t* k = row.kernel + o;
    const V valid = O::Load(k + kValid * row.stride), shade = O::Load(k + kShade * row.stride);
    const V c0 = O::Load(k + kColour * row.stride), c1 = O::Load(k + (kColour + 1) * row.stride),
            c2 = O::Load(k + (kColour + 2) * row.stride);
    const V s0 = O::Load(row.src[0] + o), s1 = O::Load(row.src[1] + o), s2 = O::Load(row.src[2] + o);
    const V diff = O::Add(O::Add(O::Sub(O::Max(s0, c0), O::Min(s0, c0)), O::Sub(O::Max(s1, c1), O::Min(s1, c1))),
                          O::Add(O::Sub(O::Max(s2, c2), O::Min(s2, c2)), one));
    V weak;
    if (stroke.weakening == Weakening::Gentle) {
      weak = O::Shift(O::MulHigh(diff, by22), kBy22.shift);
    } else if (stroke.weakening == Weakening::Small) {
      weak = O::Shift(O::MulHigh(diff, by18), kBy18.shift);
    } else {
      const V small = O::Greater(smallDiff, diff);
      weak = O::Or(O::And(small, O::Shift(O::MulHigh(diff, by18), kBy18.shift)),
                   O::AndNot(small, O::Shift(O::MulHigh(diff, by12), kBy12.shift)));
    }
    V a = O::Sub(O::Load(k + kAlpha * row.stride), weak);
    V keep = O::Greater(a, four);
    V inside = minus;
    if (row.edgeColumn != kNoEdge) {
      const V column = O::Add(O::Set(row.edgeColumn + o), index);
      inside = O::And(O::Greater(column, minus), O::Greater(width, column));
      keep = O::And(keep, inside);
    }
    bool stop = false;
    if (stroke.budgeted) {
      const unsigned bits = O::Bits(O::And(O::And(O::Greater(diff, limit), valid), inside));
      if (bits != 0) {
        const int count = std::popcount(bits) / 2;
        if (over + count > stroke.budget) {
          // The lane whose count passes the budget and those after it stay as they are.
          int allowed = static_cast<int>(stroke.budget - over), lane = 0;
          for (;; ++lane)
            if ((bits >> (2 * lane)) & 1) {
              if (allowed == 0) break;
              --allowed;
            }
          keep = O::And(keep, O::Greater(O::Set(lane), index));
          stop = true;
        }
        over += count;
      }
    }
    a = O::And(a, keep);
    // (d (256 - a) + (shade a c) shr 8) shr 8 in 16 bits: the product
    // shade a c in a high and a low half, the carry of the low bytes apart.
    const V rest = O::Sub(full, a), sa = O::MulLow(shade, a);
    const V colour[3] = {c0, c1, c2};
    for (int c = 0; c < 3; ++c) {
      const V x = O::MulLow(O::Load(row.dst[c] + o), rest);
      const V lo = O::MulLow(sa, colour[c]), hi = O::MulHigh(sa, colour[c]);
      const V carry = O::Shift8(O::Add(O::And(x, low), O::Shift8(lo)));
      O::Store(row.dst[c] + o, O::Add(O::Add(O::Shift8(x), hi), carry));
    }
    if (stop) return false;
  }
  return true;
}

// The row's pixels that count against a budget (as Lay counts them) among
// the lanes whose column in the box lies in lo .. hi; row.edgeColumn holds
// the first lane's column.
template <class O>
inline int Count(const Row& row, int lo, int hi) {
  using V = typename O::V;
  const V one = O::Set(1), limit = O::Set(499), index = O::Index();
  const V below = O::Set(lo - 1), above = O::Set(hi + 1);
  int count = 0;
  // Only the lane groups that reach lo .. hi.
  const int first = std::max(lo - row.edgeColumn, 0) / O::N * O::N, end = std::min(hi - row.edgeColumn + 1, row.lanes);
  for (int o = first; o < end; o += O::N) {
    const uint16_t* k = row.kernel + o;
    const V c0 = O::Load(k + kColour * row.stride), c1 = O::Load(k + (kColour + 1) * row.stride),
            c2 = O::Load(k + (kColour + 2) * row.stride);
    const V s0 = O::Load(row.src[0] + o), s1 = O::Load(row.src[1] + o), s2 = O::Load(row.src[2] + o);
    const V diff = O::Add(O::Add(O::Sub(O::Max(s0, c0), O::Min(s0, c0)), O::Sub(O::Max(s1, c1), O::Min(s1, c1))),
                          O::Add(O::Sub(O::Max(s2, c2), O::Min(s2, c2)), one));
    const V column = O::Add(O::Set(row.edgeColumn + o), index);
    const V within = O::And(O::Greater(column, below), O::Greater(above, column));
    const V counted = O::And(O::And(O::Greater(diff, limit), O::Load(k + kValid * row.stride)), within);
    count += std::popcount(O::Bits(counted)) / 2;
  }
  return count;
}

void LayNarrow(const Stamp& stamp, const Stroke& stroke, int64_t over) { LayRows<Lay<Sse2Words>>(stamp, stroke, over); }
AM_AVX2 __attribute__((flatten)) void LayWide(const Stamp& stamp, const Stroke& stroke, int64_t over) {
  LayRows<Lay<Avx2Words>>(stamp, stroke, over);
}
int CountNarrow(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over) {
  return CountRows<Count<Sse2Words>>(stamp, lo, hi, budget, over);
}
AM_AVX2 __attribute__((flatten)) int CountWide(const Stamp& stamp, const int* lo, const int* hi, int64_t budget,
                                               int64_t& over) {
  return CountRows<Count<Avx2Words>>(stamp, lo, hi, budget, over);
}
#pragma GCC diagnostic pop

bool WideAvailable() { return !forceNarrow && WideBytesAvailable(); }

#else

// Lane by lane where there are no vector instructions to use.
bool LayRow(const Row& row, const Stroke& stroke, int64_t& over) {
  const uint16_t* k = row.kernel;
  for (int o = 0; o < row.lanes; ++o) {
    if (row.edgeColumn != kNoEdge && (row.edgeColumn + o < 0 || row.edgeColumn + o >= row.boxW)) continue;
    const int colour[3] = {k[kColour * row.stride + o], k[(kColour + 1) * row.stride + o],
                           k[(kColour + 2) * row.stride + o]};
    const int diff = std::abs(row.src[0][o] - colour[0]) + std::abs(row.src[1][o] - colour[1]) +
                     std::abs(row.src[2][o] - colour[2]) + 1;
    if (stroke.budgeted && k[kValid * row.stride + o] != 0 && diff >= 500 && ++over > stroke.budget) return false;
    int weak;
    if (stroke.weakening == Weakening::Gentle)
      weak = diff * 10 / 22;
    else if (stroke.weakening == Weakening::Small || diff < stroke.s3 + 1)
      weak = diff * 10 / 18;
    else
      weak = diff * 10 / 12;
    const int a = k[kAlpha * row.stride + o] - weak;
    if (a < 5) continue;
    const int shade = k[kShade * row.stride + o];
    for (int c = 0; c < 3; ++c)
      row.dst[c][o] = static_cast<uint16_t>((row.dst[c][o] * (256 - a) + ((shade * a * colour[c]) >> 8)) >> 8);
  }
  return true;
}
void LayNarrow(const Stamp& stamp, const Stroke& stroke, int64_t over) { LayRows<LayRow>(stamp, stroke, over); }
void LayWide(const Stamp& stamp, const Stroke& stroke, int64_t over) { LayNarrow(stamp, stroke, over); }
int CountRow(const Row& row, int lo, int hi) {
  const uint16_t* k = row.kernel;
  int count = 0;
  for (int o = std::max(lo - row.edgeColumn, 0); o < std::min(hi - row.edgeColumn + 1, row.lanes); ++o) {
    const int diff = std::abs(row.src[0][o] - k[kColour * row.stride + o]) +
                     std::abs(row.src[1][o] - k[(kColour + 1) * row.stride + o]) +
                     std::abs(row.src[2][o] - k[(kColour + 2) * row.stride + o]) + 1;
    count += k[kValid * row.stride + o] != 0 && diff >= 500;
  }
  return count;
}
int CountNarrow(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over) {
  return CountRows<CountRow>(stamp, lo, hi, budget, over);
}
int CountWide(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over) {
  return CountNarrow(stamp, lo, hi, budget, over);
}
bool WideAvailable() { return false; }

#endif

}  // namespace painting10_lanes

namespace painting10 {

void ForceNarrowLanes(bool narrow) { painting10_lanes::forceNarrow = narrow; }

}  // namespace painting10
