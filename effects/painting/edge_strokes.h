#pragma once
// Pencil strokes along the luminance edges of a picture: the edge layer of
// several paintings, and the stroke machinery of the Sobel pencil sketches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/render_context.h"

// Redraws the edges of `source` as dark strokes on white into `destination`
// (which takes the source's size), then applies the panel's finishing
// options to it. `threshold` is the smallest edge strength that gets a
// stroke, `tone` shifts every stroke's darkness by (tone - 150) div 4, and
// `length` scales steps and darkness in fiftieths.
void DrawEdgeStrokes(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int threshold, int tone,
                     int length);

namespace edge_strokes {

// (30 R + 59 G + 11 B) div 100 of each pixel of a 24-bit row.
void LuminanceRow(const uint8_t* row, int width, int* out);

struct Gradient {
  int gx, gy, m;
};

// The luminance rows around pixel rows first, first + 1, ... of a 24-bit
// picture, three kept at a time.
class LuminanceRows {
 public:
  LuminanceRows(const TBitmap& source, int first) : source_(source) {
    for (auto& row : lum_) row.resize(source.Width());
    LuminanceRow(source.ScanLine(first - 1), source.Width(), lum_[(first - 1) % 3].data());
    LuminanceRow(source.ScanLine(first), source.Width(), lum_[first % 3].data());
  }
  // Moves on to pixel row y, the next after the last (or `first`).
  void Next(int y) {
    LuminanceRow(source_.ScanLine(y + 1), source_.Width(), lum_[(y + 1) % 3].data());
    up = lum_[(y - 1) % 3].data();
    mid = lum_[y % 3].data();
    down = lum_[(y + 1) % 3].data();
  }
  const int *up = nullptr, *mid = nullptr, *down = nullptr;

 private:
  const TBitmap& source_;
  std::vector<int> lum_[3];
};

// Sobel gradients divided by 4 (left minus right, top minus bottom) at
// column x of the luminance rows around it, and m = (|gx| + |gy|) div 2.
inline Gradient SobelAt(const int* up, const int* mid, const int* down, int x) {
  int gx = ((up[x - 1] + 2 * mid[x - 1] + down[x - 1]) - (up[x + 1] + 2 * mid[x + 1] + down[x + 1])) / 4;
  int gy = ((up[x - 1] + 2 * up[x] + up[x + 1]) - (down[x - 1] + 2 * down[x] + down[x + 1])) / 4;
  gx = gx < -255 ? -255 : (gx > 255 ? 255 : gx);
  gy = gy < -255 ? -255 : (gy > 255 ? 255 : gy);
  const int ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
  return {gx, gy, (ax + ay) / 2};
}

// Nearly equal gradients (diagonal edges included) get no edge stroke.
inline bool NearlyDiagonal(const Gradient& g) {
  const int d = (g.gx < 0 ? -g.gx : g.gx) - (g.gy < 0 ? -g.gy : g.gy);
  return d <= 1 && d >= -1;
}

// The cosine and sine of AngleTable's angles in extended precision, worked
// out once for the process (about 8 MB): the library's extended sine and
// cosine cost more than the rest of a stroke. Directions() fills the table
// on its first call (the angle table too) and may be called from any thread.
struct Direction {
  long double cos, sin;
};
class DirectionTable {
 public:
  const Direction& operator()(int gx, int gy) const { return cells_[(gx + 255) * 511 + (gy + 255)]; }

