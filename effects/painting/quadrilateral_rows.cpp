#include "effects/painting/quadrilateral_rows.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/graphics/polygon_edge.h"

// The canvas's rules: the fill walks its sides as PolygonEdge; the pen
// walks the major axis from a side's start up to, not including, its end,
// the minor coordinate rounded to nearest with ties toward +x / +y.

namespace {

// A side from a to b, not level, set to its first row.
PolygonEdge Crossing(TPoint a, TPoint b) {
  if (a.Y > b.Y) std::swap(a, b);
  PolygonEdge e{};
  e.xa = a.X, e.ya = a.Y, e.yb = b.Y;
  e.dx = static_cast<int64_t>(b.X) - a.X;
  e.dy = static_cast<int64_t>(b.Y) - a.Y;
  e.Start(e.ya);
  return e;
}

// Adds columns [run.Left, run.Right) to a row's runs, which stay in order,
// apart and not touching.
inline void Insert(QuadrilateralRows::Run* runs, int& n, QuadrilateralRows::Run run) {
  int i = 0;
  while (i < n && runs[i].Right < run.Left) ++i;
  int j = i;
  for (; j < n && runs[j].Left <= run.Right; ++j) {
    run.Left = std::min(run.Left, runs[j].Left);
    run.Right = std::max(run.Right, runs[j].Right);
  }
  if (j == i) {
    for (int k = n; k > i; --k) runs[k] = runs[k - 1];
    ++n;
  } else {
    const int gone = j - i - 1;
    for (int k = j; k < n; ++k) runs[k - gone] = runs[k];
    n -= gone;
  }
  runs[i] = run;
}

}  // namespace

void QuadrilateralRows::Build(const TPoint (&corners)[4]) {
  int lo = corners[0].Y, hi = corners[0].Y;
  for (const TPoint& p : corners) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
  top_ = lo;
  rows_ = hi - lo + 1;
  const size_t rows = static_cast<size_t>(rows_);
  if (counts_.size() < rows) {
    runs_.resize(rows * kPerRow);
    counts_.resize(rows);
    crossings_.resize(rows * 4);
    pen_.resize(rows * 4);
  }
  const int sides = FillCrossings(corners);
  for (int i = 0; i < 4; ++i) PenRuns(i, corners[i], corners[(i + 1) % 4]);

  for (int r = 0; r < rows_; ++r) {
    Run* out = runs_.data() + static_cast<size_t>(r) * kPerRow;
    int n = 0;
    int xs[4];
    int k = 0;
    for (int i = 0; i < sides; ++i) {
      if (!crossingRows_[i].Holds(r)) continue;
      const int x = crossings_[static_cast<size_t>(i) * rows + static_cast<size_t>(r)];
      int j = k++;
      for (; j > 0 && xs[j - 1] > x; --j) xs[j] = xs[j - 1];
      xs[j] = x;
    }
    // Even-odd: between the first and second crossing, the third and fourth.
    for (int i = 0; i + 1 < k; i += 2)
      if (xs[i] < xs[i + 1]) Insert(out, n, {xs[i], xs[i + 1]});
    for (int i = 0; i < 4; ++i)
      if (penRows_[i].Holds(r)) Insert(out, n, pen_[static_cast<size_t>(i) * rows + static_cast<size_t>(r)]);
    counts_[static_cast<size_t>(r)] = n;
  }
}

int QuadrilateralRows::FillCrossings(const TPoint (&corners)[4]) {
  const size_t rows = static_cast<size_t>(rows_);
  int n = 0;
  for (int i = 0; i < 4; ++i) {
    // Level sides cross no centre line.
    if (corners[i].Y == corners[(i + 1) % 4].Y) continue;
    PolygonEdge c = Crossing(corners[i], corners[(i + 1) % 4]);
    // Rows ya .. yb - 1.
    crossingRows_[n] = {static_cast<int>(c.ya) - top_, static_cast<int>(c.yb - c.ya)};
    int* x = crossings_.data() + static_cast<size_t>(n) * rows + static_cast<size_t>(crossingRows_[n].First);
    for (int r = 0; r < crossingRows_[n].Count; ++r, c.Next()) x[r] = static_cast<int>(c.x);
    ++n;
  }
  return n;
}

void QuadrilateralRows::PenRuns(int side, TPoint from, TPoint to) {
  Range& range = penRows_[side];
  range = {};
  const int dx = to.X - from.X, dy = to.Y - from.Y;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int d = xMajor ? std::abs(dx) : std::abs(dy);
  if (d == 0) return;
  const int a = xMajor ? std::abs(dy) : std::abs(dx);
  const int major = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int minorDelta = xMajor ? dy : dx;
  const int minor = minorDelta >= 0 ? 1 : -1;
  const int den = 2 * d, inc = 2 * a;
  int e = d - (minorDelta < 0 ? 1 : 0);
  int x = from.X, y = from.Y;
  Run* runs = pen_.data() + static_cast<size_t>(side) * static_cast<size_t>(rows_) - top_;
  if (!xMajor) {
    // A pixel a row.
    const int last = y + major * (d - 1);
    range = {std::min(y, last) - top_, d};
    for (int s = 0; s < d; ++s) {
      runs[y] = {x, x + 1};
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
  const int firstRow = y;
  int first = x, last = x;
  bool open = false;
  for (int s = 0; s < d; ++s) {
    last = x;
    open = true;
    x += major;
    e += inc;
    if (e >= den) {
      e -= den;
      runs[y] = {std::min(first, last), std::max(first, last) + 1};
      open = false;
      y += minor;
      first = x;
    }
  }
  if (open)
    runs[y] = {std::min(first, last), std::max(first, last) + 1};
  else
    y -= minor;
  range = {std::min(firstRow, y) - top_, std::abs(y - firstRow) + 1};
}
