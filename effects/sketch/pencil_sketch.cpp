#include "effects/sketch/pencil_sketch.h"

#include <cstdlib>
#include <string>

#include "effects/captions.h"
#include "effects/sketch/sketch_finish.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Blurs only the near-white pixels (and those of mean exactly 1), in place,
// so the paper between strokes softens while the strokes keep their grain.
void SoftenPaper(TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 1; y <= h - 2; ++y) {
    const uint8_t* up = bmp.ScanLine(y - 1);
    uint8_t* row = bmp.ScanLine(y);
    const uint8_t* down = bmp.ScanLine(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      uint8_t* p = row + 3 * x;
      const int mean = (p[0] + p[1] + p[2]) / 3;
      if (mean != 1 && mean < 254) continue;
      for (int c = 0; c < 3; ++c) {
        const int i = 3 * x + c;
        const int sum = up[i - 3] + up[i] + up[i + 3] + row[i - 3] + row[i + 3] + down[i - 3] + down[i] + down[i + 3];
        p[c] = static_cast<uint8_t>((2 * p[c] + sum) / 10);
      }
    }
  }
}

}  // namespace

void RenderPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderPencilSketch");
  const TBitmap& grain = ctx.Picture(Artwork::PencilGrain);
  if (grain.Width() < 511 || grain.Height() < 4)
    throw EInvalidGraphic("RenderPencilSketch: the pencil grain picture must be at least 511 x 4 pixels, not " +
                          std::to_string(grain.Width()) + " x " + std::to_string(grain.Height()));
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;

  const int w = src.Width(), h = src.Height();
  const int gh = grain.Height(), gbpp = grain.BytesPerPixel();
  RandSeed = 1969;
  bool lighten = false;
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(clWhite);

  const uint8_t* grainRow = nullptr;
  for (int y = 1; y <= h - 2; ++y) {
    if (ctx.Busy()) {
      ShowProgress(ctx, y - 1, h - 3, 2, 3);
      ctx.ProcessMessages();
    }
    if (ctx.StopRequested()) return;
    const int threshold = Slider(ctx, PencilSketch1Slot::EdgeThreshold), intensity = Slider(ctx, PencilSketch1Slot::EdgeIntensity), colour = Slider(ctx, PencilSketch1Slot::ColorIntensity);
    const int shift = 2 * (Slider(ctx, PencilSketch1Slot::DarkenLighten) - 127), contrast = Slider(ctx, PencilSketch1Slot::Contrast);
    const bool lightenFlat = !ctx.SoftenEdges();

    grainRow = grain.ScanLine(y % (gh - 2) + 1);
    const uint8_t* up = src.ScanLine(y - 1);
    const uint8_t* row = src.ScanLine(y);
    const uint8_t* down = src.ScanLine(y + 1);
    uint8_t* out = destination.ScanLine(y - 1);
    for (int x = 1; x <= w - 2; ++x) {
      const uint8_t* c = row + 3 * x;
      const int lum = (3 * c[2] + 6 * c[1] + c[0]) / 10;
      if (Random(100) >= 92) {
        grainRow = grain.ScanLine(Random(gh - 3) + 1);
        lighten = Random(100) > 50;
      }
      const uint8_t* left = c - 3;
      const uint8_t* upLeft = up + 3 * (x - 1);
      const uint8_t* above = up + 3 * x;
      const uint8_t* downLeft = down + 3 * (x - 1);
      int e1 = 0, e2 = 0;
      for (int k = 0; k < 3; ++k) {
        e1 += std::abs(c[k] - left[k]) + std::abs(c[k] - upLeft[k]);
        e2 += std::abs(c[k] - above[k]) + std::abs(c[k] - downLeft[k]);
      }
      e1 /= 4;
      e2 /= 4;
      // The colour comes from the left neighbour.
      const uint8_t* p = left;
      uint8_t* o = out + 3 * (x - 1);
      if (e1 < threshold && e2 < threshold) {
        // Three draws that always give 0: they still advance the generator.
        Random(1);
        Random(1);
        Random(1);
        const uint8_t* g = grainRow + gbpp * 2 * lum;
        const int grainTone = (g[0] + g[1] + g[2]) / 3;
        int s = lum - grainTone + shift;
        if (lighten && lightenFlat) s += lum / 2;
        s += (contrast * lum) / 64 - contrast;
        const int q[3] = {(p[0] / 10) * 10, (p[1] / 10) * 10, (p[2] / 10) * 10};
        const int grey = (q[0] + q[1] + q[2]) / 3;
        const int greyPart = (100 - colour) * Clamp255(grey + s);
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((Clamp255(q[k] + s) * colour + greyPart) / 100);
      } else {
        lighten = Random(100) > 50;
        grainRow = grain.ScanLine(Random(gh - 3) + 1);
        int e[3], m = 0;
        for (int k = 0; k < 3; ++k) {
          e[k] = Clamp255(p[k] - 2 * intensity + 255 - e1 - e2);
          m += e[k];
        }
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(((100 - colour) * m / 3 + colour * e[k]) / 100);
      }
    }
  }
  if (ctx.SoftenEdges()) SoftenPaper(destination);
  if (ctx.PaperTexture()) {
    // This effect's texture: full tile period, strengths 64, 128, 256.
    LayTileTexture(destination, ctx.Picture(Artwork::PaperTile), PaperTextureStrength(ctx.TextureStrengthIndex()));
  }
}

