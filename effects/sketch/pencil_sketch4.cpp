#include "effects/sketch/pencil_sketch4.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "imaging/filters.h"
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

int64_t StrokeTotal(int width, int height, int p1, int p2) {
  return (int64_t{width} * height / 200) * (p1 + p2 / 2);
}

int64_t ShrinkInterval(int64_t total) { return total / 20 > 0 ? total / 20 : 1; }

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

const Stamp& CachedStamps::Get(int degrees, int len) {
  if (stamps_.empty()) stamps_.resize(static_cast<size_t>(StrokeAngles) * MaxStampLength);
  auto& slot = stamps_.at(static_cast<size_t>(degrees) * MaxStampLength + len);
  if (!slot) {
    // Bounded memory: the stamps of a long run at large lengths could pass
    // a gigabyte; starting afresh costs only rescaling.
    constexpr size_t Budget = size_t{256} << 20;
    if (bytes_ > Budget) {
      for (auto& s : stamps_) s.reset();
      bytes_ = 0;
    }
    TBitmap scaled(len, len);
    ResampleBilinear16(Table()[degrees].picture, scaled);
    slot = std::make_unique<Stamp>(ListStampPixels(scaled));
    bytes_ += slot->pixels.size() * sizeof(StampPixel) + sizeof(Stamp);
  }
  return *slot;
}

namespace {

// Moves the paper under the stamp centred on (x, y) a share of the way to
// the stroke and shifts it by the tint; the last column and row stay white.
void BlendStamp(std::vector<uint8_t*>& rows, int width, int height, const Stamp& stamp, int x, int y, int weight,
                int share, int divisor, const int tint[3]) {
  const int x0 = x - stamp.len / 2, y0 = y - stamp.len / 2;
  const int inverse = 256 - weight;
  for (const StampPixel& q : stamp.pixels) {
    const int px = x0 + q.u, py = y0 + q.n;
    if (px < 0 || px >= width - 1 || py < 0 || py >= height - 1) continue;
    uint8_t* d = rows[py] + px * 3;
    for (int c = 0; c < 3; ++c) {
      const int mix = (d[c] * weight + q.channel[c] * inverse) / 256;
      const int v = (share * d[c] + mix) / divisor + tint[c];
      d[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
  }
}

// (P4 x c + (255 - P4) x L) div 255, less `level`, div `spread`, per channel
// in byte order.
void Tint(const uint8_t* pixel, int lum, int p4, int level, int spread, int tint[3]) {
  for (int c = 0; c < 3; ++c) tint[c] = ((p4 * pixel[c] + (255 - p4) * lum) / 255 - level) / spread;
}

}  // namespace

void RenderNewPencilSketchWith(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int p0, int p1,
                               int p2, int p3, int p4, StampSource& stamps) {
  RequireWorkBitmap(source, "RenderNewPencilSketch");
  if (p1 < 0 || p1 > 256 || p2 < 0 || p2 > 100 || p3 < 0 || p4 < 0 || p4 > 255)
    throw ERangeError("RenderNewPencilSketch: parameters out of range (" + std::to_string(p1) + ", " +
                      std::to_string(p2) + ", " + std::to_string(p3) + ", " + std::to_string(p4) + ")");
  const int w = source.Width(), h = source.Height();

  ctx.SetCurrentEffect(23);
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
  std::vector<uint8_t*> dst(h);
  for (int r = 0; r < h; ++r) {
    src[r] = source.ScanLine(r);
    dst[r] = destination.ScanLine(r);
  }
  // s(c, r): red + green + blue of the source pixel.
  auto sum = [&](int c, int r) { return src[r][c * 3] + src[r][c * 3 + 1] + src[r][c * 3 + 2]; };
  // The result pane repaints a large picture: at most a few times a second.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastRefresh = Clock::now() - std::chrono::seconds(1);

  int length = p2;
  for (int64_t count = 0; count <= total; ++count) {
    if (count % interval == 0 && length > 10) length = length * 95 / 100;
    const int x = Random(w - 2) + 1;
    const int y = Random(h - 2) + 1;
    const int gx = sum(x - 1, y - 1) / 3 + (2 * sum(x - 1, y)) / 3 + sum(x - 1, y + 1) / 3 - sum(x + 1, y - 1) / 3 -
                   (2 * sum(x + 1, y)) / 3 - sum(x + 1, y + 1) / 3;
    const int gy = sum(x - 1, y - 1) / 3 + (2 * sum(x, y - 1)) / 3 + sum(x + 1, y - 1) / 3 - sum(x - 1, y + 1) / 3 -
                   (2 * sum(x, y + 1)) / 3 - sum(x + 1, y + 1) / 3;
    const int magnitude = (std::abs(gx) + std::abs(gy)) / 8;
    const double radians = gx != 0 ? static_cast<double>(std::atan(static_cast<long double>(gy) / gx) + 1.5708L) : 0;
    const int degrees = static_cast<int>(Floor(Random(2) + static_cast<long double>(radians) * 57));
    const uint8_t* pixel = src[y] + x * 3;
    int lum = (pixel[0] + pixel[1] + pixel[2]) / 3;
    int tint[3];
    if (magnitude >= p0) {
      const int len = Random(length) / 2 + (length * magnitude) / 170 + 7;
      Tint(pixel, lum, p4, 130, 3, tint);
      BlendStamp(dst, w, h, stamps.Get(degrees, len), x, y, lum, 4, 5, tint);
    } else if (p3 < 255) {
      const int a = Random(256 - lum);
      const int b = Random(8 * p3);
      if (a >= b) {
        lum = lum * 108 / 100;
        const int len = Random(length) + 7;
        int entry;
        if (Random(100) < 15)
          entry = Random(5) + pixel[2] * 138 / 100;
        else
          entry = y % 5 == 0 ? 38 + Random(2) : 325 + Random(2);
        Tint(pixel, lum, p4, 115, 4, tint);
        BlendStamp(dst, w, h, stamps.Get(entry, len), x, y, lum, 5, 6, tint);
      }
    }
    if (ctx.StopRequested()) return stop();
    if (Random(1000) >= 998) {
      if (ctx.PanelVisible()) {
        ShowEffectPreview(ctx, destination);
        DrawPreviewProgressLine(ctx, count, int64_t{w} * h * (p1 + p2 / 2) / 200);
        ctx.RefreshPreview();
      } else {
        if (count % 2 == 0) ShowProgress(ctx, static_cast<int>(count), progressTotal, 1, 1);
        const Clock::time_point now = Clock::now();
        if (now - lastRefresh >= std::chrono::milliseconds(100)) {
          ctx.RefreshResultPane();
          lastRefresh = now;
        }
      }
      ctx.ProcessMessages();
    }
  }
  ShowProgress(ctx, 101, 100, 1, 1);
  if (ctx.PanelVisible()) {
    ShowEffectPreview(ctx, destination);
    ctx.RefreshPreview();
  }
}

}  // namespace pencil4

void RenderNewPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int p0, int p1, int p2,
                           int p3, int p4) {
  pencil4::CachedStamps stamps;
  pencil4::RenderNewPencilSketchWith(ctx, source, destination, p0, p1, p2, p3, p4, stamps);
}
