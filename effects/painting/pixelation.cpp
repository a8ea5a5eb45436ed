// The effects "Pixelation" and "Colored dots".
#include "effects/painting/pixelation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/byte_sums.h"
#include "effects/painting/pixelation_internal.h"
#include "effects/painting/prefetch.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

// The result pane shows the work of a full-size run; the preview and the
// manual brush leave it alone.
bool ResultShown(const RenderContext& ctx) { return ctx.Busy() && !ctx.ManualBrushActive(); }

// The window test's first figures, over `count` pixels. A place can only be
// blank when the drawing's bytes there average above 250, each channel sum
// at 251 * count or more.
bool MaybeBlank(int64_t drawn, int64_t count) { return drawn >= 3 * 251 * count; }
// The shape is painted when the detail div count stays below this.
int64_t Room(int64_t err, int64_t count, int level) { return err / count - level - 15; }

// The error (source against drawing) and the drawing's bytes summed over
// every top-left rectangle of each 64 x 64 tile of the picture, kept up to
// date as shapes are painted: a window's first figures take four reads in
// each tile it meets (windows are at most 55 pixels across, so at most four
// tiles), and a painted box rewrites only the sums of the tiles it meets, at
// and below and right of it within each. A tile's sums stay under 2^32.
class TileSums {
 public:
  static constexpr int Side = 64;
  struct Pair {
    uint32_t err, drawn;
  };
  // All tiles, on all threads.
  explicit TileSums(const ShapeRows& rows)
      : rows_(rows), tw_((rows.w + Side - 1) / Side), th_((rows.h + Side - 1) / Side) {
    // Large pages and not cleared: the build writes every entry it reads,
    // and a 12-megapixel picture takes about 100 MB.
    memory_.reset(AllocateInLargePages(static_cast<size_t>(tw_) * th_ * Entries * sizeof(Pair)));
    tiles_ = reinterpret_cast<Pair*>(memory_.get());
    ParallelRows(th_, 1, [&](int ty0, int ty1) {
      for (int ty = ty0; ty < ty1; ++ty)
        for (int tx = 0; tx < tw_; ++tx) {
          Pair* tile = Tile(tx, ty);
          std::fill(tile, tile + Stride, Pair{0, 0});
          Rows(tx, ty, 0, 0);
        }
    });
  }
  // Pixels [x0, x1] x [y0, y1], inside the picture.
  Pair Window(int x0, int y0, int x1, int y1) const {
    uint32_t err = 0, drawn = 0;
    for (int ty = y0 / Side; ty <= y1 / Side; ++ty)
      for (int tx = x0 / Side; tx <= x1 / Side; ++tx) {
        const Pair* tile = Tile(tx, ty);
        const int lx0 = std::max(x0 - tx * Side, 0), lx1 = std::min(x1 - tx * Side, Side - 1) + 1;
        const int ly0 = std::max(y0 - ty * Side, 0), ly1 = std::min(y1 - ty * Side, Side - 1) + 1;
        const Pair a = tile[ly1 * Stride + lx1], b = tile[ly0 * Stride + lx1], c = tile[ly1 * Stride + lx0],
                   d = tile[ly0 * Stride + lx0];
        err += a.err - b.err - c.err + d.err;
        drawn += a.drawn - b.drawn - c.drawn + d.drawn;
      }
    return {err, drawn};
  }
  // The entries of the window's outer corners, each in the tile of the
  // corner pixel.
  void Fetch(int x0, int y0, int x1, int y1) const {
    Prefetch(Entry(x0, y0, 0, 0)), Prefetch(Entry(x1, y0, 1, 0)), Prefetch(Entry(x0, y1, 0, 1)),
        Prefetch(Entry(x1, y1, 1, 1));
  }
  // After the drawing changed within pixels [x0, x1] x [y0, y1] (clipped
  // here to the picture).
  void Repaint(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, rows_.w - 1), y1 = std::min(y1, rows_.h - 1);
    if (x0 > x1 || y0 > y1) return;
    for (int ty = y0 / Side; ty <= y1 / Side; ++ty)
      for (int tx = x0 / Side; tx <= x1 / Side; ++tx) {
        const int ly0 = std::max(y0 - ty * Side, 0), ly1 = std::min(y1 - ty * Side, Side - 1);
        const int lx0 = std::max(x0 - tx * Side, 0), lx1 = std::min(x1 - tx * Side, Side - 1);
        Rows(tx, ty, lx0, ly0, lx1, ly1);
      }
  }

 private:
  static constexpr int Stride = Side + 1;  // entry (lx, ly): the tile's pixels [0, lx) x [0, ly)
  static constexpr int Entries = Stride * Stride;
  Pair* Tile(int tx, int ty) { return tiles_ + (static_cast<size_t>(ty) * tw_ + tx) * Entries; }
  const Pair* Tile(int tx, int ty) const { return tiles_ + (static_cast<size_t>(ty) * tw_ + tx) * Entries; }
  // The entry (dx, dy) right and below pixel (x, y)'s own, in its tile.
  const Pair* Entry(int x, int y, int dx, int dy) const {
    const int tx = x / Side, ty = y / Side;
    return Tile(tx, ty) + (y - ty * Side + dy) * Stride + (x - tx * Side + dx);
  }
  // Rewrites tile (tx, ty)'s entries after its pixels [lx0, lx1] x [ly0,
  // ly1] changed: within those rows, the entries over the changed pixels from
  // the pixels and the ones right of them by the change the last of those
  // saw; the rows below by the change the last rewritten row saw in each
  // column. Entries left of lx0 or above ly0 hold. The build writes column 0.
  __attribute__((noinline)) void Rows(int tx, int ty, int lx0, int ly0, int lx1 = Side - 1, int ly1 = Side - 1) {
    Pair* tile = Tile(tx, ty);
    const int x0 = tx * Side, y0 = ty * Side;
    const int width = std::min(Side, rows_.w - x0), height = std::min(Side, rows_.h - y0);
    lx1 = std::min(lx1, width - 1), ly1 = std::min(ly1, height - 1);
    const bool below = ly1 + 1 < height;
    const int n = width - lx0;  // entries lx0 + 1 .. width of a row change
    // Entry row ly1 + 1 as it was.
    Pair before[Side] = {};
    if (below) std::copy_n(tile + (ly1 + 1) * Stride + lx0 + 1, n, before);
    for (int ly = ly0; ly <= ly1; ++ly) {
      Pair* out = tile + (ly + 1) * Stride;
      const Pair* above = out - Stride;
      if (lx0 == 0) out[0] = {0, 0};
      const Pair right = lx1 + 1 < width ? out[lx1 + 1] : Pair{0, 0};  // as it was
      // The row's own sums left of column lx0, which the change leaves.
      uint32_t err = out[lx0].err - above[lx0].err, drawn = out[lx0].drawn - above[lx0].drawn;
      const uint8_t* d = rows_.dst[y0 + ly] + 3 * (x0 + lx0);
      uint8_t diff[3 * Side];
      byte_sums::AbsDiffs(rows_.src[y0 + ly] + 3 * (x0 + lx0), d, 3 * (lx1 - lx0 + 1), diff);
      const uint8_t* e = diff;
      for (int lx = lx0; lx <= lx1; ++lx, e += 3, d += 3) {
        err += e[0] + e[1] + e[2];
        drawn += d[0] + d[1] + d[2];
        out[lx + 1] = {above[lx + 1].err + err, above[lx + 1].drawn + drawn};
      }
      AddToEntries(out + lx1 + 2, width - lx1 - 1, [&](int) {
        return Pair{out[lx1 + 1].err - right.err, out[lx1 + 1].drawn - right.drawn};
      });
    }
    if (!below) return;
    Pair change[Side];
    const Pair* last = tile + (ly1 + 1) * Stride + lx0 + 1;
    for (int i = 0; i < n; ++i) change[i] = {last[i].err - before[i].err, last[i].drawn - before[i].drawn};
    for (int ly = ly1 + 1; ly < height; ++ly)
      AddToEntries(tile + (ly + 1) * Stride + lx0 + 1, n, [&](int i) { return change[i]; });
  }
  template <class Change>
  static void AddToEntries(Pair* out, int n, Change change) {
    for (int i = 0; i < n; ++i) {
      const Pair c = change(i);
      out[i] = {out[i].err + c.err, out[i].drawn + c.drawn};
    }
  }

  const ShapeRows& rows_;
  int tw_, th_;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> memory_;
  Pair* tiles_ = nullptr;
};

}  // namespace

