// The effects "Pixelation" and "Colored dots".
#include "effects/painting/pixelation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

// The shapes painted, each as its box and the time it was painted on a
// clock that ticks once per painted shape, filed under the 64 x 64 blocks of
// the picture it covers: a verdict judged at time t still holds when no box
// painted since meets its window.
class PaintStamps {
 public:
  PaintStamps(int w, int h) : bw_((w + 63) >> 6), blocks_(static_cast<size_t>(bw_) * ((h + 63) >> 6)), w_(w), h_(h) {}
  uint32_t Now() const { return now_; }
  // Pixels [x0, x1] x [y0, y1], clipped to the picture.
  void Paint(int x0, int y0, int x1, int y1) {
    ++now_;
    const Box box{now_, std::max(x0, 0), std::max(y0, 0), std::min(x1, w_ - 1), std::min(y1, h_ - 1)};
    ForBlocks(box.x0, box.y0, box.x1, box.y1, [&](std::vector<Box>& list) { list.push_back(box); });
  }
  bool PaintedSince(uint32_t t, int x0, int y0, int x1, int y1) const {
    bool met = false;
    ForBlocks(std::max(x0, 0), std::max(y0, 0), std::min(x1, w_ - 1), std::min(y1, h_ - 1),
              [&](const std::vector<Box>& list) {
                for (auto box = list.rbegin(); !met && box != list.rend() && box->time > t; ++box)
                  met = box->x0 <= x1 && x0 <= box->x1 && box->y0 <= y1 && y0 <= box->y1;
              });
    return met;
  }
  // The boxes painted up to now are never asked about again.
  void Forget() {
    for (std::vector<Box>& list : blocks_) list.clear();
  }

 private:
  struct Box {
    uint32_t time;
    int x0, y0, x1, y1;
  };
  // Calls f(list) for the blocks under pixels [x0, x1] x [y0, y1].
  template <class List, class F>
  static void ForBlocks(List& blocks, int bw, int x0, int y0, int x1, int y1, F f) {
    for (int by = y0 >> 6; by <= y1 >> 6 && x0 <= x1; ++by)
      for (int bx = x0 >> 6; bx <= x1 >> 6; ++bx) f(blocks[static_cast<size_t>(by) * bw + bx]);
  }
  template <class F>
  void ForBlocks(int x0, int y0, int x1, int y1, F f) {
    ForBlocks(blocks_, bw_, x0, y0, x1, y1, f);
  }
  template <class F>
  void ForBlocks(int x0, int y0, int x1, int y1, F f) const {
    ForBlocks(blocks_, bw_, x0, y0, x1, y1, f);
  }
  int bw_;
  std::vector<std::vector<Box>> blocks_;
  int w_, h_;
  uint32_t now_ = 0;
};

