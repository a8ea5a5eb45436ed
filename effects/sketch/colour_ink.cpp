// The effect "Cartoon 2".
#include "effects/sketch/colour_ink.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/sketch/ink_kernel.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/hls.h"

namespace {

// The texture half of the finishing pass, which both stages end with.
void LayPaperTexture(RenderContext& ctx, TBitmap& bmp) {
  if (ctx.PaperTexture())
    ApplyPaperTexture(bmp, ctx.Picture(Artwork::PaperTile), PaperTextureStrength(ctx.TextureStrengthIndex()));
}

}  // namespace

namespace colour_ink {

void EvenOutPass(const TBitmap& in, const TBitmap& fallback, TBitmap& out, int tolerance) {
  const int w = in.Width(), h = in.Height(), stride = w * 3;
  if (w < 5 || h < 4) return;
  // Each row of `out` reads only `in` and `fallback`: rows 2 .. h - 2 in
  // bands on all threads, each band with its own sums.
  ParallelRows(h - 3, BandRows(w, 16), [&](int first, int end) {
    // 5-pixel row sums of the rows above, at and below the pixel; each
    // row's sums serve three output rows. Row r lives in slot r mod 3. The
    // rows stay with the thread for its next band and pass, as freeing them
    // hands their pages back and the next band pays to have them cleared.
    thread_local std::vector<int32_t> sums[3], mean;
    for (auto& s : sums) s.assign(stride, 0);
    auto makeSums = [&](int r) {
      const uint8_t* p = in.ScanLine(r);
      int32_t* s = sums[r % 3].data();
      for (int i = 6; i < stride - 6; ++i) s[i] = p[i - 6] + p[i - 3] + p[i] + p[i + 3] + p[i + 6];
    };
    const int firstRow = first + 2, endRow = end + 2;
    makeSums(firstRow - 1);
    makeSums(firstRow);
    mean.resize(stride);
    for (int y = firstRow; y < endRow; ++y) {
      makeSums(y + 1);
      const int32_t* above = sums[(y - 1) % 3].data();
      const int32_t* own = sums[y % 3].data();
      const int32_t* below = sums[(y + 1) % 3].data();
      const uint8_t* a = in.ScanLine(y);
      for (int i = 6; i < stride - 6; ++i) mean[i] = (above[i] + below[i] + own[i] - a[i]) / 14;
      const uint8_t* o = fallback.ScanLine(y);
      uint8_t* d = out.ScanLine(y);
      for (int x = 2; x <= w - 3; ++x) {
        const int i = x * 3;
        const int dev =
            std::max({std::abs(mean[i] - a[i]), std::abs(mean[i + 1] - a[i + 1]), std::abs(mean[i + 2] - a[i + 2])});
        if (dev <= tolerance) {
          d[i] = static_cast<uint8_t>(mean[i]);
          d[i + 1] = static_cast<uint8_t>(mean[i + 1]);
          d[i + 2] = static_cast<uint8_t>(mean[i + 2]);
        } else {
          d[i] = o[i];
          d[i + 1] = o[i + 1];
          d[i + 2] = o[i + 2];
        }
      }
    }
  });
}

void InkAndColour(const TBitmap& softened, TBitmap& picture, int inkThreshold) {
  const int w = softened.Width(), h = softened.Height();
  if (w < 5 || h < 5) return;
  // Each row of `picture` from the softened source and its own pixels: rows
  // 2 .. h - 3 in bands on all threads, each band with its own kernel rows.
  ParallelRows(h - 4, BandRows(w, 8), [&](int first, int end) {
    InkKernelRows kernel(softened);
    for (int y = first + 2; y < end + 2; ++y) {
      const int32_t* s = kernel.Row(y);
      uint8_t* d = picture.ScanLine(y);
      for (int x = 2; x <= w - 3; ++x) {
        const int i = x * 3;
        const int v = (s[i] + s[i + 1] + s[i + 2]) / 3;
        if (v < inkThreshold) {
          d[i] = d[i + 1] = d[i + 2] = 0;
          continue;
        }
        int hue, lum, sat;
        ColorRGBToHLS(RGB(d[i + 2], d[i + 1], d[i]), hue, lum, sat);
        lum = std::max(std::min(lum - sat / 10 + 25, 255), 10);
        const TColor c = ColorHLSToRGB(hue, lum, sat);
        d[i] = static_cast<uint8_t>(GetBValue(c));
        d[i + 1] = static_cast<uint8_t>(GetGValue(c));
        d[i + 2] = static_cast<uint8_t>(GetRValue(c));
      }
    }
  });
}

}  // namespace colour_ink

