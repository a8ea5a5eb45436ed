/*
 * Turns four corners into, for each row, the separate column runs that the shape's fill and
 * outline cover. Build sizes the buffers, then has FillCrossings and PenRuns store each side's
 * crossing and pen run by row; Join or JoinLanes sorts a row's pieces and marks the gaps between
 * them. MakeRuns comes last and cuts the runs out at those marks. The steps share tables laid out
 * by stride_, which each Build sets anew, so the runs of one Build last only until the next.
 */
#include "effects/painting/quadrilateral_rows.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/graphics/pixel_lanes.h"
#include "platform/graphics/polygon_edge.h"

// The canvas's rules: the fill walks its sides as PolygonEdge; the pen
// walks the major axis from a side's start up to, not including, its end,
// the minor coordinate rounded to nearest with ties toward +x / +y.

namespace {

// Sorting networks for four and six.
constexpr std::pair<int, int> kOrderFour[] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}, {1, 2}};
// The pairs do not depend on the values, so JoinLanes can apply the same ones to sixteen rows at
// once. Their order matters, as later pairs rely on what earlier ones have settled.
constexpr std::pair<int, int> kOrderSix[] = {{0, 5}, {1, 3}, {2, 4}, {1, 2}, {3, 4}, {0, 3},
                                             {2, 5}, {0, 1}, {2, 3}, {4, 5}, {1, 2}, {3, 4}};

// A side from a to b, not level, set to its first row.
PolygonEdge Crossing(TPoint a, TPoint b) {
  // Running every side downward makes dy positive and gives the same crossings whichever corner
  // comes first.
  if (a.Y > b.Y) std::swap(a, b);
  PolygonEdge e{};
  e.xa = a.X, e.ya = a.Y, e.yb = b.Y;
  e.dx = static_cast<int64_t>(b.X) - a.X;
  e.dy = static_cast<int64_t>(b.Y) - a.Y;
  e.Start(e.ya);
  return e;
}

}  // namespace

void QuadrilateralRows::Build(const TPoint (&corners)[4], bool wide) {
  int lo = corners[0].Y, hi = corners[0].Y;
  for (const TPoint& p : corners) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
  top_ = lo;
  rows_ = hi - lo + 1;
  const size_t rows = static_cast<size_t>(rows_);
  // 17 rows give a stride of 32, so JoinLanes can load and store whole vectors up to the end of
  // each table.
  stride_ = (rows + 15) & ~size_t{15};
  // The buffers grow together, so the size of counts_ speaks for all of them; a smaller shape
  // reuses them as they are.
  if (counts_.size() < stride_) {
    runs_.resize(stride_ * kPieces);
    counts_.resize(stride_);
    for (std::vector<int>* v : {&crossings_, &penLeft_, &penRight_}) v->resize(stride_ * 4);
    lefts_.resize(stride_ * kPieces);
    reach_.resize(stride_ * kPieces);
    breaks_.resize(stride_);
  }
  // The padding rows are reset too, since JoinLanes reads them. The sides write only the rows they
  // reach, and the tables may still hold the last shape under another stride. An empty pen run
  // goes from kNone to -kNone, so it sorts last and cannot raise a reach.
  std::fill_n(crossings_.begin(), stride_ * 4, kNone);
  std::fill_n(penLeft_.begin(), stride_ * 4, kNone);
  std::fill_n(penRight_.begin(), stride_ * 4, -kNone);
  for (int i = 0; i < 4; ++i) {
    FillCrossings(i, corners[i], corners[(i + 1) % 4]);
    PenRuns(i, corners[i], corners[(i + 1) % 4]);
  }
#if AM_PIXEL_LANES
  if (wide && PixelLanesAvailable())
    JoinLanes();
  else
#endif
    for (size_t r = 0; r < rows; ++r) Join(r);
  for (size_t r = 0; r < rows; ++r) MakeRuns(r);
}

void QuadrilateralRows::FillCrossings(int side, TPoint from, TPoint to) {
  // Level sides cross no centre line.
  if (from.Y == to.Y) return;
  PolygonEdge c = Crossing(from, to);
  // Rows ya .. yb - 1.
  int* x = crossings_.data() + static_cast<size_t>(side) * stride_ - top_;
  // Leaving out the lower end's row counts a corner between two descending sides once, so a row
  // has zero, two or four crossings. The shape's bottom row has none and is covered by the pen
  // alone.
  for (int y = static_cast<int>(c.ya); y < c.yb; ++y, c.Next()) x[y] = static_cast<int>(c.x);
}

