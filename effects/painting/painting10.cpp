#include "effects/painting/painting10.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/painting/preview_start.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Asks memory for the line holding `p`. The compiler may drop its own
// prefetch as code without effect, so on x86 the instruction is written out.
inline void Prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

int StrokeMultiplier(int level, int minSize, int current) {
  if (level > 1570) return current;
  int m = (1600 - level) / 40;
  if (level <= 4 * minSize + 500) m *= 3;
  return m;
}

int BatchesPerLevel(int w, int h) { return std::max((w / 20) * (h / 20) / 100, 1); }

class StrokePainter {
 public:
  StrokePainter(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const TBitmap& tip, int minSize,
                int abstraction, int alphaScale)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tipW_(tip.Width()),
        tipH_(tip.Height()),
        halfW_(tip.Width() / 2),
        halfH_(tip.Height() / 2),
        minSize_(minSize),
        abstraction_(abstraction),
        s3_(alphaScale / 3) {
    alpha_.resize(static_cast<size_t>(tipW_) * tipH_);
    shade_.resize(alpha_.size());
    for (int y = 0; y < tipH_; ++y) {
      const uint8_t* row = tip.ScanLine(y);
      for (int x = 0; x < tipW_; ++x) {
        alpha_[static_cast<size_t>(y) * tipW_ + x] = row[x * 4 + 3];
        shade_[static_cast<size_t>(y) * tipW_ + x] = static_cast<uint8_t>(255 - row[x * 4 + 2]);
      }
    }
    for (int y = 0; y < h_; ++y) {
      srcRows_.push_back(src.ScanLine(y));
      dstRows_.push_back(dst.ScanLine(y));
    }
    MakeGate();
  }

  // One attempt at level `level`; false when the stroke ended over its
  // budget, which ends the batch.
  bool Attempt(int level);

 private:
  static constexpr int kTriesAhead = 8, kAttemptsAhead = 5;
  // Asks for what the attempt at the seed whose first draw updates the
  // generator to `state` reads first: its gate byte, or with `gateFirst`
  // false (or no gate) the source rows around it.
  void PrefetchSeed(uint32_t state, bool gateFirst = true) const {
    const int x = RandomValue(state, w_ - 2) + 1, y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
    if (!gate_.empty() && gateFirst) {
      Prefetch(&gate_[static_cast<size_t>(y) * w_ + x]);
      return;
    }
    for (int r = y - 1; r <= y + 1; ++r) {
      const uint8_t* first = srcRows_[r] + (x - 1) * 3;
      Prefetch(first);
      if ((reinterpret_cast<uintptr_t>(first) ^ reinterpret_cast<uintptr_t>(first + 8)) >= 64) Prefetch(first + 8);
    }
  }
  // Below level 1700 a stroke is drawn where mag >= 10 abstraction - t,
  // t = 0 .. abstraction - 1. The gate holds each seed's mag - 9
  // abstraction, limited to 0 .. abstraction + 1, which decides that
  // exactly from one byte a pixel; most attempts need no more. Empty when
  // abstraction is out of 1..200 (0 draws every stroke).
  std::vector<uint8_t> gate_;
  // The x draw of the next seed if this attempt draws none, and of the
  // farthest seed asked for.
  uint32_t chainNext_ = 0, chainLast_ = 0;