namespace {

// Drawn on the picture turned by 40 degrees, so the grain runs diagonally,
// then turned back, cut to the source's size and softened. Any failure on
// the way is answered with the memory notice.
FullSizeOutcome PencilSketch1FullSize(RenderContext& ctx) {
  FullSizeOutcome outcome;
  const TBitmap& s = ctx.SourcePane();
  TBitmap& r = ctx.ResultPane();
  try {
    r.Assign(s);
    TBitmap d(s.Width(), s.Height());
    ShowProgress(ctx, 0, 100, 1, 3);
    RotateBitmapKeepSize(ctx, s, r, 40);
    RenderPencilSketch(ctx, r, d);
    RotateBitmapKeepSize(ctx, d, r, -40);
    CropCentre(r, s.Width(), s.Height());
    ShowProgress(ctx, 95, 100, 3, 3);
    SoftenBitmap(r);
    ShowProgress(ctx, 100, 100, 3, 3);
  } catch (const std::exception&) {
    ShowProgress(ctx, 101, 100, 3, 3);
    ctx.ProcessMessages();
    ctx.SetBusy(false);
    ctx.ShowMessage(NotEnoughMemoryNotice);
    outcome.SkipFinalize = true;
  }
  return outcome;
}

// Turned by 40 degrees so the grain runs diagonally, drawn, turned back,
// cut to the region around its centre and softened.
void PencilSketch1Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  TBitmap s(src), d(dst);
  RotateBitmapToBounds(ctx, d, s, 40);
  RenderPencilSketch(ctx, s, d);
  RotateBitmapToBounds(ctx, d, s, -40);
  d.SetSize(src.Width(), src.Height());
  d.Canvas().Draw(-((s.Width() - src.Width()) / 2), -((s.Height() - src.Height()) / 2), s);
  SoftenBitmap(d);
  dst = std::move(d);
}

// Rendered turned by 30 degrees and turned back (the full-size run turns by
// 40); the panel softens what it shows, so no finishing here.
void PencilSketch1Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  const int w = crop.Width(), h = crop.Height();
  TBitmap s(crop), d(crop);
  RotateBitmapToBounds(ctx, s, d, 30);
  RenderPencilSketch(ctx, d, s);
  RotateBitmapToBounds(ctx, s, d, -30);
  s.SetSize(w, h);
  s.Canvas().Draw(-((d.Width() - w) / 2), -((d.Height() - h) / 2), d);
  preview.Assign(s);
}

}  // namespace

extern const EffectDescriptor PencilSketch1Effect = {
    .Number = 0,
    .ListText = "Pencil sketch 1",
    .ListEntry = {.Entry = 82},
    .Defaults = {25, 100, 80, 160, 25},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::ColorIntensity, caption::DarkenLighten,
                 caption::LevelOfContrast},
    .FullSize = PencilSketch1FullSize,
    .Run = {.HidesResultPane = true, .RestoresZoom = true},
    .Preview = PencilSketch1Preview,
    .PreviewExtras = {.SoftenedWhenShown = true, .KeepsRunState = true},
    .Brush = PencilSketch1Brush,
};
