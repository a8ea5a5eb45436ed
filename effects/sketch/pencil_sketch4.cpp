#include "effects/sketch/pencil_sketch4.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "effects/captions.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace pencil4 {

namespace {

struct StrokeEntrySlot {
  TBitmap picture;
  bool complete = false;
};

// Lives as long as the program: the strokes are turned once per run of it.
std::array<StrokeEntrySlot, StrokeAngles>& Table() {
  static std::array<StrokeEntrySlot, StrokeAngles> table;
  return table;
}

// Fills every entry that is not complete. Stop requests that come in
// between entries are dropped, as the build is meant to run to its end; one
// that cuts an entry's turn short (or a failed turn) leaves that entry
// incomplete and ends the build: returns false, and the run stops.
bool BuildStrokeTable(RenderContext& ctx, TBitmap& work) {
  auto& table = Table();
  for (int i = 0; i < StrokeAngles; ++i) {
    StrokeEntrySlot& slot = table[i];
    if (slot.complete) continue;
    TBitmap& entry = slot.picture;
    entry = TBitmap(StrokeTileSize, StrokeTileSize);
    if (i % 60 == 0 && i > 0) {
      ctx.PreviewPicture().Canvas().TextOut(90, 92, std::string(i / 60, '.'));
      ctx.ProcessMessages();
    }
    ctx.SetStopRequested(false);
    ResampleBilinear16(ctx.Picture(i % 3 == 0 ? Artwork::PencilStroke2 : Artwork::PencilStroke), work);
    RotateBitmapKeepSize(ctx, work, entry, i);
    if (ctx.StopRequested()) return false;
    if (i % 2 == 0) BoxBlur3x3(entry);
    // The turn by 40 degrees comes out larger: centre it and cut it back.
    work.Fill(clWhite);
    work.Canvas().Draw((StrokeTileSize - entry.Width()) / 2, (StrokeTileSize - entry.Height()) / 2, entry);
    entry.SetSize(StrokeTileSize, StrokeTileSize);
    entry.Fill(clWhite);
    entry.Canvas().Draw(0, 0, work);
    slot.complete = true;
  }
  return true;
}

}  // namespace

bool StrokeEntryComplete(int degrees) { return Table().at(degrees).complete; }
const TBitmap& StrokeEntry(int degrees) { return Table().at(degrees).picture; }

void ResetStrokeTable() {
  for (auto& slot : Table()) slot = StrokeEntrySlot();
}

int64_t StrokeTotal(int width, int height, int p1, int p2) { return (int64_t{width} * height / 200) * (p1 + p2 / 2); }

int StrokeDegrees(int gx, int gy, int jitter) {
  if (gx == 0) return jitter;
  // In double precision first; only a value within a hair of a whole degree
  // could fall the other way in extended precision, so those are redone.
  const double approx = (std::atan(static_cast<double>(gy) / gx) + 1.5708) * 57;
  const double whole = std::floor(approx);
  if (approx - whole > 1e-9 && whole + 1 - approx > 1e-9) return jitter + static_cast<int>(whole);
  const double radians = static_cast<double>(std::atan(static_cast<long double>(gy) / gx) + 1.5708L);
  return static_cast<int>(Floor(jitter + static_cast<long double>(radians) * 57));
}

int64_t ShrinkInterval(int64_t total) { return total / 20 > 0 ? total / 20 : 1; }

namespace {

// A stamp: a stroke entry scaled to len x len, as the pixels that get drawn
// (those with no channel above 240), in row order.
struct StampPixel {
  int16_t u, n;        // column and row in the stamp
  uint8_t channel[3];  // blue, green, red
};
struct Stamp {
  int len = 0;
  std::vector<StampPixel> pixels;
};

Stamp ListStampPixels(const TBitmap& scaled) {
  Stamp stamp;
  stamp.len = scaled.Width();
  for (int n = 0; n < scaled.Height(); ++n) {
    const uint8_t* p = scaled.ScanLine(n);
    for (int u = 0; u < scaled.Width(); ++u, p += 3)
      if (p[0] <= 240 && p[1] <= 240 && p[2] <= 240)
        stamp.pixels.push_back({static_cast<int16_t>(u), static_cast<int16_t>(n), {p[0], p[1], p[2]}});
  }
  return stamp;
}

// Scales each (entry, length) pair once per run and hands out the same
// pixels afterwards. A stamp handed out stays valid until the next Release,
// which the renderer calls once no stamp it holds is in use any more; past
// the memory budget the cache then starts afresh, so a long run at large
// lengths stays bounded.
class CachedStamps {
 public:
  const Stamp& Get(int degrees, int len);
  void Release();