  const uint8_t* S(int x, int y) const { return srcRows_[y] + x * 3; }
  // The largest of the three channels' vertical and horizontal gradients
  // at (x, y), weights 3, 10, 3.
  void Gradient(int x, int y, int& gx, int& gy) const {
    const uint8_t* up = S(x - 1, y - 1);
    const uint8_t* mid = S(x - 1, y);
    const uint8_t* down = S(x - 1, y + 1);
    for (int c = 0; c < 3; ++c) {
      const int vy = 3 * up[c] + 10 * up[c + 3] + 3 * up[c + 6] - 3 * down[c] - 10 * down[c + 3] - 3 * down[c + 6];
      const int vx = 3 * up[c] + 10 * mid[c] + 3 * down[c] - 3 * up[c + 6] - 10 * mid[c + 6] - 3 * down[c + 6];
      if (c == 0 || vy > gy) gy = vy;
      if (c == 0 || vx > gx) gx = vx;
    }
  }
  void MakeGate();

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_, tipW_, tipH_, halfW_, halfH_, minSize_, abstraction_, s3_;
  std::vector<uint8_t> alpha_, shade_;
  std::vector<const uint8_t*> srcRows_;
  std::vector<uint8_t*> dstRows_;
  // The previous stroke's size; none before the first, which draws its
  // alpha divisor from 0 and so gets 1.
  int width_ = 0, length_ = 0;
  // A stamp row's lanes: kLanes pixels a chunk, each chunk holding its
  // lanes' tip alpha after the level's scaling, validity, shade and the
  // stroke colour (B, G, R), kLanes values each.
  static constexpr int kLanes = 8;
  enum Field { kAlpha, kValid, kShade, kColour, kFields = kColour + 3 };
  static constexpr int kChunk = kFields * kLanes;
  static constexpr int kNoEdge = INT32_MIN;
  enum class Weakening { Gentle, Small, Normal };
  struct StampRow {
    // The first and the last counting pixel's offset from the centre, the
    // first chunk and the number of chunks.
    int dx = 0, last = 0, first = 0, chunks = 0;
  };
  // The lanes of one stamp row in the box's copy: source and canvas.
  struct LaneBox {
    const uint16_t *s0, *s1, *s2;
    uint16_t *d0, *d1, *d2;
  };
  void BuildStamp(int level, int width, int rx, int ry, int divisor, const int* base, const int* rich);
  bool LayRow(const StampRow& row, const LaneBox& box, Weakening weakening, bool budgeted, int64_t budget,
              int64_t& over, int edgeColumn, int boxW) const;

  // Room beside the box for lanes that run past it.
  const int margin_ = 2 * halfW_ + 2 * kLanes;
  std::vector<uint16_t> kernel_, box_;
  std::vector<StampRow> rows_;  // window rows -ry .. ry - 1
  std::vector<int> spanLo_, spanHi_;  // the columns of each box row the stamps reach
};

void StrokePainter::MakeGate() {
  if (abstraction_ < 1 || abstraction_ > 200) return;
  gate_.assign(static_cast<size_t>(w_) * h_, 0);
  const int low = 9 * abstraction_, high = abstraction_ + 1;
  for (int y = 1; y < h_ - 1; ++y) {
    uint8_t* row = &gate_[static_cast<size_t>(y) * w_];
    for (int x = 1; x < w_ - 1; ++x) {
      int gx, gy;
      Gradient(x, y, gx, gy);
      row[x] = static_cast<uint8_t>(std::clamp(std::abs(gx) + std::abs(gy) - low, 0, high));
    }
  }
}

