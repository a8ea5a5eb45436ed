// Ellipses, polygons and flood fills, all row by row in spans.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_raster.h"
#include "platform/graphics/polygon_edge.h"

using namespace canvas_raster;

namespace {

using u128 = unsigned __int128;
using i128 = __int128;

// ---- Ellipse ----------------------------------------------------------------

// The pixels whose centres lie in the ellipse inscribed in the box
// (x1, y1)-(x2, y2) (right and bottom exclusive). In doubled coordinates
// about the centre, X = 2x + 1 - (x1 + x2), pixel (x, y) is inside when
// X^2 m^2 + Y^2 n^2 <= n^2 m^2 for the box's width n and height m: exact
// integers, so the shape is symmetric and the same wherever it is drawn.
class EllipseRows {
 public:
  EllipseRows(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
      : y1_(y1), y2_(y2), sum_(x1 + x2), n_(x2 - x1), m_(y2 - y1) {}
  bool Empty() const { return n_ <= 0 || m_ <= 0; }
  // Pixels l..r (inclusive) of row y; false when the row misses the ellipse.
  bool Row(int64_t y, int64_t& l, int64_t& r) const {
    if (Empty() || y < y1_ || y >= y2_) return false;
    const uint64_t Y = static_cast<uint64_t>(std::llabs(2 * y + 1 - (y1_ + y2_)));
    const uint64_t m = static_cast<uint64_t>(m_), n = static_cast<uint64_t>(n_);
    int64_t X;
    if (n >= (uint64_t{1} << 31) || m >= (uint64_t{1} << 31)) {
      // Boxes far beyond any picture (from a pen of absurd width, say) would
      // overflow the exact products; their shape only needs to be close.
      const long double f = static_cast<long double>(Y) / m;
      X = static_cast<int64_t>(std::floor(n * std::sqrt(std::max<long double>(0, 1 - f * f))));
    } else {
      X = HalfWidth(n, m, Y);
    }
    // X has the parity of n + 1.
    if ((X & 1) != ((n_ + 1) & 1)) --X;
    if (X < 0) return false;
    l = (-X + sum_ - 1) / 2;
    r = (X + sum_ - 1) / 2;
    return true;
  }

 private:
  // The largest X with X^2 <= n^2 (m^2 - Y^2) / m^2, floored (X^2 is an integer).
  static int64_t HalfWidth(uint64_t n, uint64_t m, uint64_t Y) {
    uint64_t q;
    if (n < (1u << 15) && m < (1u << 15))
      q = n * n * (m * m - Y * Y) / (m * m);
    else
      q = static_cast<uint64_t>(static_cast<u128>(n) * n * (static_cast<u128>(m) * m - static_cast<u128>(Y) * Y) /
                                (static_cast<u128>(m) * m));
    int64_t X = q < (uint64_t{1} << 52) ? static_cast<int64_t>(std::sqrt(static_cast<double>(q)))
                                        : static_cast<int64_t>(std::sqrt(static_cast<long double>(q)));
    while (X > 0 && static_cast<uint64_t>(X) * static_cast<uint64_t>(X) > q) --X;
    while (static_cast<uint64_t>(X + 1) * static_cast<uint64_t>(X + 1) <= q) ++X;
    return X;
  }

  int64_t y1_, y2_, sum_, n_, m_;
};

struct RowSpan {
  bool ok = false;
  int64_t l = 0, r = -1;
};

RowSpan RowOf(const EllipseRows& e, int64_t y) {
  RowSpan s;
  s.ok = e.Row(y, s.l, s.r);
  return s;
}

// The pixels of a row whose four neighbours are inside too.
RowSpan InteriorOf(const RowSpan& above, const RowSpan& row, const RowSpan& below) {
  RowSpan s;
  if (!above.ok || !row.ok || !below.ok) return s;
  s.l = std::max({row.l + 1, above.l, below.l});
  s.r = std::min({row.r - 1, above.r, below.r});
  s.ok = s.l <= s.r;
  return s;
}

int Clip(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, INT32_MAX)); }

}  // namespace