 private:
  std::vector<std::unique_ptr<Stamp>> stamps_;  // [degrees * MaxStampLength + len]
  size_t bytes_ = 0;
};

const Stamp& CachedStamps::Get(int degrees, int len) {
  if (stamps_.empty()) stamps_.resize(static_cast<size_t>(StrokeAngles) * MaxStampLength);
  auto& slot = stamps_.at(static_cast<size_t>(degrees) * MaxStampLength + len);
  if (!slot) {
    TBitmap scaled(len, len);
    ResampleBilinear16(Table()[degrees].picture, scaled);
    slot = std::make_unique<Stamp>(ListStampPixels(scaled));
    bytes_ += slot->pixels.size() * sizeof(StampPixel) + sizeof(Stamp);
  }
  return *slot;
}

void CachedStamps::Release() {
  // The stamps of a long run at large lengths could pass a gigabyte;
  // starting afresh costs only rescaling.
  constexpr size_t Budget = size_t{256} << 20;
  if (bytes_ <= Budget) return;
  for (auto& s : stamps_) s.reset();
  bytes_ = 0;
}

// One stroke's blend, waiting to be applied.
struct PendingBlend {
  const Stamp* stamp;
  int left, top;  // the stamp's top-left corner on the drawing
  int weight;     // the (raised) grey of the source pixel
  int tint[3];
  bool edge;  // edge strokes move the paper a fifth, tone strokes a sixth
};

// Moves the paper under the stamp a share of the way to the stroke and
// shifts it by the tint, for the stamp pixels inside [x0, x1) x [y0, y1).
// Share and divisor are fixed per stroke kind, so the divisions compile to
// multiplications.
template <int share, int divisor>
void Blend(uint8_t* const* rows, const PendingBlend& b, int x0, int y0, int x1, int y1) {
  const int inverse = 256 - b.weight;
  for (const StampPixel& q : b.stamp->pixels) {
    const int px = b.left + q.u, py = b.top + q.n;
    if (px < x0 || px >= x1 || py < y0 || py >= y1) continue;
    uint8_t* d = rows[py] + px * 3;
    for (int c = 0; c < 3; ++c) {
      const int mix = (d[c] * b.weight + q.channel[c] * inverse) / 256;
      const int v = (share * d[c] + mix) / divisor + b.tint[c];
      d[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// The blends of a run, applied in batches. A stroke's position, size and
// tint depend only on the source and the generator, never on the drawing,
// so what matters is that every pixel sees its blends in stroke order. A
// batch is applied tile by tile, each tile taking the strokes that reach it
// in their order: the tile stays in the cache while its strokes pass.
class BlendQueue {
 public:
  // With `alongside`, a full batch is blended on the other threads while the
  // caller goes on working out strokes: only where nothing reads the drawing
  // meanwhile.
  BlendQueue(TBitmap& drawing, CachedStamps& stamps, bool alongside)
      : stamps_(stamps), w_(drawing.Width()), h_(drawing.Height()), alongside_(alongside) {
    rows_.resize(h_);
    for (int r = 0; r < h_; ++r) rows_[r] = drawing.ScanLine(r);
    tilesX_ = (w_ + Tile - 1) / Tile;
    tilesY_ = (h_ + Tile - 1) / Tile;
  }

  void Add(const PendingBlend& b) {
    pending_.push_back(b);
    if (pending_.size() >= Batch) Apply(alongside_);
  }

  // Every blend so far in the drawing, before anything reads it.
  void Flush() { Apply(false); }

 private:
  // A batch's strokes by tile, kept in stroke order.
  struct Sorted {
    std::vector<PendingBlend> byTile;  // copies, so each tile reads its strokes in one run
    std::vector<uint32_t> start, fill;
  };

  void Apply(bool alongside) {
    Sorted& s = sorted_[next_];
    next_ ^= 1;
    // Counts, starts, then the lists. The batch before used the other
    // buffers; the one before that has ended, since a batch is handed over
    // only once the one before it has ended.
    const size_t tiles = static_cast<size_t>(tilesX_) * tilesY_;
    s.start.assign(tiles + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) {
        for (size_t t = 0; t < tiles; ++t) s.start[t + 1] += s.start[t];
        s.byTile.resize(s.start[tiles]);
        s.fill.assign(s.start.begin(), s.start.end() - 1);
      }
      for (uint32_t i = 0; i < pending_.size(); ++i) {
        const PendingBlend& b = pending_[i];
        const int len = b.stamp->len;
        // The last column and the last row are never drawn.
        const int tx0 = std::max(b.left, 0) / Tile, ty0 = std::max(b.top, 0) / Tile;
        const int tx1 = std::min(b.left + len, w_ - 1) - 1, ty1 = std::min(b.top + len, h_ - 1) - 1;
        if (tx1 < 0 || ty1 < 0) continue;
        for (int ty = ty0; ty <= ty1 / Tile; ++ty)
          for (int tx = tx0; tx <= tx1 / Tile; ++tx) {
            const size_t t = static_cast<size_t>(ty) * tilesX_ + tx;
            if (pass == 0)
              ++s.start[t + 1];
            else
              s.byTile[s.fill[t]++] = b;
          }
      }
    }
    pending_.clear();
    if (alongside) {
      jobs_.Start([this, &s] { BlendTiles(s); });
      return;
    }
    jobs_.Wait();
    BlendTiles(s);
    // No stamp is in use any more.
    stamps_.Release();
  }

  void BlendTiles(const Sorted& s) {
    // Each tile takes only its own pixels, so the tiles go to all threads.
    ParallelRows(tilesY_, 1, [&](int firstRow, int endRow) {
      for (int ty = firstRow; ty < endRow; ++ty)
        for (int tx = 0; tx < tilesX_; ++tx) {
          const size_t t = static_cast<size_t>(ty) * tilesX_ + tx;
          const int x0 = tx * Tile, y0 = ty * Tile;
          const int x1 = std::min(x0 + Tile, w_ - 1), y1 = std::min(y0 + Tile, h_ - 1);
          for (uint32_t k = s.start[t]; k < s.start[t + 1]; ++k) {
            const PendingBlend& b = s.byTile[k];
            if (b.edge)
              Blend<4, 5>(rows_.data(), b, x0, y0, x1, y1);
            else
              Blend<5, 6>(rows_.data(), b, x0, y0, x1, y1);
          }
        }
    });
  }

  static constexpr int Tile = 64;
  static constexpr size_t Batch = size_t{1} << 17;
  CachedStamps& stamps_;
  int w_, h_, tilesX_, tilesY_;
  bool alongside_;
  std::vector<uint8_t*> rows_;
  std::vector<PendingBlend> pending_;
  Sorted sorted_[2];
  int next_ = 0;
  BackgroundJobs jobs_;  // last: waited for before the buffers go
};

// (P4 x c + (255 - P4) x L) div 255, less `level`, div `spread`, per channel
// in byte order.
void Tint(const uint8_t* pixel, int lum, int p4, int level, int spread, int tint[3]) {
  for (int c = 0; c < 3; ++c) tint[c] = ((p4 * pixel[c] + (255 - p4) * lum) / 255 - level) / spread;
}

}  // namespace

}  // namespace pencil4

void RenderNewPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int p0, int p1, int p2,
                           int p3, int p4) {
  using namespace pencil4;
  RequireWorkBitmap(source, "RenderNewPencilSketch");
  if (p1 < 0 || p1 > 256 || p2 < 0 || p2 > 100 || p3 < 0 || p4 < 0 || p4 > 255)
    throw ERangeError("RenderNewPencilSketch: parameters out of range (" + std::to_string(p1) + ", " +
                      std::to_string(p2) + ", " + std::to_string(p3) + ", " + std::to_string(p4) + ")");
  const int w = source.Width(), h = source.Height();

  ctx.SetCurrentEffect(PencilSketch4Effect.Number);
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(clWhite);
  TCanvas& preview = ctx.PreviewPicture().Canvas();
  preview.Pen.Color = PreviewProgressColour;
  preview.Brush.Color = clWhite;
  if (ctx.PanelVisible()) {
    preview.FillRect(Rect(1, 1, 199, 199));
    ctx.ProcessMessages();
  }
  RandSeed = 1969;
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, static_cast<int>(int64_t{w} * h / 200 * p1), 1, 1);
  TBitmap work(StrokeTileSize, StrokeTileSize);

