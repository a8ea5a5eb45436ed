#include "effects/sketch/pen_and_ink.h"

#include <array>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/captions.h"
#include "effects/sketch/sketch_finish.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"

namespace {

constexpr int TileW = 100, TileH = 200, Tiles = 9;

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

void RenderPenAndInk(RenderContext& ctx, TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderPenAndInk");
  TBitmap aliased = &source == &destination ? source : TBitmap();
  TBitmap& src = &source == &destination ? aliased : source;
  const int w = src.Width(), h = src.Height();

  RandSeed = 1969;
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(clWhite);

  // Tile k is cell (k mod 3, k div 3) of the strip, darkest first.
  const TBitmap& strip = ctx.Picture(Artwork::InkHatching);
  std::array<TBitmap, Tiles> tiles;
  for (int k = 0; k < Tiles; ++k) {
    tiles[k] = TBitmap(TileW, TileH);
    ExtractTile(strip, tiles[k], TileW, TileH, k % 3, k / 3);
  }

  BoxBlur3x3(src);
  ChangeBrightness(src, 10);
  ChangeSaturation(ctx, src, 25);

  // Each row reads only the prepared source and the tiles, so the rows go to
  // all threads; the stop test and the sliders' reading stay on this thread
  // ahead of them, row by row as a one-thread loop has them.
  struct RowSliders {
    int threshold, intensity, shift;
  };
  std::vector<RowSliders> sliders(std::max(h - 1, 0));
  auto ahead = [&](int i) {
    // The rows stay below the maximum: the display closes at the very end.
    ShowProgress(ctx, i, h - 1, 1, 1);
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    if (ctx.StopRequested()) return true;
    sliders[i] = {Slider(ctx, PenAndInk1Slot::EdgeThreshold), Slider(ctx, PenAndInk1Slot::EdgeIntensity),
                  Slider(ctx, PenAndInk1Slot::DarkenLighten) - 127};
    return false;
  };
  auto drawRows = [&](int first, int end) {
    std::array<const uint8_t*, Tiles> tileRows;
    for (int y = first + 1; y < end + 1; ++y) {
      const auto [threshold, intensity, shift] = sliders[y - 1];
      for (int k = 0; k < Tiles; ++k) tileRows[k] = tiles[k].ScanLine(y % TileH);
      const uint8_t* up = src.ScanLine(y - 1);
      const uint8_t* row = src.ScanLine(y);
      uint8_t* out = destination.ScanLine(y);
      for (int x = 1; x <= w - 1; ++x) {
        const uint8_t* c = row + 3 * x;
        const uint8_t* above = up + 3 * x;
        const uint8_t* left = c - 3;
        const int v = Clamp255((c[0] + c[1] + c[2]) / 3 + shift) / 25;
        int sv = 0, sh = 0;
        for (int i = 0; i < 3; ++i) {
          sv += std::abs(above[i] - c[i]);
          sh += std::abs(left[i] - c[i]);
        }
        uint8_t* o = out + 3 * x;
        if (sv > threshold || sh > threshold) {
          const uint8_t g = static_cast<uint8_t>(Clamp255(v - (sv + sh) + 255 - intensity));
          o[0] = o[1] = o[2] = g;
        } else if (v <= 8) {
          const uint8_t* t = tileRows[v] + 3 * (x % TileW);
          o[0] = t[0];
          o[1] = t[1];
          o[2] = t[2];
        }
      }
    }
  };
  if (ParallelRowsAhead(std::max(h - 1, 0), BandRows(w, 16), drawRows, ahead) < h - 1) return;
  if (ctx.SoftenEdges()) SoftenBitmap(destination);
  TBitmap& paper = ctx.Picture(Artwork::PaperTile);
  paper.SetPixelFormat(pf24bit);
  // Twice the strengths of the other sketches.
  if (ctx.PaperTexture()) LayTileTexture(destination, paper, 2 * PaperTextureStrength(ctx.TextureStrengthIndex()));
  ShowProgress(ctx, 100, 100, 1, 1);
}

namespace {

// Rendered from a copy (the renderer changes its source) into a new picture
// that becomes the result.
FullSizeOutcome PenAndInk1FullSize(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderPenAndInk(ctx, c, d);
  ctx.ResultPane().Assign(d);
  return {};
}

void PenAndInk1Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderPenAndInk(ctx, src, dst); }

void PenAndInk1Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) { RenderPenAndInk(ctx, crop, preview); }

}  // namespace

extern const EffectDescriptor PenAndInk1Effect = {
    .Number = 3,
    .ListText = "Pen & Ink sketch 1",
    .ListEntry = {.Entry = 87},
    .Defaults = {50, 50, 90, 110, 0},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::ColorIntensity, caption::DarkenLighten,
                 NoCaption},
    .VisibleSlots = {0, 1, 3},
    .FullSize = PenAndInk1FullSize,
    .Preview = PenAndInk1Preview,
    .Brush = PenAndInk1Brush,
};