// The error (source against drawing) and the drawing's bytes summed over
// every top-left rectangle of the picture as it stood at one time, so a
// window's first figures take four reads instead of its rows. The sums wrap
// modulo 2^32, which leaves a window's (under 2^32) exact. A window under a
// shape painted since the table was built is judged in full.
class WindowSums {
 public:
  struct Pair {
    uint32_t err, drawn;
  };
  // Brings the table up to the drawing: bands of rows on all threads, each
  // summed from the rows above it, which a first pass sums band by band.
  void Build(const ShapeRows& rows, PaintStamps& stamps) {
    const int w = rows.w, h = rows.h;
    stride_ = w + 1;
    if (!table_) {
      // In large pages and not cleared: the build writes all but the zero
      // row and column, and a 12-megapixel table takes 96 MB.
      memory_.reset(AllocateInLargePages(static_cast<size_t>(stride_) * (h + 1) * sizeof(Pair)));
      table_ = reinterpret_cast<Pair*>(memory_.get());
      std::fill(table_, table_ + stride_, Pair{0, 0});
      for (int y = 1; y <= h; ++y) table_[static_cast<size_t>(y) * stride_] = {0, 0};
    }
    // One band on one thread spares the first pass.
    const int bands =
        WorkerThreads() == 1 ? 1 : std::clamp(static_cast<int>(static_cast<int64_t>(w) * h >> 15), 1, std::min(h, 64));
    const auto first = [&](int band) { return static_cast<int>(static_cast<int64_t>(h) * band / bands); };
    // Each pixel's error and drawing total, added along a row.
    const auto row = [&](int y, auto put) {
      const uint8_t *s = rows.src[y], *d = rows.dst[y];
      uint32_t err = 0, drawn = 0;
      for (int x = 0; x < w; ++x, s += 3, d += 3) {
        err += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
        drawn += d[0] + d[1] + d[2];
        put(x + 1, err, drawn);
      }
    };
    // ends[b]: the table's row just above band b (the rows of bands 0 .. b - 1).
    std::vector<Pair> ends(static_cast<size_t>(bands) * stride_, Pair{0, 0});
    if (bands > 1) {
      ParallelRows(bands - 1, 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
          Pair* sum = &ends[static_cast<size_t>(b + 1) * stride_];
          for (int y = first(b); y < first(b + 1); ++y)
            row(y, [&](int x, uint32_t err, uint32_t drawn) { sum[x] = {sum[x].err + err, sum[x].drawn + drawn}; });
        }
      });
      for (int b = 2; b < bands; ++b) {
        Pair* sum = &ends[static_cast<size_t>(b) * stride_];
        const Pair* before = sum - stride_;
        for (int x = 1; x <= w; ++x) sum[x] = {sum[x].err + before[x].err, sum[x].drawn + before[x].drawn};
      }
    }
    ParallelRows(bands, 1, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b)
        for (int y = first(b); y < first(b + 1); ++y) {
          Pair* out = &table_[static_cast<size_t>(y + 1) * stride_];
          const Pair* above = y == first(b) ? &ends[static_cast<size_t>(b) * stride_] : out - stride_;
          row(y, [&](int x, uint32_t err, uint32_t drawn) {
            out[x] = {above[x].err + err, above[x].drawn + drawn};
          });
        }
    });
    builtAt_ = stamps.Now();
    stamps.Forget();
    wasted_ = 0;
  }
  bool Built() const { return table_ != nullptr; }
  uint32_t BuiltAt() const { return builtAt_; }
  // The pixels of the windows judged in full since the build (or before the
  // first) for want of it: the table's worth in a rebuild. The first is
  // built only then, as the first size paints the blank sheet over, where
  // every window is judged in full anyway.
  void Waste(int64_t pixels) { wasted_ += pixels; }
  int64_t Wasted() const { return wasted_; }
  // Pixels [x0, x1] x [y0, y1].
  Pair Window(int x0, int y0, int x1, int y1) const {
    const Pair a = At(x1 + 1, y1 + 1), b = At(x1 + 1, y0), c = At(x0, y1 + 1), d = At(x0, y0);
    return {a.err - b.err - c.err + d.err, a.drawn - b.drawn - c.drawn + d.drawn};
  }
  void Fetch(int x0, int y0, int x1, int y1) const {
    Prefetch(&At(x0, y0)), Prefetch(&At(x1 + 1, y0)), Prefetch(&At(x0, y1 + 1)), Prefetch(&At(x1 + 1, y1 + 1));
  }

 private:
  const Pair& At(int x, int y) const { return table_[static_cast<size_t>(y) * stride_ + x]; }
  int stride_ = 0;
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> memory_;
  Pair* table_ = nullptr;
  uint32_t builtAt_ = 0;
  int64_t wasted_ = 0;
};

struct Judged {
  int x, y;
  bool ready;  // d holds the verdict judged ahead
  ShapeDecision d;
};