bool StrokePainter::Attempt(int level) {
  int x = Random(w_ - 2) + 1, y = Random(h_ - 2) + 1;
  if (level >= 1500) {
    // The tries' positions follow from the generator; asking for their
    // canvas pixels a few tries early lets memory fetch several at once.
    uint32_t ahead = RandSeed;
    int asked = 1;
    for (int tries = 1; tries < 250; ++tries) {
      for (; asked < std::min(tries + kTriesAhead, 250); ++asked) {
        ahead = NextRandSeed(ahead);
        const int ax = RandomValue(ahead, w_ - 2) + 1;
        ahead = NextRandSeed(ahead);
        Prefetch(dstRows_[RandomValue(ahead, h_ - 2) + 1] + ax * 3);
      }
      const uint8_t* d = dstRows_[y] + x * 3;
      if (d[0] + d[1] + d[2] >= 765) break;
      x = Random(w_ - 2) + 1;
      y = Random(h_ - 2) + 1;
    }
  } else {
    // Most attempts draw no stroke, and then the next seed follows one
    // draw after this one's. Asking for the source around the seeds of the
    // next few attempts that draw none lets memory fetch them side by side;
    // after an attempt that drew none, only the farthest of them is new.
    const uint32_t next = NextRandSeed(NextRandSeed(RandSeed));  // the next seed's x draw, one draw on
    if (next == chainNext_) {
      chainLast_ = NextRandSeed(NextRandSeed(NextRandSeed(chainLast_)));
      PrefetchSeed(chainLast_);
    } else {
      uint32_t state = next;
      PrefetchSeed(state);
      for (int ahead = 2; ahead <= kAttemptsAhead; ++ahead) {
        state = NextRandSeed(NextRandSeed(NextRandSeed(state)));
        PrefetchSeed(state);
      }
      chainLast_ = state;
    }
    chainNext_ = NextRandSeed(NextRandSeed(NextRandSeed(next)));
  }

  const int t = Random(abstraction_);
  if (level < 1700 && !gate_.empty() &&
      gate_[static_cast<size_t>(y) * w_ + x] < abstraction_ - t)  // mag < 10 abstraction - t
    return true;
  int gx, gy;
  Gradient(x, y, gx, gy);
  int mag = std::abs(gx) + std::abs(gy);
  if (!(mag >= abstraction_ * 10 - t || level >= 1700)) return true;

  mag = (mag >> 7) + 1;
  const int divisor = std::min(Random(std::max((width_ + length_) / 6 - mag / 4, 0)) + 1, 5);

  const uint8_t* seed = S(x, y);
  const int base[3] = {seed[0], seed[1], seed[2]};  // B, G, R
  const int rich[3] = {std::min(2 * base[0], 255), std::min(2 * base[1], 255), std::min(2 * base[2], 255)};

  long double theta;
  if (mag > 1)
    theta = std::atan2(static_cast<long double>(static_cast<float>(gy)), static_cast<long double>(static_cast<float>(gx))) +
            1.5707L;
  else
    theta = Random(628) / 100.0L;

  int length = Random(level / 80 + mag / 2) + 2;
  int width = Random(level / 65) + 1;
  if (level >= 1700) {
    length = std::max(std::min<int>(tipW_, static_cast<int>(Floor(length * 180.0L)) / 100), 20);
    width = std::max(std::min<int>(tipH_, static_cast<int>(Floor(width * 220.0L)) / 100), 20);
  }
  if (width >= tipH_) width = tipH_ - 1;
  width_ = width;
  length_ = length;
  // The draws are done: the next seed is known and has this stroke's time
  // to arrive.
  PrefetchSeed(NextRandSeed(RandSeed));
  PrefetchSeed(NextRandSeed(RandSeed), false);
  if (level >= 1500) {
    const uint32_t next = NextRandSeed(RandSeed);
    Prefetch(dstRows_[RandomValue(NextRandSeed(next), h_ - 2) + 1] + (RandomValue(next, w_ - 2) + 1) * 3);
  }

  const int dx = static_cast<int>(Floor(std::cos(theta) * length));
  const int dy = static_cast<int>(Floor(std::sin(theta) * length));
  const int x1 = x - dx, y1 = y - dy, x2 = x + dx, y2 = y + dy;
  const int rx = std::min(halfW_, width * 143 / 100), ry = std::min(halfH_, width * 143 / 100);
  const int64_t budget = static_cast<int64_t>(width) * length * (level > 1700 ? 3 : 1);
  int64_t over = 0;

  const int64_t dd = static_cast<int64_t>(x2 - x1) * (x2 - x1) + static_cast<int64_t>(y2 - y1) * (y2 - y1);
  const int steps = static_cast<int>(Floor(std::sqrt(static_cast<long double>(dd))));
  if (steps <= 0) return true;

  // The box the stamps' windows cover within the picture; every stamp
  // works on a copy of it, channel by channel.
  const int bx0 = std::max(std::min(x1, x2) - rx, 0), bx1 = std::min(std::max(x1, x2) + rx - 1, w_ - 1);
  const int by0 = std::max(std::min(y1, y2) - ry, 0), by1 = std::min(std::max(y1, y2) + ry - 1, h_ - 1);
  if (bx0 > bx1 || by0 > by1) return true;
  BuildStamp(level, width, rx, ry, divisor, base, rich);
  const int boxW = bx1 - bx0 + 1, boxH = by1 - by0 + 1;
  // Each box row is copied only over the columns a stamp's pixels reach.
  spanLo_.assign(boxH, boxW);
  spanHi_.assign(boxH, -1);
  for (int s = 1; s <= steps; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps - bx0;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    for (int yy = std::max(py - ry, by0); yy <= std::min(py + ry - 1, by1); ++yy) {
      const StampRow& row = rows_[yy - py + ry];
      if (row.chunks == 0) continue;
      int& lo = spanLo_[yy - by0];
      int& hi = spanHi_[yy - by0];
      lo = std::min(lo, std::max(px + row.dx, 0));
      hi = std::max(hi, std::min(px + row.last, boxW - 1));
    }
  }
  const int stride = boxW + 2 * margin_;
  const size_t plane = static_cast<size_t>(stride) * boxH;
  box_.resize(6 * plane);
  uint16_t* const srcBox = box_.data();  // B, G, R planes, then the canvas's
  uint16_t* const dstBox = srcBox + 3 * plane;
  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = spanLo_[yy - by0], n = spanHi_[yy - by0] - lo + 1;
    const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + lo;
    const uint8_t* sp = srcRows_[yy] + (bx0 + lo) * 3;
    const uint8_t* dp = dstRows_[yy] + (bx0 + lo) * 3;
    uint16_t *s0 = srcBox + at, *s1 = s0 + plane, *s2 = s1 + plane;
    uint16_t *d0 = dstBox + at, *d1 = d0 + plane, *d2 = d1 + plane;
    for (int i = 0; i < n; ++i) {
      s0[i] = sp[3 * i];
      s1[i] = sp[3 * i + 1];
      s2[i] = sp[3 * i + 2];
      d0[i] = dp[3 * i];
      d1[i] = dp[3 * i + 1];
      d2[i] = dp[3 * i + 2];
    }
  }

  // Which of the three weakenings applies depends on the stroke alone,
  // apart from the small-difference case.
  const bool gentle = s3_ + 4 * minSize_ + 50 >= level && width <= 25 && length <= 25 && mag >= 10;
  const bool tiny = width < 5 && length < 5 && mag > 16;
  const Weakening weakening = gentle ? Weakening::Gentle : (tiny ? Weakening::Small : Weakening::Normal);
  const bool budgeted = level < 1700;

  bool inBudget = true;
  for (int s = 1; s <= steps && inBudget; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    const int yy0 = std::max(py - ry, 0), yy1 = std::min(h_ - 1, py + ry - 1);
    // Lanes beyond the side edges lie in the copy's margins; only stamps
    // near an edge need to mask them.
    const bool edge = px - rx < 0 || px + rx - 1 > w_ - 1;
    for (int yy = yy0; yy <= yy1 && inBudget; ++yy) {
      const StampRow& row = rows_[yy - py + ry];
      if (row.chunks == 0) continue;
      const int column = px + row.dx - bx0;  // of the row's first lane in the box
      if (column >= boxW || column + row.chunks * kLanes <= 0) continue;
      const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + column;
      LaneBox lanes{srcBox + at, srcBox + plane + at, srcBox + 2 * plane + at,
                    dstBox + at, dstBox + plane + at, dstBox + 2 * plane + at};
      inBudget = LayRow(row, lanes, weakening, budgeted, budget, over, edge ? column : kNoEdge, boxW);
    }
  }

  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = spanLo_[yy - by0], n = spanHi_[yy - by0] - lo + 1;
    const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + lo;
    uint8_t* dp = dstRows_[yy] + (bx0 + lo) * 3;
    const uint16_t *d0 = dstBox + at, *d1 = d0 + plane, *d2 = d1 + plane;
    for (int i = 0; i < n; ++i) {
      dp[3 * i] = static_cast<uint8_t>(d0[i]);
      dp[3 * i + 1] = static_cast<uint8_t>(d1[i]);
      dp[3 * i + 2] = static_cast<uint8_t>(d2[i]);
    }
  }
  return inBudget;
}