namespace {

// The window of a shape of size s at (x, y): pixels [x0, x1] x [y0, y1].
struct ShapeWindow {
  int x0, y0, x1, y1;
  ShapeWindow(const ShapeRows& rows, int x, int y, int s)
      : x0(std::max(1, x - s / 2)), y0(std::max(1, y - s / 2)), x1(std::min(rows.w - 1, x + s / 2)),
        y1(std::min(rows.h - 1, y + s / 2)) {}
  bool Empty() const { return x0 > x1 || y0 > y1; }
  int64_t Count() const { return static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1); }
};

// The verdict once the window's error and drawing total are known: the
// source's channel means, the drawing's channel means and the detail follow
// only when the outcome still depends on them, and the detail pass ends as
// soon as the detail alone rules painting out. The integer results are
// those of the full sums.
ShapeDecision DecideFromTotals(const ShapeRows& rows, const ShapeWindow& win, int64_t err, int64_t drawn,
                               int level) {
  using namespace byte_sums;
  ShapeDecision out;
  const int64_t count = win.Count();
  const bool maybeBlank = MaybeBlank(drawn, count);
  const int64_t room = Room(err, count, level);
  if (!maybeBlank && room <= 0) return out;
  const int n = (win.x1 - win.x0 + 1) * 3, at = win.x0 * 3;

  int64_t sum[3] = {0, 0, 0};
  for (int yy = win.y0; yy <= win.y1; ++yy) {
    uint32_t row[3];
    ChannelSums(rows.src[yy] + at, n, row);
    for (int c = 0; c < 3; ++c) sum[c] += row[c];
  }
  out.b = static_cast<int>(sum[0] / count);
  out.g = static_cast<int>(sum[1] / count);
  out.r = static_cast<int>(sum[2] / count);

  if (maybeBlank) {
    int64_t d[3] = {0, 0, 0};
    for (int yy = win.y0; yy <= win.y1; ++yy) {
      uint32_t row[3];
      ChannelSums(rows.dst[yy] + at, n, row);
      for (int c = 0; c < 3; ++c) d[c] += row[c];
    }
    if (d[0] / count > 250 && d[1] / count > 250 && d[2] / count > 250) {  // still blank
      out.paint = true;
      return out;
    }
  }
  if (room <= 0) return out;

  const int64_t limit = room * count;  // painted while the detail sum stays below this
  const uint8_t mean[3] = {static_cast<uint8_t>(out.b), static_cast<uint8_t>(out.g), static_cast<uint8_t>(out.r)};
  const Pattern pattern(mean[0], mean[1], mean[2]);
  int64_t detail = 0;
  for (int yy = win.y0; yy <= win.y1; ++yy) {
    detail += AbsDiffFrom(rows.src[yy] + at, n, mean, pattern);
    if (detail >= limit) return out;
  }
  out.paint = true;
  return out;
}

}  // namespace

