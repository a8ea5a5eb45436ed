#include "effects/painting/painting10.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/large_buffer.h"
#include "effects/painting/prefetch.h"
#include "effects/painting/preview_start.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

#if defined(__SSE2__)
#include <immintrin.h>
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

// Laying one stamp row: the pixels of a stamp row side by side in 16-bit
// lanes, 8 at a time (SSE2) or 16 (AVX2, where the processor has it).
namespace lanes {

enum Field { kAlpha, kValid, kShade, kColour, kFields = kColour + 3 };
constexpr int kNarrowest = 8, kWidest = 16;
constexpr int kNoEdge = INT32_MIN;
enum class Weakening { Gentle, Small, Normal };

// What a stroke's rows share: the weakening, whether the stroke has a
// budget and its size, and S3.
struct Stroke {
  Weakening weakening;
  bool budgeted;
  int64_t budget;
  int s3;
};
// One stamp row: its kernel fields (each `stride` long), the lanes to lay,
// the box copy's source and canvas planes from the row's first lane, and
// the first lane's column in the box where the stamp reaches past a side
// of the picture (lanes outside the box then do nothing), else kNoEdge.
struct Row {
  const uint16_t* kernel;
  int stride, lanes;
  const uint16_t* src[3];
  uint16_t* dst[3];
  int edgeColumn, boxW;
};

bool forceNarrow = false;
bool noDeferring = false;

#if defined(__SSE2__)

struct Sse2 {
  using V = __m128i;
  static constexpr int N = 8;
  static V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Set(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
  static V Index() { return _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7); }
  static V Add(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Max(V a, V b) { return _mm_max_epi16(a, b); }
  static V Min(V a, V b) { return _mm_min_epi16(a, b); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Greater(V a, V b) { return _mm_cmpgt_epi16(a, b); }
  static V MulLow(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V MulHigh(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V Shift(V a, int n) { return _mm_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  static V Shift8(V a) { return _mm_srli_epi16(a, 8); }
  static unsigned Bits(V a) { return static_cast<unsigned>(_mm_movemask_epi8(a)); }  // two a lane
};

// The wide lanes' operations exist only inside functions built for AVX2;
// LayWide takes them all in, so no vector crosses a call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#define AM_AVX2 __attribute__((target("avx2")))
struct Avx2 {
  using V = __m256i;
  static constexpr int N = 16;
  AM_AVX2 static V Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  AM_AVX2 static void Store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  AM_AVX2 static V Set(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  AM_AVX2 static V Index() { return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  AM_AVX2 static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
  AM_AVX2 static V Sub(V a, V b) { return _mm256_sub_epi16(a, b); }
  AM_AVX2 static V Max(V a, V b) { return _mm256_max_epi16(a, b); }
  AM_AVX2 static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
  AM_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
  AM_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  AM_AVX2 static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  AM_AVX2 static V Greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
  AM_AVX2 static V MulLow(V a, V b) { return _mm256_mullo_epi16(a, b); }
  AM_AVX2 static V MulHigh(V a, V b) { return _mm256_mulhi_epu16(a, b); }
  AM_AVX2 static V Shift(V a, int n) { return _mm256_srl_epi16(a, _mm_cvtsi32_si128(n)); }
  AM_AVX2 static V Shift8(V a) { return _mm256_srli_epi16(a, 8); }
  AM_AVX2 static unsigned Bits(V a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
};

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

bool LayNarrow(const Row& row, const Stroke& stroke, int64_t& over) { return Lay<Sse2>(row, stroke, over); }
AM_AVX2 __attribute__((flatten)) bool LayWide(const Row& row, const Stroke& stroke, int64_t& over) {
  return Lay<Avx2>(row, stroke, over);
}
#undef AM_AVX2
#pragma GCC diagnostic pop

bool WideAvailable() { return !forceNarrow && __builtin_cpu_supports("avx2"); }

#else

// Lane by lane where there are no vector instructions to use.
bool LayNarrow(const Row& row, const Stroke& stroke, int64_t& over) {
  const uint16_t* k = row.kernel;
  for (int o = 0; o < row.lanes; ++o) {
    if (row.edgeColumn != kNoEdge && (row.edgeColumn + o < 0 || row.edgeColumn + o >= row.boxW)) continue;
    const int colour[3] = {k[kColour * row.stride + o], k[(kColour + 1) * row.stride + o], k[(kColour + 2) * row.stride + o]};
    const int diff = std::abs(row.src[0][o] - colour[0]) + std::abs(row.src[1][o] - colour[1]) +
                     std::abs(row.src[2][o] - colour[2]) + 1;
    if (stroke.budgeted && k[kValid * row.stride + o] != 0 && diff >= 500 && ++over > stroke.budget) return false;
    int weak;
    if (stroke.weakening == Weakening::Gentle) weak = diff * 10 / 22;
    else if (stroke.weakening == Weakening::Small || diff < stroke.s3 + 1) weak = diff * 10 / 18;
    else weak = diff * 10 / 12;
    const int a = k[kAlpha * row.stride + o] - weak;
    if (a < 5) continue;
    const int shade = k[kShade * row.stride + o];
    for (int c = 0; c < 3; ++c)
      row.dst[c][o] = static_cast<uint16_t>((row.dst[c][o] * (256 - a) + ((shade * a * colour[c]) >> 8)) >> 8);
  }
  return true;
}
bool LayWide(const Row& row, const Stroke& stroke, int64_t& over) { return LayNarrow(row, stroke, over); }
bool WideAvailable() { return false; }

#endif

}  // namespace lanes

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
  // Lays the strokes kept back, on all threads; the canvas is then as the
  // one-stroke-at-a-time loop leaves it.
  void Flush();

 private:
  static constexpr int kTriesAhead = 8, kAttemptsAhead = 5;
  // Asks for what the attempt at the seed whose first draw updates the
  // generator to `state` reads first: its gate byte, or with `gateFirst`
  // false (or no gate) the source rows around it.
  void PrefetchSeed(uint32_t state, bool gateFirst = true) const {
    const int x = RandomValue(state, w_ - 2) + 1, y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
    if (!gate_.Empty() && gateFirst) {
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
  LargeBuffer gate_;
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
  // A stamp row's lanes, from its first counting pixel: for each field a
  // run of `stride` values (the row's span rounded up to the widest lane
  // group); lanes that do not count have alpha 0 and are not valid.
  struct StampRow {
    // The first and the last counting pixel's offset from the centre, the
    // row's place in the kernel, its lanes (the span rounded up to the
    // narrowest group) and the length of each field's run.
    int dx = 0, last = 0, first = 0, lanes = 0, stride = 0;
  };
  // What laying a stroke works in; one for each thread laying.
  struct Scratch {
    std::vector<uint16_t> kernel, box;
    std::vector<StampRow> rows;  // window rows -ry .. ry - 1
    std::vector<int> spanLo, spanHi;  // the columns of each box row the stamps reach
  };
  // A stroke whose draws are done: everything laying it needs. It reads and
  // writes the canvas only inside its box.
  struct Plan {
    int level, width, rx, ry, divisor, steps;
    int x1, y1, x2, y2;
    int bx0, bx1, by0, by1;
    int base[3], rich[3];
    lanes::Stroke stroke;
  };
  bool Lay(const Plan& plan, Scratch& scratch) const;
  void BuildStamp(const Plan& plan, Scratch& scratch) const;
  bool InPendingBox(int x, int y) const {
    for (const Plan& p : pending_)
      if (x >= p.bx0 && x <= p.bx1 && y >= p.by0 && y <= p.by1) return true;
    return false;
  }
  // The first round of laying that may take the stroke: the one after the
  // last round holding a stroke kept back whose box meets its box.
  int RoundFor(const Plan& plan) const {
    int round = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
      const Plan& p = pending_[i];
      if (plan.bx0 <= p.bx1 && p.bx0 <= plan.bx1 && plan.by0 <= p.by1 && p.by0 <= plan.by1)
        round = std::max(round, rounds_[i] + 1);
    }
    return round;
  }

  // Room beside the box for lanes that run past it.
  const int margin_ = 2 * halfW_ + 2 * lanes::kWidest;
  const bool wide_ = lanes::WideAvailable();
  Scratch scratch_;
  // The large strokes from level 1700 up have no budget, and a stroke reads
  // the canvas only in its box and at the tries of its seed: they are kept
  // back here, each with the round it is laid in, until a white try falls
  // in one of their boxes or the canvas is shown. A round's boxes do not
  // meet, so its strokes are laid together; a stroke whose box meets
  // earlier ones' is laid in a round after theirs.
  static constexpr size_t kMostPending = 256;
  static constexpr int kRounds = 8;
  std::vector<Plan> pending_;
  std::vector<int> rounds_, order_;
};

void StrokePainter::MakeGate() {
  if (abstraction_ < 1 || abstraction_ > 200) return;
  gate_.Allocate(static_cast<size_t>(w_) * h_, "RenderPainting10");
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
      // A stamp lays only alpha 5 or more, which leaves every channel at
      // most 254: a stroke kept back can change only a white try.
      if (d[0] + d[1] + d[2] >= 765 && !pending_.empty() && InPendingBox(x, y)) Flush();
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
  if (level < 1700 && !gate_.Empty() &&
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

  const int64_t dd = static_cast<int64_t>(x2 - x1) * (x2 - x1) + static_cast<int64_t>(y2 - y1) * (y2 - y1);
  const int steps = static_cast<int>(Floor(std::sqrt(static_cast<long double>(dd))));
  if (steps <= 0) return true;

  // The box the stamps' windows cover within the picture; every stamp
  // works on a copy of it, channel by channel.
  const int bx0 = std::max(std::min(x1, x2) - rx, 0), bx1 = std::min(std::max(x1, x2) + rx - 1, w_ - 1);
  const int by0 = std::max(std::min(y1, y2) - ry, 0), by1 = std::min(std::max(y1, y2) + ry - 1, h_ - 1);
  if (bx0 > bx1 || by0 > by1) return true;

  // Which of the three weakenings applies depends on the stroke alone,
  // apart from the small-difference case.
  const bool gentle = s3_ + 4 * minSize_ + 50 >= level && width <= 25 && length <= 25 && mag >= 10;
  const bool tiny = width < 5 && length < 5 && mag > 16;
  const Plan plan{level, width, rx, ry, divisor, steps, x1, y1, x2, y2, bx0, bx1, by0, by1,
                  {base[0], base[1], base[2]}, {rich[0], rich[1], rich[2]},
                  {gentle ? lanes::Weakening::Gentle : (tiny ? lanes::Weakening::Small : lanes::Weakening::Normal),
                   level < 1700, budget, s3_}};
  if (!plan.stroke.budgeted && !lanes::noDeferring) {
    int round = RoundFor(plan);
    if (round == kRounds) {
      Flush();
      round = 0;
    }
    pending_.push_back(plan);
    rounds_.push_back(round);
    if (pending_.size() == kMostPending) Flush();
    return true;
  }
  Flush();
  return Lay(plan, scratch_);
}

void StrokePainter::Flush() {
  if (pending_.size() == 1) Lay(pending_[0], scratch_);
  if (pending_.size() > 1) {
    order_.resize(pending_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return rounds_[a] < rounds_[b]; });
    for (size_t first = 0; first < order_.size();) {
      size_t end = first;
      while (end < order_.size() && rounds_[order_[end]] == rounds_[order_[first]]) ++end;
      ParallelRows(static_cast<int>(end - first), 1, [&](int a, int b) {
        thread_local Scratch scratch;
        for (int i = a; i < b; ++i) Lay(pending_[order_[first + i]], scratch);
      });
      first = end;
    }
  }
  pending_.clear();
  rounds_.clear();
}

// Lays the stroke's stamps along its line on a copy of its box; false when
// it ended over its budget.
bool StrokePainter::Lay(const Plan& plan, Scratch& scratch) const {
  const int x1 = plan.x1, y1 = plan.y1, x2 = plan.x2, y2 = plan.y2, rx = plan.rx, ry = plan.ry, steps = plan.steps;
  const int bx0 = plan.bx0, bx1 = plan.bx1, by0 = plan.by0, by1 = plan.by1;
  // The box's rows lie anywhere in the picture: their lines are asked for
  // together before the stamp is built, so the copies below find them.
  for (int yy = by0; yy <= by1; ++yy)
    for (int i = bx0 * 3; i <= bx1 * 3 + 2; i += 64) {
      Prefetch(srcRows_[yy] + i);
      Prefetch(dstRows_[yy] + i);
    }
  BuildStamp(plan, scratch);
  const std::vector<StampRow>& rows = scratch.rows;
  const int boxW = bx1 - bx0 + 1, boxH = by1 - by0 + 1;
  // Each box row is copied only over the columns a stamp's pixels reach.
  scratch.spanLo.assign(boxH, boxW);
  scratch.spanHi.assign(boxH, -1);
  for (int s = 1; s <= steps; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps - bx0;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    for (int yy = std::max(py - ry, by0); yy <= std::min(py + ry - 1, by1); ++yy) {
      const StampRow& row = rows[yy - py + ry];
      if (row.lanes == 0) continue;
      int& lo = scratch.spanLo[yy - by0];
      int& hi = scratch.spanHi[yy - by0];
      lo = std::min(lo, std::max(px + row.dx, 0));
      hi = std::max(hi, std::min(px + row.last, boxW - 1));
    }
  }
  const int stride = boxW + 2 * margin_;
  const size_t plane = static_cast<size_t>(stride) * boxH;
  scratch.box.resize(6 * plane);
  uint16_t* const srcBox = scratch.box.data();  // B, G, R planes, then the canvas's
  uint16_t* const dstBox = srcBox + 3 * plane;
  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = scratch.spanLo[yy - by0], n = scratch.spanHi[yy - by0] - lo + 1;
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

  int64_t over = 0;
  bool inBudget = true;
  for (int s = 1; s <= steps && inBudget; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    const int yy0 = std::max(py - ry, 0), yy1 = std::min(h_ - 1, py + ry - 1);
    // Lanes beyond the side edges lie in the copy's margins; only stamps
    // near an edge need to mask them.
    const bool edge = px - rx < 0 || px + rx - 1 > w_ - 1;
    for (int yy = yy0; yy <= yy1 && inBudget; ++yy) {
      const StampRow& row = rows[yy - py + ry];
      if (row.lanes == 0) continue;
      const int column = px + row.dx - bx0;  // of the row's first lane in the box
      if (column >= boxW || column + row.lanes <= 0) continue;
      const size_t at = static_cast<size_t>(yy - by0) * stride + margin_ + column;
      const lanes::Row job{&scratch.kernel[row.first], row.stride, row.lanes,
                           {srcBox + at, srcBox + plane + at, srcBox + 2 * plane + at},
                           {dstBox + at, dstBox + plane + at, dstBox + 2 * plane + at},
                           edge ? column : lanes::kNoEdge, boxW};
      inBudget = wide_ ? lanes::LayWide(job, plan.stroke, over) : lanes::LayNarrow(job, plan.stroke, over);
    }
  }

  for (int yy = by0; yy <= by1; ++yy) {
    const int lo = scratch.spanLo[yy - by0], n = scratch.spanHi[yy - by0] - lo + 1;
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
// `width` of the centre whose tip alpha is at least 15.
void StrokePainter::BuildStamp(const Plan& plan, Scratch& scratch) const {
  const int level = plan.level, rx = plan.rx, ry = plan.ry, divisor = plan.divisor;
  const int* base = plan.base;
  const int* rich = plan.rich;
  const int64_t radius2 = static_cast<int64_t>(plan.width) * plan.width;
  std::vector<uint16_t>& kernel = scratch.kernel;
  kernel.clear();
  scratch.rows.assign(2 * ry, StampRow{});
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
    StampRow& row = scratch.rows[oy + ry];
    row.dx = lo;
    row.last = hi;
    row.first = static_cast<int>(kernel.size());
    row.lanes = (hi - lo + lanes::kNarrowest) / lanes::kNarrowest * lanes::kNarrowest;
    row.stride = (hi - lo + lanes::kWidest) / lanes::kWidest * lanes::kWidest;
    kernel.resize(kernel.size() + static_cast<size_t>(row.stride) * lanes::kFields, 0);
    uint16_t* k = &kernel[row.first];
    for (int ox = lo; ox <= hi; ++ox) {
      const int a = tipAlpha[ox];
      if (a < 15) continue;
      const int lane = ox - lo;
      k[lanes::kAlpha * row.stride + lane] = static_cast<uint16_t>(level > 1700 ? a * 10 / 15 : a / divisor);
      k[lanes::kValid * row.stride + lane] = 0xFFFF;
      k[lanes::kShade * row.stride + lane] = tipShade[ox];
      for (int c = 0; c < 3; ++c)
        k[(lanes::kColour + c) * row.stride + lane] = static_cast<uint16_t>((rich[c] * (256 - a) + base[c] * a) >> 8);
    }
  }
}

}  // namespace

namespace painting10 {

void ForceNarrowLanes(bool narrow) { lanes::forceNarrow = narrow; }
void LayEachStrokeAtOnce(bool atOnce) { lanes::noDeferring = atOnce; }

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
    PreviewPace previewPace;
    const int n = BatchesPerLevel(w, h);
    int m = 0, completed = 0;
    for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
      m = StrokeMultiplier(level, minSize, m);
      for (int batch = 0; batch < n; ++batch) {
        if (level % 2 == 0) {
          if (ctx.StopRequested()) {
            painter.Flush();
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
            if (previewPace.Due()) {
              painter.Flush();
              ShowEffectPreview(ctx, dst);
              DrawPreviewProgressLine(ctx, 1850 - level, 1850);
            }
          } else {
            painter.Flush();
            ctx.RefreshResultPane();
            ctx.ProcessMessages();
            ShowProgress(ctx, 1850 - level, 1850 - 4 * minSize, 1, 1);
          }
        }
      }
    }
    painter.Flush();
  }
  for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
  ShowProgress(ctx, 101, 100, 1, 1);
}

namespace {

// The run, the brush and the preview all draw with the panel's sliders.
void RenderPainting10WithSliders(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RenderPainting10(ctx, src, dst, Slider(ctx, Painting10Slot::MinimumBrushSize), Slider(ctx, Painting10Slot::Iterations),
                   Slider(ctx, Painting10Slot::Abstraction), Slider(ctx, Painting10Slot::Strength),
                   Slider(ctx, Painting10Slot::Saturation));
}

// Painted straight into the result pane.
FullSizeOutcome Painting10FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  result.Assign(ctx.SourcePane());
  ShowProgress(ctx, 0, 100, 1, 1);
  RenderPainting10WithSliders(ctx, work, result);
  ApplyFinishOptions(ctx, result, result);
  ShowProgress(ctx, 101, 100, 1, 1);
  return {};
}

}  // namespace

extern const EffectDescriptor Painting10Effect = {
    .Number = 28,
    .ListText = "Painting 10 (brushstrokes)",
    .ListEntry = {.Entry = 95, .How = ListEntryText::EveryCharacter, .Character = '7', .Text = "10"},
    .Defaults = {50, 50, 50, 130, 130},
    .Captions = {caption::MinimumBrushSize, caption::NumberOfIterations, caption::LevelOfAbstraction,
                 caption::StrengthOfEffect, caption::Saturation},
    .FullSize = Painting10FullSize,
    .Preview = FinishedFromCopies<RenderPainting10WithSliders>,
    .Brush = FinishedOverSource<RenderPainting10WithSliders>,
};