namespace canvas_raster {

void FillPolygon(const Target& t, const TPoint* pts, int n, const Ink& ink) {
  if (n < 3 || t.Empty()) return;
  thread_local std::vector<PolygonEdge> edgeStore, activeStore;
  std::vector<PolygonEdge>& edges = edgeStore;
  std::vector<PolygonEdge>& active = activeStore;
  edges.clear();
  int64_t top = INT64_MAX, bottom = INT64_MIN;
  for (int i = 0; i < n; ++i) {
    TPoint a = pts[i], b = pts[(i + 1) % n];
    if (a.Y == b.Y) continue;
    if (a.Y > b.Y) std::swap(a, b);
    PolygonEdge e{};
    e.xa = a.X, e.ya = a.Y, e.yb = b.Y;
    e.dx = static_cast<int64_t>(b.X) - a.X;
    e.dy = static_cast<int64_t>(b.Y) - a.Y;
    edges.push_back(e);
    top = std::min(top, e.ya);
    bottom = std::max(bottom, e.yb);
  }
  if (edges.empty()) return;
  // Rows ya .. yb - 1 of each edge; only those on the bitmap are walked.
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, t.h);
  if (y0 >= y1) return;
  std::sort(edges.begin(), edges.end(), [](const PolygonEdge& a, const PolygonEdge& b) { return a.ya < b.ya; });
  active.clear();
  size_t next = 0;
  for (int64_t y = y0; y < y1; ++y) {
    for (; next < edges.size() && edges[next].ya <= y; ++next) {
      if (edges[next].yb <= y) continue;
      active.push_back(edges[next]);
      active.back().Start(y);
    }
    // The crossings keep nearly the same order from row to row: an
    // insertion sort is all but linear.
    for (size_t i = 1; i < active.size(); ++i) {
      if (active[i - 1].x <= active[i].x) continue;
      const PolygonEdge e = active[i];
      size_t j = i;
      for (; j > 0 && active[j - 1].x > e.x; --j) active[j] = active[j - 1];
      active[j] = e;
    }
    for (size_t i = 0; i + 1 < active.size(); i += 2)
      if (active[i].x < active[i + 1].x) Span(t, static_cast<int>(y), Clip(active[i].x), Clip(active[i + 1].x), ink);
    size_t keep = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      if (active[i].yb <= y + 1) continue;
      active[i].Next();
      if (keep != i) active[keep] = active[i];
      ++keep;
    }
    active.resize(keep);
  }
}

}  // namespace canvas_raster

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const Target t(*bitmap_);
  if (x1 == x2 || y1 == y2 || t.Empty()) return;
  const PenSetup pen = MakePen(Pen, Brush);
  // As for Rectangle: a pen of width w reaches e pixels out and s in. The
  // brush fills the inner ellipse's interior, the pen the rest of the outer
  // one, so no pixel is written twice. Dashes are not followed round the
  // curve; the outline is solid.
  const int64_t e = (pen.width - 1) / 2, s = pen.width - 1 - e;
  const EllipseRows box(x1, y1, x2, y2);
  const EllipseRows outer(int64_t{x1} - e, int64_t{y1} - e, int64_t{x2} + e, int64_t{y2} + e);
  const EllipseRows inner(int64_t{x1} + s, int64_t{y1} + s, int64_t{x2} - s, int64_t{y2} - s);
  const Ink brush(Brush.Color, pmCopy);
  const bool fill = Brush.Style == bsSolid;
  const int64_t top = std::max<int64_t>(int64_t{y1} - (pen.visible ? e : 0), 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y2} + (pen.visible ? e : 0), t.h);
  if (!pen.visible) {
    if (!fill) return;
    for (int64_t y = top; y < bottom; ++y) {
      const RowSpan r = RowOf(box, y);
      if (r.ok) Span(t, static_cast<int>(y), Clip(r.l), Clip(r.r + 1), brush);
    }
    return;
  }
  // Inner rows slide through a window of three; a one-pixel pen's outer
  // ellipse is the inner one.
  const bool thin = e == 0 && s == 0;
  RowSpan above = RowOf(inner, top - 1), row = RowOf(inner, top);
  for (int64_t y = top; y < bottom; ++y) {
    const RowSpan below = RowOf(inner, y + 1);
    const RowSpan hole = InteriorOf(above, row, below);
    const RowSpan out = thin ? row : RowOf(outer, y);
    above = row;
    row = below;
    if (!out.ok) continue;
    const int line = static_cast<int>(y);
    if (hole.ok) {
      if (fill) Span(t, line, Clip(hole.l), Clip(hole.r + 1), brush);
      SpanMinus(t, line, Clip(out.l), Clip(out.r + 1), Clip(hole.l), Clip(hole.r + 1), pen.ink);
    } else {
      Span(t, line, Clip(out.l), Clip(out.r + 1), pen.ink);
    }
  }
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  const Target t(*bitmap_);
  const int n = static_cast<int>(points.size());
  if (n < 2 || t.Empty()) return;
  if (Brush.Style == bsSolid) FillPolygon(t, points.data(), n, Ink(Brush.Color, pmCopy));
  const PenSetup pen = MakePen(Pen, Brush);
  int64_t phase = 0;
  for (int i = 0; i < n; ++i) {
    const TPoint& a = points[i];
    const TPoint& b = points[(i + 1) % n];
    StrokeSegment(t, pen, a.X, a.Y, b.X, b.Y, phase);
  }
}