// Most windows are settled by the error alone: the detail term is at least
// 15, so an error up to level + 15 never paints, and a place can only be
// blank when the drawing's bytes there average above 250.
ShapeDecision DecideShape(const ShapeRows& rows, int x, int y, int s, int level) {
  using namespace byte_sums;
  const ShapeWindow win(rows, x, y, s);
  if (win.Empty()) return {};  // every figure stays 0
  const int n = (win.x1 - win.x0 + 1) * 3, at = win.x0 * 3;
  int64_t err = 0, drawn = 0;
  for (int yy = win.y0; yy <= win.y1; ++yy) {
    err += AbsDiff(rows.src[yy] + at, rows.dst[yy] + at, n);
    drawn += Sum(rows.dst[yy] + at, n);
  }
  return DecideFromTotals(rows, win, err, drawn, level);
}

void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider plain) {
  RequireWorkBitmap(src, routine);
  if (&src == &dst) throw EInvalidGraphic(std::string(routine) + ": source and destination must be two bitmaps");
  const int w = src.Width(), h = src.Height();

  if (ResultShown(ctx)) {
    ctx.ResultPane().Assign(ctx.SourcePane());
    ctx.CenterImages();
  }
  ctx.RefreshResultPane();

  MakeWhiteDestination(dst, w, h);
  TCanvas& canvas = dst.Canvas();
  ShapeRows rows;
  rows.w = w;
  rows.h = h;
  rows.src.resize(h);
  rows.dst.resize(h);
  for (int y = 0; y < h; ++y) {
    rows.src[y] = src.ScanLine(y);
    rows.dst[y] = dst.ScanLine(y);
  }

  ShowProgress(ctx, 0, 50, 1, 1);
  if (Slider(ctx, PixelationSlot::MinimumSize) > Slider(ctx, PixelationSlot::MaximumSize)) CorrectSlider(ctx, PixelationSlot::MinimumSize, Slider(ctx, PixelationSlot::MaximumSize));
  const int smin = Slider(ctx, PixelationSlot::MinimumSize) / 5 + 2;
  const int smax = Slider(ctx, PixelationSlot::MaximumSize) / 5 + 3;

  // Paints the shape and returns how far beyond its box [x - s, x + s)
  // it may have reached: the fill stays inside, the dot's outline may reach
  // one pixel past.
  const auto paint = [&](const ShapeDecision& d, int x, int y, int s) {
    canvas.Pen.Color = RGB(std::max(d.r - 10, 0), std::max(d.g - 10, 0), std::max(d.b - 10, 0));
    canvas.Brush.Color = RGB(d.r, d.g, d.b);
    if (kind == ShapeKind::Square) {
      canvas.FillRect(Rect(x - s, y - s, x + s, y + s));
      return 0;
    }
    canvas.Ellipse(x - s, y - s, x + s, y + s);
    return 1;
  };
  const auto stop = [&] {
    if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) ctx.ResultPane().Assign(dst);
  };
  std::optional<TileSums> sums;
  if (!plain) sums.emplace(rows);
  int s = smax;
  // The tiles' entries for the windows a few places ahead are fetched while
  // this one is judged.
  const auto fetch = [&](int x, int y) {
    const ShapeWindow win(rows, x, y, s);
    if (!win.Empty()) sums->Fetch(win.x0, win.y0, win.x1, win.y1);
  };
  PlacesAhead<16, decltype(fetch)> ahead(w - 1, h - 1, fetch);
  const auto decide = [&](int x, int y, int level) {
    if (plain) return plain(rows, x, y, s, level);
    const ShapeWindow win(rows, x, y, s);
    if (win.Empty()) return ShapeDecision{};
    const TileSums::Pair first = sums->Window(win.x0, win.y0, win.x1, win.y1);
    return DecideFromTotals(rows, win, first.err, first.drawn, level);
  };

  for (; s >= smin; --s) {
    ProgressPoint(ctx, dst, smax - s, smax - smin);

    // 64-bit: slot 1 times the count passes 32 bits on large pictures.
    int64_t n = static_cast<int64_t>(w) * h / (static_cast<int64_t>(s) * s);
    n /= smax - smin + 1;
    n = Slider(ctx, PixelationSlot::Count) * n / 255 * 300 + 1;
    if (!ctx.Busy() && n < 5000) n *= 3;
    n = std::min<int64_t>(n, 100000);

    if (sums) ahead.Start();
    for (int64_t i = 0; i <= n; ++i) {
      if (ctx.StopRequested()) return stop();
      const int x = Random(w - 1);
      const int y = Random(h - 1);
      if (sums) ahead.Next();
      if (ctx.Busy()) ctx.ProcessMessages();
      const ShapeDecision d = decide(x, y, Slider(ctx, PixelationSlot::Abstraction));
      if (!d.paint) continue;
      const int past = paint(d, x, y, s);
      if (sums) sums->Repaint(x - s - past, y - s - past, x + s - 1 + past, y + s - 1 + past);
    }

    if (ResultShown(ctx) && !ctx.PanelVisible()) {
      const TRect all = Rect(0, 0, w, h);
      ctx.ResultPane().Canvas().CopyRect(all, canvas, all);
      ctx.RefreshResultPane();
    }
  }

  ChangeSaturation(ctx, dst, (Slider(ctx, PixelationSlot::ColorIntensity) - 50) * 2);
  ShowProgress(ctx, 100, 100, 1, 1);
  if (ResultShown(ctx)) ctx.ResultPane().Canvas().Draw(0, 0, dst);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