 private:
  friend const DirectionTable& Directions();
  friend const DirectionTable& ExtendedDirections();
  Direction* cells_ = nullptr;
};
const DirectionTable& Directions();
// The same for the angles ArcTan(gy / gx) + 1.5707 kept in extended
// precision (3.14159 where gx is 0), as the colour sketch takes them.
const DirectionTable& ExtendedDirections();

// Toward minus infinity, exactly, for |v| below 2^31. The direct
// conversion of an extended value switches the x87 rounding mode twice and
// costs more than the rest of a stroke step; this goes through the nearest
// double and corrects that by one where it crossed an integer.
inline int FloorToInt(long double v) {
  int t = static_cast<int>(static_cast<double>(v));
  if (static_cast<long double>(t) > v)
    --t;
  else if (static_cast<long double>(t) + 1 <= v)
    ++t;
  return t;
}

// Pixel rows 1 .. h - 2 of a picture h rows high in rounds, the calling
// thread first: for each row of a round, in order, after(y) runs for the
// row before it as a one-thread loop would have run it after that row
// (event loop, progress, stop test; true ends the run there); then
// lay(first, stop) lays the strokes of the round's pixel rows up to there.
// So a stop leaves every row from it on unstroked; the event loop only sees
// a row done a round later. Rounds start at `least` rows and grow while
// they take under 4 ms. After the last round, after(h - 2). False when
// after() ended the run.
bool StrokeRounds(int h, int least, const std::function<bool(int y)>& after,
                  const std::function<void(int first, int stop)>& lay);

// The strokes of pixel rows [y, stop) that reach no further than `reach`
// rows from their pixel, in bands of `band` picture rows on all threads:
// strokeRows(first, end, paintFirst, paintEnd) lays the strokes of pixel
// rows [first, end) that fall in picture rows [paintFirst, paintEnd). Each
// band lays every stroke that reaches it, so one across two bands is only
// worked out twice.
using StrokeRows = std::function<void(int first, int end, int paintFirst, int paintEnd)>;
void LayInBands(int h, int y, int stop, int reach, int band, const StrokeRows& strokeRows);

// The same without working any stroke out twice: bands of at least
// 2 x reach and `grain` rows, the even ones together on all threads, then the
// odd ones, so no two bands at once darken the same row.
// strokeRows(first, end) lays the strokes of pixel rows [first, end)
// wherever they reach.
void LayInTwoTurns(int y, int stop, int reach, int grain, const RowBand& strokeRows);

// Darkens strokes into a white picture through its row table: a 24-bit
// picture (three bytes a pixel), or a grey plane of one byte a pixel, which
// gives the same drawing in a third of the bytes, as every stroke lowers
// red, green and blue alike.
template <int Bytes>
class PixelStrokePainter {
 public:
  // Rows of `width` pixels; the last column and the last row are never
  // touched.
  PixelStrokePainter(std::vector<uint8_t*> rows, int width)
      : rows_(std::move(rows)), lastX_(width - 2), lastY_(static_cast<int>(rows_.size()) - 2), lastRow_(lastY_) {}

  // Only rows [first, end) are painted from now on (clipped to the picture
  // as before): darkening is the same in any order, so bands of rows can
  // each lay every stroke that reaches them, on threads of their own.
  void KeepToRows(int first, int end) {
    firstY_ = std::max(first, 0);
    lastY_ = std::min(end - 1, lastRow_);
  }

  // Lowers red, green and blue of (px, py) by d (> 0), stopping at 0; the
  // last column and the last row are never touched.
  void Darken(int px, int py, int d) { Darken(Bounds(*this), px, py, d); }

  // A stroke whose step offsets are given: dx[s], dy[s] for s = 0 ..
  // lastStep, darkness base - s.
  void Stroke(int x, int y, const int* dx, const int* dy, int lastStep, int base) {
    // The bounds are copied first, as any byte written might otherwise be
    // one of them and they would be read again at every point.
    const Bounds b(*this);
    for (int s = 0; s <= lastStep; ++s) {
      const int d = base - s;
      if (d <= 0) return;
      Darken(b, x - dx[s], y - dy[s], d);
      Darken(b, x + dx[s], y + dy[s], d);
    }
  }

