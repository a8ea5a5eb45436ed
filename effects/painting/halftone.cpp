#include "effects/painting/halftone.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace {

// The segments are written straight into the rows, with the canvas's raster
// rules: a line from (x, y1) to (x, y2) paints y1 .. y2 - 1; all clipped.
// The rows are looked up once: a segment steps from row to row at every
// pixel.
struct Painter {
  explicit Painter(TBitmap& bmp) : w(bmp.Width()), h(bmp.Height()), rows(h) {
    for (int y = 0; y < h; ++y) rows[y] = bmp.ScanLine(y);
  }
  int w, h;
  std::vector<uint8_t*> rows;
  void Pixel(int x, int y, const int bgr[3]) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    uint8_t* p = rows[y] + x * 3;
    p[0] = static_cast<uint8_t>(bgr[0]);
    p[1] = static_cast<uint8_t>(bgr[1]);
    p[2] = static_cast<uint8_t>(bgr[2]);
  }
  void Column(int x, int from, int to, const int bgr[3]) {
    if (x < 0 || x >= w) return;
    for (int y = std::max(from, 0); y < std::min(to, h); ++y) Pixel(x, y, bgr);
  }
};

}  // namespace

void RenderHalftoneLines(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RequireWorkBitmap(src, "RenderHalftoneLines");
  RequireWorkBitmap(dst, "RenderHalftoneLines");
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw EInvalidGraphic("RenderHalftoneLines: source of " + std::to_string(src.Width()) + " x " +
                          std::to_string(src.Height()) + " and destination of " + std::to_string(dst.Width()) + " x " +
                          std::to_string(dst.Height()) + " differ in size");
  const int w = src.Width(), h = src.Height();
  const int s = Slider(ctx, HalftoneSlot::Abstraction) / 2 + 4;
  Painter paint(dst);

  int cx = 0, cy = 0;
  int previous[3] = {255, 255, 255};  // tint of the previous column, B, G, R
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, h, 2, 3);

  // Darkness of the block offset by half a cell from the cell at (x0, y0).
  // The first cell of a row is taken whatever the width, so on a picture
  // narrower than one and a half cells its block and colour pixel are held
  // to the last column.
  auto darkness = [&](int x0, int y0) {
    const int bx = x0 + s / 2, by = y0 + s / 2;
    int64_t sum = 0;
    for (int y = by; y < by + s; ++y) {
      const uint8_t* row = src.ScanLine(y);
      for (int x = bx; x < bx + s; ++x) {
        const uint8_t* p = row + std::min(x, w - 1) * 3;
        sum += 2 * p[2] + p[1] + p[0];
      }
    }
    return 255 - static_cast<int>(sum / (4 * s * s));
  };
  // The segment of each column of a cell row: its half length, the reach
  // of its end pixels and the pen's share of its tint.
  struct Segment {
    int half, reach, share;
  };
  const int cellsPerRow = 1 + std::max(0, (w - s - s / 2) / s), columns = cellsPerRow * s;
  // The segments of a cell row whose cells have darkness k[0 .. cellsPerRow).
  auto segmentsOf = [&](const int* k, Segment* out) {
    double a = 0.0;
    double step = 0.2L;
    for (int j = 0; j < cellsPerRow; ++j) {
      const int target = k[j] / (255 / s);
      for (int i = 0; i < s; ++i, ++out) {
        out->half = static_cast<int>(std::floor(a / 2));
        out->share = static_cast<int>(std::floor(255.0L * a - 255.0L * std::floor(a)));
        out->reach = static_cast<int>(std::ceil(a / 2));

        // The length moves towards the target, faster the longer it moves
        // one way; arithmetic in extended precision, stored as double.
        const long double whole = std::floor(a);
        if (whole < target - static_cast<long double>(step)) {
          a = static_cast<double>(static_cast<long double>(a) + step);
          step = static_cast<double>(static_cast<long double>(step) + 0.07L);
        } else if (whole > target + static_cast<long double>(step)) {
          a = static_cast<double>(static_cast<long double>(a) - step);
          step = static_cast<double>(static_cast<long double>(step) + 0.07L);
        } else {
          step = 0.2L;
        }
        if (step > 2.5) step = 2.5;
        if (s > 15 && a > s - 1.5) a = s - 1.5;
        if (a < 1.1L) a = 1.1L;
      }
    }
  };
  // The source alone decides the darkness and the segments (the length
  // starts again on each cell row), so they are worked out on the other
  // threads a stretch of cell rows ahead: the next stretch while this
  // thread paints the current one, so the walk waits for the threads once
  // at the start rather than at every stretch. The painting stays in order:
  // the cell rows overlap and the tint carries on.
  const int cellRows = h - s - s / 2 - 1 > 0 ? (h - s - s / 2 - 1 + s - 1) / s : 0;
  struct Stretch {
    int from = 0, end = 0;  // the cell rows held
    std::vector<int> dark;
    std::vector<Segment> segments;
  };
  const int stretchRows = std::clamp(cellRows, 1, 32), grain = BandRows(w * s, 1);
  Stretch stretches[2];
  for (Stretch& st : stretches) {
    st.dark.resize(static_cast<size_t>(stretchRows) * cellsPerRow);
    st.segments.resize(static_cast<size_t>(stretchRows) * columns);
  }
  auto fill = [&, stretchRows, grain](Stretch& st, int from) {
    st.from = from;
    st.end = std::min(cellRows, from + stretchRows);
    ParallelRows(st.end - from, grain, [&](int first, int end) {
      for (int i = first; i < end; ++i) {
        int* k = &st.dark[static_cast<size_t>(i) * cellsPerRow];
        for (int j = 0; j < cellsPerRow; ++j) k[j] = darkness(j * s, (from + i) * s);
        segmentsOf(k, &st.segments[static_cast<size_t>(i) * columns]);
      }
    });
  };
  BackgroundJobs ahead;  // after the stretches: waited for before they go
  int current = 0;
  if (cellRows > 0) fill(stretches[0], 0);
  if (stretches[0].end < cellRows) ahead.Start([&, from = stretches[0].end] { fill(stretches[1], from); });
  // Cell row r's place in the stretch that holds it.
  auto hold = [&](int r) {
    if (r >= stretches[current].end) {
      ahead.Wait();
      current ^= 1;
      if (stretches[current].end < cellRows)
        ahead.Start([&, next = &stretches[current ^ 1], from = stretches[current].end] { fill(*next, from); });
    }
    return static_cast<size_t>(r - stretches[current].from);
  };

  while (cy < h - s - s / 2 - 1) {
    const size_t row = hold(cy / s);
    const int k = stretches[current].dark[row * cellsPerRow + cx / s];
    const Segment* segment = &stretches[current].segments[row * columns + cx];

    const int intensity = Slider(ctx, HalftoneSlot::ColorIntensity);
    const uint8_t* v = src.ScanLine(cy + s) + std::min(cx + s, w - 1) * 3;
    int pen[3];
    for (int c = 0; c < 3; ++c) pen[c] = v[c] * intensity / 100 + (100 - intensity) * (255 - k) / 165;

    const int centre = cy + s + s / 2;
    for (int i = 0; i < s; ++i) {
      const int x = cx + i;
      const Segment& g = segment[i];
      paint.Column(x, centre - g.half, centre + g.half, pen);
      int tint[3], end[3];
      for (int c = 0; c < 3; ++c) {
        tint[c] = (g.share * pen[c] + (255 - g.share) * 255) / 255;
        end[c] = (pen[c] + tint[c] + previous[c]) / 3;
      }
      paint.Pixel(x, centre - g.reach, end);
      paint.Pixel(x, centre + g.reach - 1, end);
      std::copy(tint, tint + 3, previous);
    }

    cx += s;
    if (cx > w - s - s / 2) {
      cx = 0;
      cy += s;
    }
    if (cy % 50 == 0 && !ctx.PanelVisible()) ShowProgress(ctx, cy, h, 2, 3);
    if (cy % 100 == 0) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
    }
  }
}

