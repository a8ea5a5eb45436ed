#pragma once
// Pen & ink sketch 1 as its definition gives it: one row after another, the
// event loop, the stop test and the sliders read before each row. The fast
// form draws the rows on all threads; tests hold it against this.
#include <array>
#include <cstdlib>

#include "effects/sketch/pen_and_ink.h"
#include "effects/sketch/sketch_finish.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/tone.h"
#include "platform/core/random.h"

namespace plain {

// Blurs, brightens and saturates `src` in place first, as the fast form does.
inline void PenAndInk(RenderContext& ctx, TBitmap& src, TBitmap& destination) {
  constexpr int TileW = 100, TileH = 200, Tiles = 9;
  auto Clamp255 = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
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

  std::array<const uint8_t*, Tiles> tileRows;
  for (int y = 1; y <= h - 1; ++y) {
    // The rows stay below the maximum: the display closes at the very end.
    ShowProgress(ctx, y - 1, h - 1, 1, 1);
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    if (ctx.StopRequested()) return;
    const int threshold = Slider(ctx, PenAndInk1Slot::EdgeThreshold),
              intensity = Slider(ctx, PenAndInk1Slot::EdgeIntensity),
              shift = Slider(ctx, PenAndInk1Slot::DarkenLighten) - 127;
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
  if (ctx.SoftenEdges()) SoftenBitmap(destination);
  TBitmap& paper = ctx.Picture(Artwork::PaperTile);
  paper.SetPixelFormat(pf24bit);
  // Twice the strengths of the other sketches.
  if (ctx.PaperTexture()) LayTileTexture(destination, paper, 2 * PaperTextureStrength(ctx.TextureStrengthIndex()));
  ShowProgress(ctx, 100, 100, 1, 1);
}

}  // namespace plain
