/*
 * Softens a picture and lays a repeating paper grain over it, each step only if the render context
 * asks for it. ApplyFinishOptions copies the source into the destination and then works in place
 * there, softening first so that the grain itself is not blurred. FinishOverSource merges a result
 * into its source, which it changes, and runs the same pass on that.
 */
#include "imaging/finish.h"

#include <algorithm>
#include <string>

#include "imaging/filters.h"
#include "imaging/parallel.h"
#include "platform/graphics/canvas.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"

int PaperTextureStrength(int selectedItem) {
  switch (selectedItem) {
    case 0: return 64;
    case 2: return 256;
    default: return 128;
  }
}

void ApplyPaperTexture(TBitmap& bmp, const TBitmap& tile, int strength) {
  if (tile.Width() < 2 || tile.Height() < 2)
    throw EInvalidGraphic("ApplyPaperTexture: the paper tile of " + std::to_string(tile.Width()) + " x " +
                          std::to_string(tile.Height()) + " pixels is smaller than 2 x 2");
  const int k = strength * 10 / 128;
  // Each tile value moves a channel by the same amount: one table for all.
  int shift[256];
  // At strength 128, k is 10 and the shift is 128 - t, so a tile value of 128 changes nothing,
  // darker ones lighten and lighter ones darken.
  for (int t = 0; t < 256; ++t) shift[t] = strength - t * k / 10;
  // A tile 2 wide gives period 1, the smallest usable divisor; width 1 would give 0.
  const int periodX = tile.Width() - 1, periodY = tile.Height() - 1;
  const int tileBytes = tile.BytesPerPixel();
  // Each pixel depends on itself and its tile pixel alone.
  ParallelRows(bmp.Height(), BandRows(bmp.Width(), 16), [&](int first, int end) {
    for (int y = std::max(first, 1); y < end; ++y) {
      const uint8_t* t = tile.ScanLine(y % periodY);
      uint8_t* row = bmp.ScanLine(y);
      for (int x = 1, tx = 1 % periodX; x < bmp.Width(); ++x) {
        const uint8_t* tp = t + tx * tileBytes;
        uint8_t* p = row + x * 3;
        for (int c = 0; c < 3; ++c) {
          const int v = p[c] + shift[tp[c]];
          p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        if (++tx == periodX) tx = 0;
      }
    }
  });
}

void ApplyFinishOptions(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "ApplyFinishOptions");
  if (&source != &destination) destination.Assign(source);
  if (ctx.SoftenEdges()) SoftenBitmap(destination);
  if (!ctx.PaperTexture()) return;
  ApplyPaperTexture(destination, ctx.Picture(Artwork::PaperTile), PaperTextureStrength(ctx.TextureStrengthIndex()));
}

void FinishOverSource(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  src.Canvas().Draw(0, 0, dst);
  ApplyFinishOptions(ctx, src, dst);
}