// The picture is padded with 25 pixels of its own edges so that the turns
// bring no white in at the corners, turned to the angle of slot 1,
// halftoned, turned back and cut to its size around its centre.
TBitmap RenderTurnedHalftone(RenderContext& ctx, const TBitmap& window) {
  constexpr int kBorder = 25;
  const int w = window.Width(), h = window.Height();
  TBitmap padded(w + 2 * kBorder, h + 2 * kBorder);
  padded.Canvas().Draw(kBorder, kBorder, window);
  const int pw = padded.Width(), ph = padded.Height();
  CopyBlock(padded, kBorder, 0, kBorder, ph, 0, 0);                      // left
  CopyBlock(padded, 0, kBorder, pw, kBorder, 0, 0);                      // top
  CopyBlock(padded, pw - 2 * kBorder, 0, kBorder, ph, pw - kBorder, 0);  // right
  CopyBlock(padded, 0, ph - 2 * kBorder, pw, kBorder, 0, ph - kBorder);  // bottom

  // Each picture is let go as soon as the next step no longer reads it: the
  // turned pictures are twice the window's size and more.
  const int angle = Slider(ctx, HalftoneSlot::Angle);
  TBitmap turned;
  RotateBitmapToBounds(ctx, padded, turned, angle);
  padded = TBitmap();
  TBitmap lines(turned.Width(), turned.Height());
  RenderHalftoneLines(ctx, turned, lines);
  // Only the window's size around the centre of the turn back is kept.
  RotateBitmapToBoundsCentre(ctx, lines, turned, -angle, w, h);
  return turned;
}

namespace {

FullSizeOutcome HalftoneFullSize(RenderContext& ctx) {
  TBitmap drawing = RenderTurnedHalftone(ctx, ctx.SourcePane());
  SoftenBitmap(drawing);
  SharpenBitmap(drawing);
  SharpenBitmap(drawing);
  TBitmap& result = ctx.ResultPane();
  result.Assign(drawing);
  ApplyFinishOptions(ctx, result, result);
  return {};
}

void HalftonePreview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  TBitmap d = RenderTurnedHalftone(ctx, crop);
  SoftenBitmap(d);
  SharpenBitmap(d);
  SharpenBitmap(d);
  ApplyFinishOptions(ctx, d, preview);
}

// Sharpened once only, and without the finishing options.
void HalftoneBrush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  dst = RenderTurnedHalftone(ctx, src);
  SoftenBitmap(dst);
  SharpenBitmap(dst);
}

}  // namespace

extern const EffectDescriptor HalftoneEffect = {
    .Number = 26,
    .ListText = "Linear halftoning",
    .ListEntry = {.Entry = 230},
    .Defaults = {12, 45, 100, 0, 0},
    .Captions = {caption::LevelOfAbstraction, caption::Angle, caption::ColorIntensity, NoCaption, NoCaption},
    .Ranges = {{{0, 255, 5}, {0, 360, 7}, {0, 100, 5}, {0, 255, 5}, {0, 255, 5}}},
    .VisibleSlots = {0, 1, 2},
    .FullSize = HalftoneFullSize,
    .Run = {.RestoresZoom = true},
    .Preview = HalftonePreview,
    .Brush = HalftoneBrush,
};
