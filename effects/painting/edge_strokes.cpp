/*
 * Draws dark strokes along the luminance edges of a picture onto a white one, and holds the
 * tables, grey plane and row schedulers such strokes need. DrawEdgeStrokes whitens the
 * destination, then StrokeRounds alternates between progress and stop tests on the calling thread
 * and a batch of rows handed to LayInBands. There each band reads the source, looks its stroke
 * directions up in a table filled once, and darkens only its own picture rows, so threads share no
 * written row. Finishing options follow only when the run was not stopped.
 */
#include "effects/painting/edge_strokes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"

namespace edge_strokes {

void LuminanceRow(const uint8_t* row, int width, int* out) {
  for (int x = 0; x < width; ++x, row += 3) out[x] = (30 * row[2] + 59 * row[1] + 11 * row[0]) / 100;
}

namespace {

std::vector<uint8_t*> RowsOf(TBitmap& picture) {
  std::vector<uint8_t*> rows(picture.Height());
  for (int y = 0; y < picture.Height(); ++y) rows[y] = picture.ScanLine(y);
  return rows;
}

}  // namespace

StrokePainter::StrokePainter(TBitmap& picture) : PixelStrokePainter<3>(RowsOf(picture), picture.Width()) {}

// The touched range starts empty, first at height and end at 0, so the min and max in Touch take
// over the first rows given.
GreyPlane::GreyPlane(int width, int height)
    : width_(width), height_(height), bytes_(static_cast<size_t>(width) * height, 255), touchedFirst_(height) {}

// The painter keeps raw pointers into bytes_, so it must not outlive the plane.
GreyPainter GreyPlane::Painter() {
  std::vector<uint8_t*> rows(height_);
  for (int y = 0; y < height_; ++y) rows[y] = bytes_.data() + static_cast<size_t>(y) * width_;
  return GreyPainter(std::move(rows), width_, bytes_.data());
}

void GreyPlane::PutInto(TBitmap& picture) {
  const int from = touchedFirst_;
  ParallelRows(touchedEnd_ - from, BandRows(width_, 16), [&](int first, int end) {
    for (int y = from + first; y < from + end; ++y) {
      const uint8_t* g = bytes_.data() + static_cast<size_t>(y) * width_;
      uint8_t* out = picture.ScanLine(y);
      for (int x = 0; x < width_; ++x, out += 3) out[0] = out[1] = out[2] = g[x];
    }
  });
  touchedFirst_ = height_, touchedEnd_ = 0;
}

namespace {

// The cosine and sine of angle(gx, gy) for every gradient, on all threads.
template <class Angle>
void FillDirections(std::vector<Direction>& cells, Angle angle) {
  // Gradients run from -255 to 255, 511 values each way, and the index must match DirectionTable's
  // operator(): (0, 0) lands in cell 255 * 511 + 255 = 130560.
  cells.resize(511 * 511);
  ParallelRows(511, 8, [&](int first, int end) {
    for (int i = first; i < end; ++i)
      for (int j = 0; j < 511; ++j) {
        const long double a = angle(i - 255, j - 255);
        cells[i * 511 + j] = {std::cos(a), std::sin(a)};
      }
  });
}

}  // namespace

const DirectionTable& Directions() {
  static DirectionTable table;
  static std::once_flag filled;
  std::call_once(filled, [] {
    FillAngleTable();
    // The table holds only a bare pointer, so the cells are static too and live as long as it
    // does.
    static std::vector<Direction> cells;
    FillDirections(cells, [](int gx, int gy) -> long double { return AngleTable(gx, gy); });
    table.cells_ = cells.data();
  });
  return table;
}

const DirectionTable& ExtendedDirections() {
  static DirectionTable table;
  static std::once_flag filled;
  std::call_once(filled, [] {
    static std::vector<Direction> cells;
    FillDirections(cells, [](int gx, int gy) {
      // Dividing in long double keeps the fraction that integer division would drop: gx 2, gy 1
      // gives atan(0.5) + 1.5707, about 2.034.
      return gx == 0 ? 3.14159L : std::atan(static_cast<long double>(gy) / gx) + 1.5707L;
    });
    table.cells_ = cells.data();
  });
  return table;
}

bool StrokeRounds(int h, int least, const std::function<bool(int y)>& after,
                  const std::function<void(int first, int stop)>& lay) {
  using Clock = std::chrono::steady_clock;
  // `least` must be at least 1, or a round would cover no rows and y would never advance.
  int round = least;
  for (int y = 1; y <= h - 2;) {
    const int end = std::min(h - 1, y + round);
    int stop = end;
    for (int r = y; r < end; ++r)
      if (r > 1 && after(r - 1)) {
        stop = r;
        break;
      }
    const auto start = Clock::now();
    // A stop at the round's first row makes this an empty range, which lay has to accept.
    lay(y, stop);
    if (stop < end) return false;
    const auto took = Clock::now() - start;
    y = end;
    if (took < std::chrono::milliseconds(4))
      round = std::min(round * 2, h);
    else if (took > std::chrono::milliseconds(16))
      round = std::max(round / 2, least);
  }
  return h < 3 || !after(h - 2);
}

void LayInBands(int h, int y, int stop, int reach, int band, const StrokeRows& strokeRows) {
  const int paintFirst = std::max(0, y - reach), paintEnd = std::min(h, stop + reach);
  ParallelRows(paintEnd - paintFirst, band, [&](int first, int last) {
    first += paintFirst;
    last += paintFirst;
    // A band needs the strokes starting up to `reach` rows outside it: with reach 10, picture rows
    // 100 to 149 take those of pixel rows 90 to 159, cut to the round.
    strokeRows(std::max(y, first - reach), std::min(stop, last + reach), first, last);
  });
}

void LayInTwoTurns(int y, int stop, int reach, int grain, const RowBand& strokeRows) {
  const int rows = stop - y;
  if (rows <= 0) return;
  // Rounding down keeps every band at least 2 * reach rows high unless there is just one, so the
  // strokes of two bands in the same turn cannot meet across the band between them. 100 rows with
  // reach 10 and grain 16 make 5 bands: 0, 2 and 4, then 1 and 3.
  const int bands = std::max(1, rows / std::max({2 * reach, grain, 1}));
  const auto band = [&](int i) {
    strokeRows(y + static_cast<int>(static_cast<int64_t>(rows) * i / bands),
               y + static_cast<int>(static_cast<int64_t>(rows) * (i + 1) / bands));
  };
  for (const int turn : {0, 1})
    ParallelRows((bands - turn + 1) / 2, 1, [&](int first, int end) {
      for (int k = first; k < end; ++k) band(2 * k + turn);
    });
}

}  // namespace edge_strokes