// The stamp's window row by row, from the first to the last pixel within
// `width` of the centre whose tip alpha is at least 15, in chunks of
// kLanes lanes; lanes between them that do not count have alpha 0 and are
// not valid.
void StrokePainter::BuildStamp(int level, int width, int rx, int ry, int divisor, const int* base, const int* rich) {
  const int64_t radius2 = static_cast<int64_t>(width) * width;
  kernel_.clear();
  rows_.assign(2 * ry, StampRow{});
  for (int oy = -ry; oy < ry; ++oy) {
    const int64_t rest = radius2 - static_cast<int64_t>(oy) * oy;
    if (rest < 0) continue;
    int hw = static_cast<int>(std::sqrt(static_cast<double>(rest)));
    while (static_cast<int64_t>(hw) * hw > rest) --hw;
    while (static_cast<int64_t>(hw + 1) * (hw + 1) <= rest) ++hw;
    const uint8_t* tipAlpha = &alpha_[static_cast<size_t>(halfH_ + oy) * tipW_ + halfW_];
    const uint8_t* tipShade = &shade_[static_cast<size_t>(halfH_ + oy) * tipW_ + halfW_];
    int lo = std::max(-rx, -hw), hi = std::min(rx - 1, hw);
    while (lo <= hi && tipAlpha[lo] < 15) ++lo;
    while (hi >= lo && tipAlpha[hi] < 15) --hi;
    if (lo > hi) continue;
    StampRow& row = rows_[oy + ry];
    row.dx = lo;
    row.last = hi;
    row.first = static_cast<int>(kernel_.size() / kChunk);
    row.chunks = (hi - lo + kLanes) / kLanes;
    kernel_.resize(kernel_.size() + static_cast<size_t>(row.chunks) * kChunk, 0);
    for (int ox = lo; ox <= hi; ++ox) {
      const int a = tipAlpha[ox];
      if (a < 15) continue;
      const int lane = ox - lo;
      uint16_t* k = &kernel_[static_cast<size_t>(row.first + lane / kLanes) * kChunk + lane % kLanes];
      k[kAlpha * kLanes] = static_cast<uint16_t>(level > 1700 ? a * 10 / 15 : a / divisor);
      k[kValid * kLanes] = 0xFFFF;
      k[kShade * kLanes] = tipShade[ox];
      for (int c = 0; c < 3; ++c)
        k[(kColour + c) * kLanes] = static_cast<uint16_t>((rich[c] * (256 - a) + base[c] * a) >> 8);
    }
  }
}