// The `count` shapes of size s in the generator's order, as the plain loop
// takes them (stop test, draws, event loop, verdict, paint), but for a batch
// of coming places the calling thread first settles what the table settles,
// and the windows left are judged on all threads where they add up to work
// worth sharing, all against the drawing as it stands. A verdict is kept only
// when the place is the one drawn, the level is the same and no shape painted
// since covers its window; otherwise, and for the windows not judged ahead,
// it is judged on the spot. So the pixels and the generator are those of the
// plain loop. Returns false on a stop.
template <class Paint>
bool ShapesJudgedAhead(RenderContext& ctx, const ShapeRows& rows, int s, int64_t count, ShapeDecider decide,
                       PaintStamps& stamps, WindowSums& sums, const Paint& paint) {
  const int w = rows.w, h = rows.h, half = s / 2;
  const int64_t area = static_cast<int64_t>(w) * h, side = 2 * half + 1;
  // Batches small enough that few of their windows are painted over before
  // their turn: at first about one shape per 64 shape areas of the picture,
  // then growing while few verdicts are judged again and shrinking when many
  // are, as most places paint nothing.
  constexpr int64_t LeastBatch = 64, MostBatch = 1 << 15;
  int64_t batch = std::clamp<int64_t>(area / (64 * s * s), LeastBatch, 4096);
  // Windows judged in full on the threads only from this many pixels on:
  // below it a meeting of the threads costs more than they save.
  constexpr int64_t SharedPixels = 1 << 18;
  std::vector<Judged> judged;
  std::vector<int> open;  // the batch's places the table leaves open
  const auto window = [&](int x, int y, auto f) {
    return f(std::max(1, x - half), std::max(1, y - half), std::min(w - 1, x + half), std::min(h - 1, y + half));
  };
  for (int64_t done = 0; done < count;) {
    // The table is brought up to date once the windows judged in full for
    // want of it add up to about what a rebuild costs.
    if (sums.Wasted() >= area) sums.Build(rows, stamps);
    const int m = static_cast<int>(std::min(batch, count - done));
    if (judged.size() < static_cast<size_t>(m)) judged.resize(static_cast<size_t>(m));
    uint32_t state = RandSeed;
    for (int k = 0; k < m; ++k) {
      state = NextRandSeed(state);
      judged[k].x = RandomValue(state, w - 1);
      state = NextRandSeed(state);
      judged[k].y = RandomValue(state, h - 1);
    }
    const int level = Slider(ctx, PixelationSlot::Abstraction);
    const uint32_t since = stamps.Now();
    // Most windows are settled by the error and the drawing's total, as the
    // window test's first step settles them, from the table; the windows a
    // few places ahead are fetched while this one is looked up.
    const auto fetch = [&](int k) {
      window(judged[k].x, judged[k].y, [&](int x0, int y0, int x1, int y1) {
        if (x0 <= x1 && y0 <= y1) sums.Fetch(x0, y0, x1, y1);
        return 0;
      });
    };
    const auto settled = [&](int x0, int y0, int x1, int y1) {
      if (x0 > x1 || y0 > y1) return false;
      const int64_t pixels = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
      if (!sums.Built() || stamps.PaintedSince(sums.BuiltAt(), x0, y0, x1, y1)) {
        sums.Waste(pixels);
        return false;
      }
      const WindowSums::Pair p = sums.Window(x0, y0, x1, y1);
      return !MaybeBlank(p.drawn, pixels) && Room(p.err, pixels, level) <= 0;
    };
    constexpr int Ahead = 16;
    open.clear();
    for (int k = 0; k < std::min(m, Ahead); ++k) fetch(k);
    for (int k = 0; k < m; ++k) {
      if (k + Ahead < m) fetch(k + Ahead);
      judged[k].ready = window(judged[k].x, judged[k].y, settled);
      judged[k].d = ShapeDecision{};
      if (!judged[k].ready) open.push_back(k);
    }
    // The rows of the open window a few on are fetched while one is judged.
    const auto fetchRows = [&](size_t i) {
      if (i < open.size())
        window(judged[open[i]].x, judged[open[i]].y, [&](int x0, int y0, int x1, int y1) {
          for (int y = y0; y <= y1; ++y)
            for (int at = 3 * x0; at < 3 * x1 + 3; at += 64) Prefetch(rows.src[y] + at), Prefetch(rows.dst[y] + at);
          return 0;
        });
    };
    if (static_cast<int64_t>(open.size()) * side * side >= SharedPixels) {
      ParallelRows(static_cast<int>(open.size()), std::max<int>(1, (1 << 14) / (side * side)),
                   [&](int first, int end) {
                     for (int i = first; i < end; ++i) {
                       if (i + 2 < end) fetchRows(i + 2);
                       Judged& j = judged[open[i]];
                       j.d = decide(rows, j.x, j.y, s, level);
                       j.ready = true;
                     }
                   });
    }
    int again = 0;
    size_t coming = 0;  // the first open place not yet drawn
    for (int k = 0; k < m; ++k) {
      if (coming < open.size() && open[coming] == k) fetchRows(++coming + 1);
      if (ctx.StopRequested()) return false;
      const int x = Random(w - 1);
      const int y = Random(h - 1);
      if (ctx.Busy()) ctx.ProcessMessages();
      const int now = Slider(ctx, PixelationSlot::Abstraction);
      ShapeDecision d = judged[k].d;
      // Until the batch's first shape is painted no window needs the stamps.
      if (!judged[k].ready || x != judged[k].x || y != judged[k].y || now != level ||
          (stamps.Now() != since && window(x, y, [&](int x0, int y0, int x1, int y1) {
             return stamps.PaintedSince(since, x0, y0, x1, y1);
           }))) {
        if (judged[k].ready) ++again;
        d = decide(rows, x, y, s, now);
      }
      if (!d.paint) continue;
      paint(d, x, y, s);
      // The outline may reach one pixel past the shape's box.
      stamps.Paint(x - s - 1, y - s - 1, x + s + 1, y + s + 1);
    }
    done += m;
    if (again * 32 <= m)
      batch = std::min(batch * 2, MostBatch);
    else if (again * 8 > m)
      batch = std::max(batch / 2, LeastBatch);
  }
  return true;
}

}  // namespace