void RenderColouredSquares(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Square, "RenderColouredSquares");
}

void RenderColouredCircles(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  RenderColouredShapes(ctx, src, dst, ShapeKind::Dot, "RenderColouredCircles");
}

namespace {

// The renderer starts the result pane from the source itself.
void ColouredShapesFullSize(RenderContext& ctx, bool dots) {
  const TBitmap& source = ctx.SourcePane();
  TBitmap work = WorkingCopy(source);
  TBitmap drawing(source.Width(), source.Height());
  drawing.Fill(clBlack);
  if (dots)
    RenderColouredCircles(ctx, work, drawing);
  else
    RenderColouredSquares(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

FullSizeOutcome PixelationFullSize(RenderContext& ctx) {
  ColouredShapesFullSize(ctx, false);
  return {};
}

FullSizeOutcome ColouredDotsFullSize(RenderContext& ctx) {
  ColouredShapesFullSize(ctx, true);
  return {};
}

}  // namespace

extern const EffectDescriptor PixelationEffect = {
    .Number = 10,
    .ListText = "Pixelation",
    .ListEntry = {.Entry = 97},
    .Defaults = {65, 100, 55, 15, 180},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfSquares, caption::ColorIntensity,
                 caption::MinimumSquareSize, caption::MaximumSquareSize},
    .MinOfPair = 3,
    .MaxOfPair = 4,
    .FullSize = PixelationFullSize,
    .Run = {.Recentres = false},
    .Preview = FinishedInPlace<RenderColouredSquares>,
    .Brush = FinishedOverSource<RenderColouredSquares>,
};

extern const EffectDescriptor ColouredDotsEffect = {
    .Number = 11,
    .ListText = "Colored dots",
    .ListEntry = {.Entry = 98},
    .Defaults = {65, 100, 55, 15, 180},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfCircles, caption::ColorIntensity,
                 caption::MinimumRadius, caption::MaximumRadius},
    .MinOfPair = 3,
    .MaxOfPair = 4,
    .FullSize = ColouredDotsFullSize,
    .Run = {.Recentres = false},
    .Preview = FinishedInPlace<RenderColouredCircles>,
    .Brush = FinishedOverSource<RenderColouredCircles>,
};