  auto stop = [&] {
    ShowProgress(ctx, 101, 100, 1, 1);
    preview.Pen.Color = clBlack;
  };
  if (!BuildStrokeTable(ctx, work)) return stop();

  // Positions need a pixel on each side.
  const int64_t total = w >= 3 && h >= 3 ? StrokeTotal(w, h, p1, p2) : -1;
  const int64_t interval = ShrinkInterval(total);
  const int progressTotal = static_cast<int>(StrokeTotal(w, h, p1, p2));
  std::vector<const uint8_t*> src(h);
  for (int r = 0; r < h; ++r) src[r] = source.ScanLine(r);
  CachedStamps stamps;
  // The panel's preview draws on a copy that nothing else reads meanwhile.
  BlendQueue blends(destination, stamps, ctx.PanelVisible());
  // s(c, r): red + green + blue of the source pixel.
  auto sum = [&](int c, int r) { return src[r][c * 3] + src[r][c * 3 + 1] + src[r][c * 3 + 2]; };
  // The result pane repaints a large picture: at most a few times a second.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastRefresh = Clock::now() - std::chrono::seconds(1);
  PreviewPace previewPace;

  // The generator's state in a local for the loop, back in RandSeed before
  // anything else may draw. Each draw may be the first of a stroke, whose
  // place it decides: the source around the places of the coming draws is
  // asked for while the strokes before them are worked out, since nearly
  // every stroke would otherwise wait for memory.
  uint32_t seed = RandSeed;
  uint32_t front = seed;
  int lead = 0;  // draws `front` is ahead of `seed`
  constexpr int Lead = 48;
  auto draw = [&](int n) {
    seed = NextRandSeed(seed);
    --lead;
    return RandomValue(seed, n);
  };
  auto fetchAhead = [&] {
    if (w < 3 || h < 3) return;
    if (lead < 0) {
      front = seed;
      lead = 0;
    }
    for (; lead < Lead; ++lead) {
      const uint32_t sx = NextRandSeed(front), sy = NextRandSeed(sx);
      const int x = RandomValue(sx, w - 2) + 1, y = RandomValue(sy, h - 2) + 1;
      for (int r = y - 1; r <= y + 1; ++r) Prefetch(src[r] + x * 3);
      front = sx;
    }
  };
  int length = p2;
  for (int64_t count = 0; count <= total; ++count) {
    fetchAhead();
    if (count % interval == 0 && length > 10) length = length * 95 / 100;
    const int x = draw(w - 2) + 1;
    const int y = draw(h - 2) + 1;
    const int gx = sum(x - 1, y - 1) / 3 + (2 * sum(x - 1, y)) / 3 + sum(x - 1, y + 1) / 3 - sum(x + 1, y - 1) / 3 -
                   (2 * sum(x + 1, y)) / 3 - sum(x + 1, y + 1) / 3;
    const int gy = sum(x - 1, y - 1) / 3 + (2 * sum(x, y - 1)) / 3 + sum(x + 1, y - 1) / 3 - sum(x - 1, y + 1) / 3 -
                   (2 * sum(x, y + 1)) / 3 - sum(x + 1, y + 1) / 3;
    const int magnitude = (std::abs(gx) + std::abs(gy)) / 8;
    const int degrees = StrokeDegrees(gx, gy, draw(2));
    const uint8_t* pixel = src[y] + x * 3;
    int lum = (pixel[0] + pixel[1] + pixel[2]) / 3;
    if (magnitude >= p0) {
      const int len = draw(length) / 2 + (length * magnitude) / 170 + 7;
      PendingBlend b{&stamps.Get(degrees, len), x - len / 2, y - len / 2, lum, {}, true};
      Tint(pixel, lum, p4, 130, 3, b.tint);
      blends.Add(b);
    } else if (p3 < 255) {
      const int a = draw(256 - lum);
      const int b = draw(8 * p3);
      if (a >= b) {
        lum = lum * 108 / 100;
        const int len = draw(length) + 7;
        int entry;
        if (draw(100) < 15)
          entry = draw(5) + pixel[2] * 138 / 100;
        else
          entry = y % 5 == 0 ? 38 + draw(2) : 325 + draw(2);
        PendingBlend b{&stamps.Get(entry, len), x - len / 2, y - len / 2, lum, {}, false};
        Tint(pixel, lum, p4, 115, 4, b.tint);
        blends.Add(b);
      }
    }
    if (ctx.StopRequested()) {
      RandSeed = seed;
      blends.Flush();
      return stop();
    }
    if (draw(1000) >= 998) {
      RandSeed = seed;
      // The drawing is brought up to date wherever it is shown.
      if (ctx.PanelVisible()) {
        // The strokes wait in the queue until a show needs them: a flush
        // of a few strokes costs a round over all threads.
        if (previewPace.Due()) {
          blends.Flush();
          ShowEffectPreview(ctx, destination);
          DrawPreviewProgressLine(ctx, count, int64_t{w} * h * (p1 + p2 / 2) / 200);
          ctx.RefreshPreview();
        }
      } else {
        if (count % 2 == 0) ShowProgress(ctx, static_cast<int>(count), progressTotal, 1, 1);
        const Clock::time_point now = Clock::now();
        if (now - lastRefresh >= std::chrono::milliseconds(100)) {
          blends.Flush();
          ctx.RefreshResultPane();
          lastRefresh = now;
        }
      }
      ctx.ProcessMessages();
      if (RandSeed != seed) {
        seed = RandSeed;
        lead = -1;
      }
    }
  }
  RandSeed = seed;
  blends.Flush();
  ShowProgress(ctx, 101, 100, 1, 1);
  if (ctx.PanelVisible()) {
    ShowEffectPreview(ctx, destination);
    ctx.RefreshPreview();
  }
}