  // One stroke through (x, y) along the direction (cosA, sinA): steps
  // s = 0 .. lastStep, darkness base - s, both ways from the pixel; the
  // stroke ends at the first step whose darkness is not positive.
  void Stroke(int x, int y, long double cosA, long double sinA, int lastStep, int base) {
    const Bounds b(*this);
    for (int s = 0; s <= lastStep; ++s) {
      const int d = base - s;
      if (d <= 0) return;
      const int dx = FloorToInt(cosA * s), dy = FloorToInt(sinA * s);
      Darken(b, x - dx, y - dy, d);
      Darken(b, x + dx, y + dy, d);
    }
  }

  uint8_t* Row(int y) const { return rows_[y]; }

 protected:
  // Whether every point within `reach` columns and rows of (x, y) may be
  // darkened.
  bool Inside(int x, int y, int reach) const {
    return x - reach >= 0 && x + reach <= lastX_ && y - reach >= firstY_ && y + reach <= lastY_;
  }

 private:
  struct Bounds {
    uint8_t* const* rows;
    int lastX, firstY, lastY;
    explicit Bounds(const PixelStrokePainter& p)
        : rows(p.rows_.data()), lastX(p.lastX_), firstY(p.firstY_), lastY(p.lastY_) {}
  };
  static void Darken(const Bounds& b, int px, int py, int d) {
    if (px < 0 || py < b.firstY || px > b.lastX || py > b.lastY) return;
    uint8_t* p = b.rows[py] + Bytes * px;
    for (int c = 0; c < Bytes; ++c) p[c] = p[c] > d ? static_cast<uint8_t>(p[c] - d) : 0;
  }

  std::vector<uint8_t*> rows_;
  int lastX_, lastY_, lastRow_, firstY_ = 0;
};

// A 24-bit picture's painter.
class StrokePainter : public PixelStrokePainter<3> {
 public:
  explicit StrokePainter(TBitmap& picture);
};

// A grey plane's painter: its rows follow each other `width` bytes apart
// from `origin`.
class GreyPainter : public PixelStrokePainter<1> {
 public:
  GreyPainter(std::vector<uint8_t*> rows, int width, uint8_t* origin)
      : PixelStrokePainter<1>(std::move(rows), width), origin_(origin), width_(width) {}
  using PixelStrokePainter<1>::Stroke;
  // The stroke of the given step offsets, whose places in the plane
  // dy[s] x width + dx[s] are given too: a stroke that lies inside whole
  // (no offset beyond its step number) darkens without testing each point.
  void Stroke(int x, int y, const int* dx, const int* dy, const ptrdiff_t* at, int lastStep, int base) {
    if (!Inside(x, y, lastStep)) return Stroke(x, y, dx, dy, lastStep, base);
    uint8_t* centre = origin_ + static_cast<ptrdiff_t>(y) * width_ + x;
    for (int s = 0; s <= lastStep; ++s) {
      const int d = base - s;
      if (d <= 0) return;
      uint8_t* p = centre - at[s];
      *p = *p > d ? static_cast<uint8_t>(*p - d) : 0;
      p = centre + at[s];
      *p = *p > d ? static_cast<uint8_t>(*p - d) : 0;
    }
  }

 private:
  uint8_t* origin_;
  int width_;
};

// A white grey plane of one byte a pixel for painters, and the drawing it
// holds put into a 24-bit picture of its size, the rows that may have
// changed since the last time.
class GreyPlane {
 public:
  GreyPlane(int width, int height);
  GreyPainter Painter();
  // Strokes may have changed rows [first, end) (clipped here).
  void Touch(int first, int end) {
    touchedFirst_ = std::min(touchedFirst_, std::max(first, 0));
    touchedEnd_ = std::max(touchedEnd_, std::min(end, height_));
  }
  // The pixels of `picture` in the rows touched since the last time take
  // the plane's grey, on all threads.
  void PutInto(TBitmap& picture);

 private:
  int width_, height_;
  std::vector<uint8_t> bytes_;
  int touchedFirst_, touchedEnd_ = 0;
};

}  // namespace edge_strokes