// A row's pieces are its fill spans, between the first and second crossing
// and the third and fourth (even-odd), and the sides' pen runs. In order of
// their left ends, a piece that starts past the furthest right end of those
// before it starts a new run.
void QuadrilateralRows::Join(size_t r) {
  int x[4];
  for (int i = 0; i < 4; ++i) x[i] = crossings_[i * stride_ + r];
  for (const auto& [i, j] : kOrderFour)
    if (x[i] > x[j]) std::swap(x[i], x[j]);
  // Missing crossings are kNone and sort last, so a missing pair compares equal and gives no span;
  // two equal crossings enclose no column and give none either.
  const bool first = x[0] < x[1], second = x[2] < x[3] && x[3] < kNone;
  int left[kPieces] = {first ? x[0] : kNone, second ? x[2] : kNone};
  int right[kPieces] = {first ? x[1] : -kNone, second ? x[3] : -kNone};
  for (int i = 0; i < 4; ++i) left[2 + i] = penLeft_[i * stride_ + r], right[2 + i] = penRight_[i * stride_ + r];
  for (const auto& [i, j] : kOrderSix)
    if (left[i] > left[j]) std::swap(left[i], left[j]), std::swap(right[i], right[j]);
  int reach = right[0], breaks = 0;
  lefts_[r] = left[0];
  reach_[r] = reach;
  for (int k = 1; k < kPieces; ++k) {
    // Right ends are exclusive, so a piece that starts exactly at the reach touches it and joins
    // the run. Pieces [2, 5), [5, 8) and [10, 12) give the reaches 5, 8 and 12 and one break, bit
    // 1, for the third piece.
    if (left[k] < kNone && left[k] > reach) breaks |= 1 << (k - 1);
    reach = std::max(reach, right[k]);
    lefts_[k * stride_ + r] = left[k];
    reach_[k * stride_ + r] = reach;
  }
  breaks_[r] = breaks;
}

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Join, sixteen rows at a time: one row a lane.
AM_AVX512 void QuadrilateralRows::JoinLanes() {
  const __m512i none = _mm512_set1_epi32(kNone), minusNone = _mm512_set1_epi32(-kNone);
  for (size_t r = 0; r < stride_; r += 16) {
    __m512i x[4];
    for (size_t i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(crossings_.data() + i * stride_ + r);
    for (const auto& [i, j] : kOrderFour) {
      const __m512i low = _mm512_min_epi32(x[i], x[j]);
      x[j] = _mm512_max_epi32(x[i], x[j]);
      x[i] = low;
    }
    const __mmask16 first = _mm512_cmplt_epi32_mask(x[0], x[1]);
    const __mmask16 second = _mm512_cmplt_epi32_mask(x[2], x[3]) & _mm512_cmplt_epi32_mask(x[3], none);
    __m512i left[kPieces] = {_mm512_mask_mov_epi32(none, first, x[0]), _mm512_mask_mov_epi32(none, second, x[2])};
    __m512i right[kPieces] = {_mm512_mask_mov_epi32(minusNone, first, x[1]),
                              _mm512_mask_mov_epi32(minusNone, second, x[3])};
    for (size_t i = 0; i < 4; ++i) {
      left[2 + i] = _mm512_loadu_si512(penLeft_.data() + i * stride_ + r);
      right[2 + i] = _mm512_loadu_si512(penRight_.data() + i * stride_ + r);
    }
    for (const auto& [i, j] : kOrderSix) {
      // Taken before the left ends change, so that each right end moves with its left end; equal
      // left ends stay put, as in Join.
      const __mmask16 swap = _mm512_cmpgt_epi32_mask(left[i], left[j]);
      const __m512i li = left[i], ri = right[i];
      left[i] = _mm512_min_epi32(li, left[j]);
      left[j] = _mm512_max_epi32(li, left[j]);
      right[i] = _mm512_mask_mov_epi32(ri, swap, right[j]);
      right[j] = _mm512_mask_mov_epi32(right[j], swap, ri);
    }
    __m512i reach = right[0], breaks = _mm512_setzero_si512();
    _mm512_storeu_si512(lefts_.data() + r, left[0]);
    _mm512_storeu_si512(reach_.data() + r, reach);
    for (size_t k = 1; k < kPieces; ++k) {
      // The reach must not yet include this piece's own right end, or no gap would ever show.
      const __mmask16 gap = _mm512_cmplt_epi32_mask(left[k], none) & _mm512_cmpgt_epi32_mask(left[k], reach);
      breaks = _mm512_mask_or_epi32(breaks, gap, breaks, _mm512_set1_epi32(1 << (k - 1)));
      reach = _mm512_max_epi32(reach, right[k]);
      _mm512_storeu_si512(lefts_.data() + k * stride_ + r, left[k]);
      _mm512_storeu_si512(reach_.data() + k * stride_ + r, reach);
    }
    _mm512_storeu_si512(breaks_.data() + r, breaks);
  }
}
#pragma GCC diagnostic pop
#endif

void QuadrilateralRows::MakeRuns(size_t r) {
  Run* out = runs_.data() + r * kPieces;
  int start = lefts_[r];
  // Empty pieces sort last, so an empty first piece means an empty row, as when all four corners
  // coincide.
  if (start == kNone) {
    counts_[r] = 0;
    return;
  }
  int n = 0;
  // Each set bit, lowest first, closes the open run at the reach of piece k and opens the next at
  // piece k + 1. For the pieces [2, 5), [5, 8) and [10, 12), breaks is 2: the loop stores {2, 8}
  // and restarts at 10, and the line after it stores {10, 12}.
  for (unsigned breaks = static_cast<unsigned>(breaks_[r]); breaks != 0; breaks &= breaks - 1) {
    const size_t k = static_cast<size_t>(__builtin_ctz(breaks));
    out[n++] = {start, reach_[k * stride_ + r]};
    start = lefts_[(k + 1) * stride_ + r];
  }
  out[n++] = {start, reach_[(kPieces - 1) * stride_ + r]};
  counts_[r] = n;
}

void QuadrilateralRows::PenRuns(int side, TPoint from, TPoint to) {
  const int dx = to.X - from.X, dy = to.Y - from.Y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int d = xMajor ? std::abs(dx) : std::abs(dy);
  if (d == 0) return;
  const int a = xMajor ? std::abs(dy) : std::abs(dx);
  const int major = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int minorDelta = xMajor ? dy : dx;
  const int minor = minorDelta >= 0 ? 1 : -1;
  const int den = 2 * d, inc = 2 * a;
  // Starting at d, half of den, rounds to nearest; one less for a falling minor coordinate keeps a
  // tie on the larger one. From (0, 0) to (4, -2), e starts at 3 and is 7 at x = 1, below den = 8,
  // so that halfway pixel stays on row 0.
  int e = d - (minorDelta < 0 ? 1 : 0);
  int x = from.X, y = from.Y;
  int* lefts = penLeft_.data() + static_cast<size_t>(side) * stride_ - top_;
  int* rights = penRight_.data() + static_cast<size_t>(side) * stride_ - top_;
  // A side walked leftward has its first pixel on the right, hence the minimum and maximum.
  auto run = [&](int row, int a, int b) {
    lefts[row] = std::min(a, b);
    rights[row] = std::max(a, b) + 1;
  };
  if (!xMajor) {
    // A pixel a row.
    for (int s = 0; s < d; ++s) {
      run(y, x, x);
      y += major;
      e += inc;
      if (e >= den) {
        e -= den;
        x += minor;
      }
    }
    return;
  }
  // A run a row, from the first pixel on it to the last.
  int first = x, last = x;
  bool open = false;
  for (int s = 0; s < d; ++s) {
    last = x;
    open = true;
    x += major;
    e += inc;
    if (e >= den) {
      e -= den;
      run(y, first, last);
      open = false;
      y += minor;
      first = x;
    }
  }
  // When the side's last step also changed row, its run is already stored and y names a row where
  // this side has no pixel. From (0, 0) to (4, 2) the run is still open here: rows 0 and 1 hold
  // [0, 1) and [1, 3), and this stores [3, 4) for row 2.
  if (open) run(y, first, last);
}