bool StrokePainter::LayRow(const StampRow& row, const LaneBox& box, Weakening weakening, bool budgeted,
                           int64_t budget, int64_t& over, int edgeColumn, int boxW) const {
  const uint16_t* k = &kernel_[static_cast<size_t>(row.first) * kChunk];
#if defined(__SSE2__)
  const __m128i one = _mm_set1_epi16(1), four = _mm_set1_epi16(4), limit = _mm_set1_epi16(499);
  const __m128i full = _mm_set1_epi16(256), low = _mm_set1_epi16(255), minus = _mm_set1_epi16(-1);
  const __m128i smallDiff = _mm_set1_epi16(static_cast<int16_t>(s3_ + 1)), width = _mm_set1_epi16(static_cast<int16_t>(boxW));
  const __m128i laneIndex = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  auto field = [](const uint16_t* chunk, int f) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + f * kLanes)); };
  auto load = [](const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto absDiff = [](__m128i a, __m128i b) { return _mm_sub_epi16(_mm_max_epi16(a, b), _mm_min_epi16(a, b)); };
  auto divide = [](__m128i d, Reciprocal r) {
    return _mm_srl_epi16(_mm_mulhi_epu16(d, _mm_set1_epi16(static_cast<int16_t>(r.m))), _mm_cvtsi32_si128(r.shift));
  };
  for (int c = 0; c < row.chunks; ++c, k += kChunk) {
    const int o = c * kLanes;
    const __m128i valid = field(k, kValid), shade = field(k, kShade);
    const __m128i c0 = field(k, kColour), c1 = field(k, kColour + 1), c2 = field(k, kColour + 2);
    const __m128i diff = _mm_add_epi16(_mm_add_epi16(absDiff(load(box.s0 + o), c0), absDiff(load(box.s1 + o), c1)),
                                       _mm_add_epi16(absDiff(load(box.s2 + o), c2), one));
    __m128i weak;
    if (weakening == Weakening::Gentle) {
      weak = divide(diff, kBy22);
    } else if (weakening == Weakening::Small) {
      weak = divide(diff, kBy18);
    } else {
      const __m128i small = _mm_cmpgt_epi16(smallDiff, diff);
      weak = _mm_or_si128(_mm_and_si128(small, divide(diff, kBy18)), _mm_andnot_si128(small, divide(diff, kBy12)));
    }
    __m128i a = _mm_sub_epi16(field(k, kAlpha), weak);
    __m128i keep = _mm_cmpgt_epi16(a, four);
    __m128i inside = minus;
    if (edgeColumn != kNoEdge) {
      const __m128i column = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(edgeColumn + o)), laneIndex);
      inside = _mm_and_si128(_mm_cmpgt_epi16(column, minus), _mm_cmpgt_epi16(width, column));
      keep = _mm_and_si128(keep, inside);
    }
    bool stop = false;
    if (budgeted) {
      const unsigned bits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(diff, limit), valid), inside)));
      if (bits != 0) {
        const int count = std::popcount(bits) / 2;
        if (over + count > budget) {
          // The lane whose count passes the budget and those after it stay as they are.
          int allowed = static_cast<int>(budget - over), lane = 0;
          for (;; ++lane)
            if ((bits >> (2 * lane)) & 1) {
              if (allowed == 0) break;
              --allowed;
            }
          keep = _mm_and_si128(keep, _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<int16_t>(lane)), laneIndex));
          stop = true;
        }
        over += count;
      }
    }
    a = _mm_and_si128(a, keep);
    // (d (256 - a) + (shade a c) shr 8) shr 8 in 16 bits: the product
    // shade a c in a high and a low half, the carry of the low bytes apart.
    const __m128i rest = _mm_sub_epi16(full, a), sa = _mm_mullo_epi16(shade, a);
    auto blend = [&](uint16_t* d, __m128i colour) {
      const __m128i x = _mm_mullo_epi16(load(d), rest);
      const __m128i lo = _mm_mullo_epi16(sa, colour), hi = _mm_mulhi_epu16(sa, colour);
      const __m128i carry = _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(x, low), _mm_srli_epi16(lo, 8)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(x, 8), hi), carry));
    };
    blend(box.d0 + o, c0);
    blend(box.d1 + o, c1);
    blend(box.d2 + o, c2);
    if (stop) return false;
  }
  return true;