void EvenOutColours(RenderContext& ctx, TBitmap& work, TBitmap& evened) {
  RequireWorkBitmap(work, "EvenOutColours");
  const int tolerance = Slider(ctx, Cartoon2Slot::ColorBlending) / 2;
  const int edge = 255 - Slider(ctx, Cartoon2Slot::EdgeIntensity);
  const int passes = Slider(ctx, Cartoon2Slot::Strength);
  const int shift = Slider(ctx, Cartoon2Slot::DarkenLighten) - 127;
  RandSeed = 1969;
  SoftenBitmap(work);
  const TBitmap once(work);  // the once-softened source
  evened.Assign(work);
  evened.Canvas().Pen.Color = clWhite;
  evened.Canvas().Brush.Color = clWhite;
  SoftenBitmap(work);
  ChangeSaturation(ctx, work, 15);
  ChangeSaturation(ctx, work, 15);
  EnhanceLocalContrast(ctx, work, 100);
  ChangeBrightness(work, 25);

  // Each pass reads the previous one's result. Two pictures take turns, so
  // no pass copies; both keep the once-softened border.
  TBitmap spare(evened);
  const TBitmap* in = &work;
  TBitmap* out = &evened;
  for (int pass = 0; pass <= passes; ++pass) {
    if (!ctx.PanelVisible()) {
      // The total counts every pass, so the display stays open through the
      // last one (the renderer closes it).
      ShowProgress(ctx, pass, passes + 1, 1, 1);
      ctx.ProcessMessages();
    }
    if (ctx.StopRequested()) {
      if (in != &work && in != &evened) evened.Assign(*in);
      if (in != &work) work.Assign(evened);
      return;
    }
    colour_ink::EvenOutPass(*in, once, *out, tolerance);
    in = out;
    out = out == &evened ? &spare : &evened;
  }
  if (in != &evened) evened.Assign(*in);

  work.Assign(once);
  SoftenBitmap(work);
  const int w = work.Width(), h = work.Height();
  // Each pixel from the softened copy and its own value: in bands.
  ParallelRows(std::max(h - 1, 0), BandRows(w, 16), [&](int first, int end) {
    for (int y = first + 1; y <= end; ++y) {
      const uint8_t* a = work.ScanLine(y);
      const uint8_t* up = work.ScanLine(y - 1);
      uint8_t* b = evened.ScanLine(y);
      for (int x = 1; x < w; ++x) {
        const int i = x * 3;
        const int dh = std::abs(a[i - 3] - a[i]) + std::abs(a[i - 2] - a[i + 1]) + std::abs(a[i - 1] - a[i + 2]);
        bool darken = dh >= edge;
        if (!darken) {
          const int dv = std::abs(a[i] - up[i]) + std::abs(a[i + 1] - up[i + 1]) + std::abs(a[i + 2] - up[i + 2]);
          darken = dv >= edge;
        }
        for (int c = 0; c < 3; ++c)
          b[i + c] = static_cast<uint8_t>(darken ? a[i + c] * 98 / 100 : std::clamp(b[i + c] + shift, 0, 255));
      }
    }
  });
  SoftenBitmap(evened);
  LayPaperTexture(ctx, evened);
}

void RenderColourInk(RenderContext& ctx, TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderColourInk");
  RandSeed = 1969;
  SoftenBitmap(source);
  TBitmap work(source);
  destination.Assign(source);
  EvenOutColours(ctx, work, destination);
  ChangeBrightness(destination, Slider(ctx, Cartoon2Slot::DarkenLighten) - 127);
  colour_ink::InkAndColour(source, destination, Slider(ctx, Cartoon2Slot::EdgeIntensity) - 64);
  LayPaperTexture(ctx, destination);
  if (!ctx.PanelVisible()) ShowProgress(ctx, 101, 100, 1, 1);
}

namespace {

// Rendered from a copy (the renderer softens its source) into a new picture
// that becomes the result; the finishing options are applied inside.
FullSizeOutcome Cartoon2FullSize(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderColourInk(ctx, c, d);
  ctx.ResultPane().Assign(d);
  return {};
}

// The renderer lays the paper texture itself, as in the full-size run; a
// second finishing pass would show the texture twice as strong.
void Cartoon2Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) { RenderColourInk(ctx, crop, preview); }

}  // namespace

extern const EffectDescriptor Cartoon2Effect = {
    .Number = 18,
    .ListText = "Cartoon 2",
    .ListEntry = {.Entry = 100},
    .Defaults = {30, 30, 10, 127, 0},
    .Captions = {caption::ColorBlending, caption::EdgeIntensity, caption::StrengthOfEffect, caption::DarkenLighten,
                 NoCaption},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = Cartoon2FullSize,
    .Run = {.ReshowsPanel = true},
    .Preview = Cartoon2Preview,
    .PreviewExtras = {.SetsBusy = true},
    .Brush = FinishedOverSource<RenderColourInk>,
};
