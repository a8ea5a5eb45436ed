// The effects "Painting 2 (bilateral filter)" and "Painting 3 (median + bilateral filter)".
#include "effects/painting/painting2.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "effects/captions.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/median.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

// The preparation's stop points: at full size the event loop runs first.
bool Yield(RenderContext& ctx) {
  if (!ctx.PanelVisible()) ctx.ProcessMessages();
  return ctx.StopRequested();
}

// Small ellipses in the local colour, lightened when tall and darkened when
// wide; later dabs read what earlier ones painted.
void DrawDabs(RenderContext& ctx, TBitmap& dst) {
  const int w = dst.Width(), h = dst.Height();
  const int precision = Slider(ctx, Painting2Slot::Precision);
  const int size = std::min((255 - precision) / 75 + (ctx.ResultWidth() + ctx.ResultHeight()) / 750, 8);
  const int count = (w / 30) * (h / 30) * (255 - precision);
  TCanvas& canvas = dst.Canvas();
  for (int i = 0; i < count; ++i) {
    const int dw = Random(size) + 1;
    const int dh = Random(size) + 2;
    const int x = Random(w - dw - 1);
    const int y = Random(h - dh - 1);
    const TColor c = canvas.Pixel(x + dw / 2, y + dh / 2);
    const int lift = 2 * (dh - dw);
    const TColor colour = RGB(std::clamp(GetRValue(c) + lift, 0, 255), std::clamp(GetGValue(c) + lift, 0, 255),
                              std::clamp(GetBValue(c) + lift, 0, 255));
    canvas.Pen.Color = colour;
    canvas.Brush.Color = colour;
    canvas.Ellipse(x, y, x + dw, y + dh);
  }
}

}  // namespace

namespace painting2 {

// Without a branch on the joins, which are a coin toss on a textured picture:
// a pixel left out adds nothing and keeps its value, and a block of one
// comes back as it was.
void AverageBlockRow(uint8_t* top, uint8_t* bottom, int width, int offset, int blending) {
  // q = sum div n for sums up to 4 x 255: sum x (65536 div n, rounded up) shr 16.
  static constexpr uint32_t Reciprocal[5] = {0, 65536, 32768, 21846, 16384};
  for (int j = 0; j <= width / 2 - 2; ++j) {
    const int x = 2 * j + offset;
    uint8_t* p0 = top + x * 3;
    uint8_t* p1 = p0 + 3;
    uint8_t* p2 = bottom + x * 3;
    uint8_t* p3 = p2 + 3;
    const int bar = blending + (p0[0] + p0[1] + p0[2]) / 30 - 25;
    const auto joins = [&](const uint8_t* p) {
      return static_cast<int>(std::max({2 * std::abs(p[2] - p0[2]), std::abs(p[1] - p0[1]), std::abs(p[0] - p0[0])}) <
                              bar);
    };
    const int j1 = joins(p1), j2 = joins(p2), j3 = joins(p3);
    const int n = 1 + j1 + j2 + j3;
    const uint32_t r = Reciprocal[n];
    for (int c = 0; c < 3; ++c) {
      const int sum = p0[c] + (p1[c] & -j1) + (p2[c] & -j2) + (p3[c] & -j3);
      int q = static_cast<int>(static_cast<uint32_t>(sum) * r >> 16);
      // Rounded to nearest, an exact half going down.
      q += sum - q * n > n / 2;
      const uint8_t v = static_cast<uint8_t>(std::min(q, 255));
      p0[c] = v;
      p1[c] = j1 ? v : p1[c];
      p2[c] = j2 ? v : p2[c];
      p3[c] = j3 ? v : p3[c];
    }
  }
}

void AverageBlocks(TBitmap& bmp, int offset, int blending) {
  const int w = bmp.Width(), h = bmp.Height();
  // The blocks of one pass do not overlap: rows of blocks on all threads.
  ParallelRows(std::max(h / 2 - 1, 0), 16, [&](int firstBlockRow, int endBlockRow) {
    for (int i = firstBlockRow; i < endBlockRow; ++i)
      AverageBlockRow(bmp.ScanLine(2 * i + offset), bmp.ScanLine(2 * i + offset + 1), w, offset, blending);
  });
}

}  // namespace painting2