#else
  for (int c = 0; c < row.chunks; ++c, k += kChunk)
    for (int lane = 0; lane < kLanes; ++lane) {
      const int o = c * kLanes + lane;
      if (edgeColumn != kNoEdge && (edgeColumn + o < 0 || edgeColumn + o >= boxW)) continue;
      const int colour[3] = {k[kColour * kLanes + lane], k[(kColour + 1) * kLanes + lane], k[(kColour + 2) * kLanes + lane]};
      const int diff = std::abs(box.s0[o] - colour[0]) + std::abs(box.s1[o] - colour[1]) + std::abs(box.s2[o] - colour[2]) + 1;
      if (budgeted && k[kValid * kLanes + lane] != 0 && diff >= 500 && ++over > budget) return false;
      int weak;
      if (weakening == Weakening::Gentle) weak = diff * 10 / 22;
      else if (weakening == Weakening::Small || diff < s3_ + 1) weak = diff * 10 / 18;
      else weak = diff * 10 / 12;
      const int a = k[kAlpha * kLanes + lane] - weak;
      if (a < 5) continue;
      const int shade = k[kShade * kLanes + lane];
      uint16_t* d[3] = {box.d0 + o, box.d1 + o, box.d2 + o};
      for (int ch = 0; ch < 3; ++ch) *d[ch] = static_cast<uint16_t>((*d[ch] * (256 - a) + ((shade * a * colour[ch]) >> 8)) >> 8);
    }
  return true;