namespace {

// Drawn straight into the white result (which shows it growing), then
// finished from a copy of it.
FullSizeOutcome PencilSketch4FullSize(RenderContext& ctx) {
  const TBitmap& s = ctx.SourcePane();
  TBitmap& r = ctx.ResultPane();
  r.Assign(s);
  r.Fill(clWhite);
  RenderNewPencilSketch(ctx, s, r, Slider(ctx, PencilSketch4Slot::EdgeThreshold),
                        Slider(ctx, PencilSketch4Slot::Iterations) + 1, Slider(ctx, PencilSketch4Slot::StrokeLength),
                        Slider(ctx, PencilSketch4Slot::Abstraction), Slider(ctx, PencilSketch4Slot::ColorIntensity));
  const TBitmap w(r);
  ApplyFinishOptions(ctx, w, r);
  return {};
}

// Drawn on white; the finishing options are left out.
void PencilSketch4Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  dst.Fill(clWhite);
  RenderNewPencilSketch(ctx, src, dst, Slider(ctx, PencilSketch4Slot::EdgeThreshold),
                        Slider(ctx, PencilSketch4Slot::Iterations) + 1, Slider(ctx, PencilSketch4Slot::StrokeLength),
                        Slider(ctx, PencilSketch4Slot::Abstraction), Slider(ctx, PencilSketch4Slot::ColorIntensity));
}

void PencilSketch4Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  const TBitmap s(crop);
  preview.Fill(clWhite);
  RenderNewPencilSketch(ctx, s, preview, Slider(ctx, PencilSketch4Slot::EdgeThreshold),
                        Slider(ctx, PencilSketch4Slot::Iterations) + 1, Slider(ctx, PencilSketch4Slot::StrokeLength),
                        Slider(ctx, PencilSketch4Slot::Abstraction), Slider(ctx, PencilSketch4Slot::ColorIntensity));
  ApplyFinishOptions(ctx, preview, preview);
}

}  // namespace

extern const EffectDescriptor PencilSketch4Effect = {
    .Number = 23,
    .ListText = "Pencil sketch 4",
    .ListEntry = {.Entry = 82, .How = ListEntryText::LastCharacter, .Text = "4"},
    .Defaults = {20, 100, 25, 10, 140},
    .Captions = {caption::EdgeThreshold, caption::NumberOfIterations, caption::StrokeLength,
                 caption::LevelOfAbstraction, caption::ColorIntensity},
    .FullSize = PencilSketch4FullSize,
    .Preview = PencilSketch4Preview,
    .Brush = PencilSketch4Brush,
};