// ---- Flood fill ---------------------------------------------------------------

namespace {

struct Seg {
  int x1, x2, y, dy;
};

// Span filling with an explicit stack: each popped span is scanned once,
// pixels are set as they are found, and only the row stretches that can
// hold unfilled pixels are pushed.
template <class Inside, class Set>
void SpanFill(int x, int y, int w, int h, Inside inside, Set set) {
  thread_local std::vector<Seg> stack;
  stack.clear();
  stack.push_back({x, x, y, 1});
  stack.push_back({x, x, y - 1, -1});
  while (!stack.empty()) {
    Seg s = stack.back();
    stack.pop_back();
    if (s.y < 0 || s.y >= h) continue;
    int x1 = std::max(s.x1, 0), x2 = std::min(s.x2, w - 1);
    if (x1 > x2) continue;
    const int row = s.y;
    int cx = x1;
    if (inside(cx, row)) {
      while (cx > 0 && inside(cx - 1, row)) set(--cx, row);
      if (cx < x1) stack.push_back({cx, x1 - 1, row - s.dy, -s.dy});
    }
    while (x1 <= x2) {
      while (x1 < w && inside(x1, row)) set(x1++, row);
      if (x1 > cx) stack.push_back({cx, x1 - 1, row + s.dy, s.dy});
      if (x1 - 1 > x2) stack.push_back({x2 + 1, x1 - 1, row - s.dy, -s.dy});
      ++x1;
      while (x1 < x2 && !inside(x1, row)) ++x1;
      cx = x1;
    }
  }
}

template <int BPP>
void FloodFillAs(const Target& t, int x, int y, TColor color, TFillStyle style, TColor fillColour) {
  const uint8_t cb = static_cast<uint8_t>(GetBValue(color)), cg = static_cast<uint8_t>(GetGValue(color)),
                cr = static_cast<uint8_t>(GetRValue(color));
  const bool real = color <= 0xFFFFFF;  // a value with a high byte matches no pixel
  const Ink ink(fillColour, pmCopy);
  auto matches = [&](const uint8_t* p) { return real && p[0] == cb && p[1] == cg && p[2] == cr; };
  auto set = [&](int px, int py) { PutPixel<BPP, pmCopy>(t.At(px, py), ink); };
  const bool first = matches(t.At(x, y));
  if (style == fsSurface) {
    // Filled pixels stop matching, which ends the walk; with the fill
    // colour equal to the surface nothing would change, so nothing is done.
    if (!first || fillColour == color) return;
    SpanFill(
        x, y, t.w, t.h, [&](int px, int py) { return matches(t.At(px, py)); }, set);
    return;
  }
  if (first) return;
  if (fillColour == color) {
    // Filled pixels become border, so they end the walk themselves.
    SpanFill(
        x, y, t.w, t.h, [&](int px, int py) { return !matches(t.At(px, py)); }, set);
    return;
  }
  // Filled pixels still differ from the border: remember them.
  std::vector<uint64_t> done((static_cast<size_t>(t.w) * t.h + 63) / 64, 0);
  auto seen = [&](int px, int py) {
    const size_t i = static_cast<size_t>(py) * t.w + px;
    return (done[i >> 6] >> (i & 63)) & 1;
  };
  SpanFill(
      x, y, t.w, t.h, [&](int px, int py) { return !seen(px, py) && !matches(t.At(px, py)); },
      [&](int px, int py) {
        const size_t i = static_cast<size_t>(py) * t.w + px;
        done[i >> 6] |= uint64_t{1} << (i & 63);
        set(px, py);
      });
}

}  // namespace

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  const Target t(*bitmap_);
  if (x < 0 || y < 0 || x >= t.w || y >= t.h) return;
  const TColor fill = Brush.Color & 0xFFFFFF;
  if (t.bpp == 4)
    FloodFillAs<4>(t, x, y, color, style, fill);
  else
    FloodFillAs<3>(t, x, y, color, style, fill);
}