#endif
}

}  // namespace

namespace painting10 {

int64_t PlannedAttempts(int width, int height, int minSize, int iterations) {
  const int n = BatchesPerLevel(width, height);
  int64_t total = 0;
  int m = 0;
  for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
    m = StrokeMultiplier(level, minSize, m);
    if (level % 2 == 0) total += static_cast<int64_t>(n) * (m * iterations / 40 + 1);
  }
  return total;
}

}  // namespace painting10

void RenderPainting10(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int iterations, int abstraction,
                      int strength, int saturation) {
  RequireWorkBitmap(src, "RenderPainting10");
  if (&src == &dst) throw EInvalidGraphic("RenderPainting10: source and destination must be two bitmaps");
  RandSeed = 69006;
  const int w = src.Width(), h = src.Height();
  dst.Assign(src);
  dst.Fill(clWhite);

  StartPreview(ctx);
  ShowProgress(ctx, 0, 100, 1, 1);
  ChangeSaturation(ctx, src, (saturation - 128) * 100 / 128);

  const TBitmap& picture = ctx.Picture(Artwork::PaintBrush3D);
  if (picture.PixelFormat() != pf32bit || picture.Width() < 2 || picture.Height() < 2)
    throw EInvalidGraphic("RenderPainting10: the brush tip must be a 32-bit picture with alpha of at least 2 x 2");
  TBitmap tip;
  tip.Assign(picture);
  tip.SetAlphaFormat(afDefined);
  const int alphaScale = strength / 2 + 128;
  for (int y = 0; y < tip.Height(); ++y) {
    uint8_t* row = tip.ScanLine(y);
    for (int x = 0; x < tip.Width(); ++x) row[x * 4 + 3] = static_cast<uint8_t>(std::min(row[x * 4 + 3] * alphaScale / 255, 255));
  }

  // A stroke needs the 3 x 3 neighbourhood of its seed, and its seed lies
  // one pixel in from every edge.
  if (w >= 3 && h >= 3) {
    StrokePainter painter(ctx, src, dst, tip, minSize, abstraction, alphaScale);
    const int n = BatchesPerLevel(w, h);
    int m = 0, completed = 0;
    for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
      m = StrokeMultiplier(level, minSize, m);
      for (int batch = 0; batch < n; ++batch) {
        if (level % 2 == 0) {
          if (ctx.StopRequested()) {
            ShowProgress(ctx, 101, 100, 1, 1);
            return;
          }
          const int attempts = m * iterations / 40 + 1;
          completed = 0;
          for (int k = 0; k < attempts; ++k) {
            const bool inBudget = painter.Attempt(level);
            ctx.ProcessMessages();
            if (!inBudget) break;
            ++completed;
          }
        }
        if ((level + completed) % (35 - level / 120) == 0) {
          if (ctx.PanelVisible()) {
            ShowEffectPreview(ctx, dst);
            DrawPreviewProgressLine(ctx, 1850 - level, 1850);
          } else {
            ctx.RefreshResultPane();
            ctx.ProcessMessages();
            ShowProgress(ctx, 1850 - level, 1850 - 4 * minSize, 1, 1);
          }
        }
      }
    }
  }
  for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
  ShowProgress(ctx, 101, 100, 1, 1);
}