using namespace edge_strokes;

void DrawEdgeStrokes(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int threshold, int tone,
                     int length) {
  RequireWorkBitmap(source, "DrawEdgeStrokes");
  // The strokes are drawn over a white destination; keep the source apart
  // when the caller passes one picture as both.
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;
  const DirectionTable& directions = Directions();

  const int w = src.Width(), h = src.Height();
  destination.Assign(src);
  destination.Fill(clWhite);
  ctx.CenterImages();
  if (h < 3) {
    ApplyFinishOptions(ctx, destination, destination);
    return;
  }

  // Subtracted from each stroke's darkness: tone 110 gives 10, a lighter stroke, and a tone well
  // above 150 gives a negative shift, a darker one.
  const int toneShift = (150 - tone) / 4;
  // The most rows a stroke reaches either side of its pixel: m is at most
  // 255, and no step is longer than its number.
  const int reach = std::max(0, ((255 / 4) * length) / 50);
  // The strokes of pixel rows [first, end) that fall in picture rows
  // [paintFirst, paintEnd).
  auto strokeRows = [&](int first, int end, int paintFirst, int paintEnd) {
    if (first >= end) return;
    StrokePainter painter(destination);
    painter.KeepToRows(paintFirst, paintEnd);
    LuminanceRows rows(src, first);
    for (int y = first; y < end; ++y) {
      rows.Next(y);
      for (int x = 1; x <= w - 2; ++x) {
        const Gradient g = SobelAt(rows.up, rows.mid, rows.down, x);
        // A flat spot has gx = gy = 0 and counts as nearly diagonal, so it gets no stroke even at
        // threshold 0.
        if (g.m < threshold || NearlyDiagonal(g)) continue;
        const Direction& a = directions(g.gx, g.gy);
        // With m 100, length 50 and toneShift 10 the last step is 25 and the darkness falls from
        // 40 to 15. Step 0 hits the centre pixel from both sides, so it loses 80.
        painter.Stroke(x, y, a.cos, a.sin, ((g.m / 4) * length) / 50, ((g.m / 2) * length) / 50 - toneShift);
      }
    }
  };
  // What a one-thread loop does after pixel row y: progress, and every 20
  // rows the event loop and the stop test. True when the run is to stop.
  auto afterRow = [&](int y) {
    // While the panel is visible, progress, event loop and stop test are all skipped, so the run
    // goes through to the end.
    if (ctx.PanelVisible()) return false;
    ShowProgress(ctx, y * 100 / h, 99, 1, 2);
    if (y % 20 != 0) return false;
    ctx.ProcessMessages();
    ctx.RefreshResultPane();
    return ctx.StopRequested();
  };

  // At 4 * reach rows or more, a band works out strokes from at most half as many rows again as it
  // paints.
  const int band = std::max(4 * reach, BandRows(w, 16));
  const bool finished = StrokeRounds(h, band * WorkerThreads(), afterRow,
                                     [&](int y, int stop) { LayInBands(h, y, stop, reach, band, strokeRows); });
  if (!finished) return;
  ApplyFinishOptions(ctx, destination, destination);
}