void RenderPainting2(RenderContext& ctx, TBitmap& src, TBitmap& dst, int pass, int passes) {
  RequireWorkBitmap(src, "RenderPainting2");
  if (&src == &dst) throw EInvalidGraphic("RenderPainting2: source and destination must be two bitmaps");
  RandSeed = 1969;
  const int w = src.Width(), h = src.Height();
  MakeWhiteDestination(dst, w, h);

  SoftenBitmap(src);
  ChangeSaturation(ctx, src, 15);
  if (Yield(ctx)) return;
  EnhanceLocalContrast(ctx, src, 25);
  if (Yield(ctx)) return;

  dst.Assign(src);
  if (ctx.CurrentEffect() == Painting2Effect.Number) DrawDabs(ctx, dst);
  ctx.ResetCursor();

  for (int p = 0; p <= Slider(ctx, Painting2Slot::Strength); ++p) {
    if (!ctx.PanelVisible()) {
      ShowProgress(ctx, p, Slider(ctx, Painting2Slot::Strength), pass, passes);
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
    }
    painting2::AverageBlocks(dst, p % 2, Slider(ctx, Painting2Slot::ColorBlending));
  }

  // Row 0 and column 0 keep their values.
  const int shift = Slider(ctx, Painting2Slot::DarkenLighten) - 127;
  ParallelRows(h - 1, 64, [&](int first, int end) {
    for (int y = first + 1; y < end + 1; ++y) {
      uint8_t* row = dst.ScanLine(y);
      for (int i = 3; i < w * 3; ++i) row[i] = static_cast<uint8_t>(std::clamp(row[i] + shift, 0, 255));
    }
  });
  if (ctx.SoftenEdges()) SoftenBitmap(dst);
  for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
  if (ctx.PaperTexture())
    ApplyPaperTexture(dst, ctx.Picture(Artwork::PaperTile), PaperTextureStrength(ctx.TextureStrengthIndex()));
}

namespace {

// The renderer applies the finishing options itself.
FullSizeOutcome Painting2FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  RenderPainting2(ctx, work, drawing, 1, 1);
  ctx.ResultPane().Assign(drawing);
  return {};
}

// The median of the copy written over a blurred second copy (which a stopped
// median leaves as it is), sharpened, then painting 2 as pass 2 of 2.
FullSizeOutcome Painting3FullSize(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap prepared(work);
  BoxBlur3x3(prepared);
  MedianFilterHistogram(ctx, work, prepared, Slider(ctx, Painting3Slot::BrushSize) + 1, 1, 2);
  SharpenBitmap(prepared);
  RenderPainting2(ctx, prepared, work, 2, 2);
  ctx.ResultPane().Assign(work);
  return {};
}

void Painting2Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderPainting2(ctx, src, dst, 1, 1); }

// As at full size, in one progress pass: the median of the untouched copy
// over a blurred one, sharpened, then painting 2.
void Painting3Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  TBitmap prepared(src);
  BoxBlur3x3(prepared);
  MedianFilterHistogram(ctx, dst, prepared, Slider(ctx, Painting3Slot::BrushSize) + 1, 1, 1);
  SharpenBitmap(prepared);
  RenderPainting2(ctx, prepared, dst, 1, 1);
}

void Painting2Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  RenderPainting2(ctx, crop, preview, 1, 1);
}

// As the full-size chain, with painting 2 as its only pass.
void Painting3Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  preview.Assign(crop);
  BoxBlur3x3(preview);
  MedianFilterHistogram(ctx, crop, preview, Slider(ctx, Painting3Slot::BrushSize) + 1, 1, 1);
  SharpenBitmap(preview);
  crop.Assign(preview);
  RenderPainting2(ctx, crop, preview, 1, 1);
}

}  // namespace

extern const EffectDescriptor Painting2Effect = {
    .Number = 5,
    .ListText = "Painting 2 (bilateral filter)",
    .ListEntry = {.Entry = 90},
    .Defaults = {35, 255, 30, 140, 0},
    .Captions = {caption::ColorBlending, caption::PrecisionOfPaintbrush, caption::StrengthOfEffect,
                 caption::DarkenLighten, NoCaption},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = Painting2FullSize,
    .Run = {.Recentres = false},
    .Preview = Painting2Preview,
    .Brush = Painting2Brush,
};

extern const EffectDescriptor Painting3Effect = {
    .Number = 6,
    .ListText = "Painting 3 (median + bilateral filter)",
    .ListEntry = {.Entry = 91},
    .Defaults = {35, 5, 30, 140, 0},
    .Captions = {caption::ColorBlending, caption::SizeOfPaintbrush, caption::StrengthOfEffect, caption::DarkenLighten,
                 NoCaption},
    .Ranges = {{{0, 255, 5}, {1, 10, 1}, {0, 100, 5}, {0, 255, 5}, {0, 255, 5}}},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = Painting3FullSize,
    .Preview = Painting3Preview,
    .Brush = Painting3Brush,
};