// Most windows are settled by the error alone: the detail term is at least
// 15, so an error up to level + 15 never paints, and a place can only be
// blank when the drawing's bytes there average above 250. The first pass
// takes the error and the drawing's total; the source's channel means, the
// drawing's channel means and the detail follow only when the outcome still
// depends on them, and the detail pass ends as soon as the detail alone
// rules painting out. The integer results are those of the full sums.
ShapeDecision DecideShape(const ShapeRows& rows, int x, int y, int s, int level) {
  using namespace byte_sums;
  ShapeDecision out;
  const int half = s / 2;
  const int x0 = std::max(1, x - half), x1 = std::min(rows.w - 1, x + half);
  const int y0 = std::max(1, y - half), y1 = std::min(rows.h - 1, y + half);
  if (x0 > x1 || y0 > y1) return out;  // empty window: every figure stays 0
  const int64_t count = static_cast<int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
  const int n = (x1 - x0 + 1) * 3, at = x0 * 3;

  int64_t err = 0, drawn = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    err += AbsDiff(rows.src[yy] + at, rows.dst[yy] + at, n);
    drawn += Sum(rows.dst[yy] + at, n);
  }
  const bool maybeBlank = MaybeBlank(drawn, count);
  const int64_t room = Room(err, count, level);
  if (!maybeBlank && room <= 0) return out;

  int64_t sum[3] = {0, 0, 0};
  for (int yy = y0; yy <= y1; ++yy) {
    uint32_t row[3];
    ChannelSums(rows.src[yy] + at, n, row);
    for (int c = 0; c < 3; ++c) sum[c] += row[c];
  }
  out.b = static_cast<int>(sum[0] / count);
  out.g = static_cast<int>(sum[1] / count);
  out.r = static_cast<int>(sum[2] / count);

  if (maybeBlank) {
    int64_t d[3] = {0, 0, 0};
    for (int yy = y0; yy <= y1; ++yy) {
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
  int64_t detail = 0;
  for (int yy = y0; yy <= y1; ++yy) {
    detail += AbsDiffFrom(rows.src[yy] + at, n, mean);
    if (detail >= limit) return out;
  }
  out.paint = true;
  return out;
}

void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider decide, ShapeOrder order) {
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

  const auto paint = [&](const ShapeDecision& d, int x, int y, int s) {
    canvas.Pen.Color = RGB(std::max(d.r - 10, 0), std::max(d.g - 10, 0), std::max(d.b - 10, 0));
    canvas.Brush.Color = RGB(d.r, d.g, d.b);
    if (kind == ShapeKind::Square)
      canvas.FillRect(Rect(x - s, y - s, x + s, y + s));
    else
      canvas.Ellipse(x - s, y - s, x + s, y + s);
  };
  const auto stop = [&] {
    if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) ctx.ResultPane().Assign(dst);
  };
  PaintStamps stamps(w, h);
  WindowSums sums;

  for (int s = smax; s >= smin; --s) {
    ProgressPoint(ctx, dst, smax - s, smax - smin);

    // 64-bit: slot 1 times the count passes 32 bits on large pictures.
    int64_t n = static_cast<int64_t>(w) * h / (static_cast<int64_t>(s) * s);
    n /= smax - smin + 1;
    n = Slider(ctx, PixelationSlot::Count) * n / 255 * 300 + 1;
    if (!ctx.Busy() && n < 5000) n *= 3;
    n = std::min<int64_t>(n, 100000);

    if (order == ShapeOrder::JudgedAhead) {
      if (!ShapesJudgedAhead(ctx, rows, s, n + 1, decide, stamps, sums, paint)) return stop();
    } else {
      for (int64_t i = 0; i <= n; ++i) {
        if (ctx.StopRequested()) return stop();
        const int x = Random(w - 1);
        const int y = Random(h - 1);
        if (ctx.Busy()) ctx.ProcessMessages();
        const ShapeDecision d = decide(rows, x, y, s, Slider(ctx, PixelationSlot::Abstraction));
        if (d.paint) paint(d, x, y, s);
      }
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
