#include "effects/painting/emergence.h"

#include <algorithm>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/byte_sums.h"
#include "effects/painting/emergence_machine.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"

namespace {

// Quadrilaterals through the platform canvas's polygon fill with a one-pixel
// outline in the fill colour.
//
// A trial judges the pixels of the neighbourhood that carry the shape's
// colour after drawing it on a copy of the neighbourhood. Pixels outside the
// shape carry it only where the drawing already had it, and there the old
// and the new error are the same; so the trial reduces to the shape's own
// pixels. The patch is used as a mask: the shape's bounding box is set to a
// colour other than the shape's, the shape is drawn, and its pixels are the
// ones of its colour. The neighbourhood is neither copied nor scanned whole.
class QuadrilateralPlacer {
 public:
  QuadrilateralPlacer(TBitmap& src, TBitmap& dst) : src_(src), dst_(dst), w_(dst.Width()), h_(dst.Height()) {}

  void Bind() {
    srcRows_ = std::make_unique<EmergenceRows>(src_);
    dstRows_ = std::make_unique<EmergenceRows>(dst_);
  }

  void ResetPatch() { patch_ = TBitmap(); }

  EmergencePlacement Place(int x, int y, int q, int half) {
    const int x1 = ClampTo(Random(q) + x - half, w_ - 1);
    const int x2 = ClampTo(Random(q) + x - half, w_ - 1);
    const int x3 = ClampTo(Random(q) + x - half, w_ - 1);
    const int y1 = ClampTo(Random(q - 7) + y - half, h_ - 1);
    const int y2 = ClampTo(Random(q) + y - half, h_ - 1);
    const int y3 = ClampTo(Random(q) + y - half, h_ - 1);

    int sum[3];
    for (int c = 0; c < 3; ++c)
      sum[c] = ((*srcRows_)[y][x * 3 + c] + (*srcRows_)[y1][x1 * 3 + c] + (*srcRows_)[y2][x2 * 3 + c] +
                (*srcRows_)[y3][x3 * 3 + c]) /
               4;
    const uint8_t b = static_cast<uint8_t>(sum[0]), g = static_cast<uint8_t>(sum[1]),
                  r = static_cast<uint8_t>(sum[2]);
    const TColor colour = RGB(r, g, b);

    if (q > 500) {
      TCanvas& c = dst_.Canvas();
      c.Brush.Color = colour;
      c.Brush.Style = bsSolid;
      c.Pen.Color = colour;
      c.Pen.Width = 1;
      c.Polygon({{x, y}, {x1, y1}, {x2, y2}, {x3, y3}});
      return EmergencePlacement::Drawn;
    }

    const int n = std::max(0, x - half), m = std::max(0, y - half);
    const int right = std::min(w_, x + half), bottom = std::min(h_, y + half);
    if (patch_.Width() != q) patch_.SetSize(q, q);

    const TPoint corners[4] = {{x - n, y - m}, {x1 - n, y1 - m}, {x2 - n, y2 - m}, {x3 - n, y3 - m}};
    int left = q, top = q, boxRight = -1, boxBottom = -1;
    for (const TPoint& p : corners) {
      left = std::min(left, p.X);
      top = std::min(top, p.Y);
      boxRight = std::max(boxRight, p.X);
      boxBottom = std::max(boxBottom, p.Y);
    }
    // One pixel of margin for the outline.
    left = std::max(0, left - 1);
    top = std::max(0, top - 1);
    boxRight = std::min(q - 1, boxRight + 1);
    boxBottom = std::min(q - 1, boxBottom + 1);

    // The source and the drawing under the box are read once the shape is
    // drawn on the patch; ask for them now.
#if defined(__SSE2__)
    for (int py = top; py <= std::min(boxBottom, h_ - 1 - m); ++py)
      for (int b0 = (n + left) * 3; b0 < (n + std::min(boxRight, w_ - 1 - n) + 1) * 3; b0 += 64) {
        _mm_prefetch(reinterpret_cast<const char*>((*srcRows_)[m + py] + b0), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>((*dstRows_)[m + py] + b0), _MM_HINT_T0);
      }
#endif
    // Every byte of the box differs from the shape's colour, so each byte
    // tells by itself whether its pixel is the shape's.
    TCanvas& pc = patch_.Canvas();
    pc.Brush.Color = RGB(r ^ 1, g ^ 1, b ^ 1);
    pc.Brush.Style = bsSolid;
    pc.FillRect(Rect(left, top, boxRight + 1, boxBottom + 1));
    pc.Brush.Color = colour;
    pc.Brush.Style = bsSolid;
    pc.Pen.Color = colour;
    pc.Pen.Width = 1;
    pc.Polygon({corners[0], corners[1], corners[2], corners[3]});

    // new - old over the shape's pixels inside the neighbourhood, byte by
    // byte: a byte of the patch that is its channel's of the colour is the
    // shape's.
    int64_t gain = 0;
    const int rowEnd = std::min(boxBottom, bottom - 1 - m), colEnd = std::min(boxRight, right - 1 - n);
    const int rowBytes = (colEnd - left + 1) * 3;
    const uint8_t colour3[3] = {b, g, r};
    const byte_sums::Pattern pattern(b, g, r);
    for (int py = top; py <= rowEnd; ++py) {
      const uint8_t* p = patch_.ScanLine(py) + left * 3;
      const uint8_t* s = (*srcRows_)[m + py] + (n + left) * 3;
      const uint8_t* d = (*dstRows_)[m + py] + (n + left) * 3;
      gain += byte_sums::MaskedGain(p, s, d, rowBytes, colour3, pattern);
    }
    if (gain >= 0) return EmergencePlacement::Rejected;

    // Kept: the patch goes onto the drawing; only the shape's pixels change.
    const int drawBottom = std::min(boxBottom, h_ - 1 - m), drawRight = std::min(boxRight, w_ - 1 - n);
    for (int py = top; py <= drawBottom; ++py) {
      const uint8_t* p = patch_.ScanLine(py) + left * 3;
      uint8_t* d = (*dstRows_)[m + py] + (n + left) * 3;
      for (int px = left; px <= drawRight; ++px, p += 3, d += 3) {
        if (p[0] != b || p[1] != g || p[2] != r) continue;
        d[0] = b;
        d[1] = g;
        d[2] = r;
      }
    }
    return EmergencePlacement::Kept;
  }

 private:
  TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_;
  std::unique_ptr<EmergenceRows> srcRows_, dstRows_;
  TBitmap patch_;
};

}  // namespace

void RenderRandomPolygons(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireEmergencePair(src, dst, "RenderRandomPolygons");
  QuadrilateralPlacer placer(src, dst);
  RunEmergence(ctx, src, dst, EmergenceRun{"RenderRandomPolygons", EmergenceEffect.Number, 4000, false}, placer);
}


extern const EffectDescriptor EmergenceEffect = {
    .Number = 22,
    .ListText = "Emergence",
    .ListEntry = {.Entry = 206},
    .Defaults = {100, 80, 30, 25, 130},
    .Captions = {caption::LevelOfAbstraction, caption::NumberOfIterations, caption::LevelOfContrast,
                 caption::MinimumRadius, caption::MaximumRadius},
    .MaxSlot = 1,
    .StopsWhenPanelCloses = true,
    // The drawing starts as a copy of the source (the renderer blackens it).
    .FullSize = FinishedFromWorkingCopy<RenderRandomPolygons, FullSizeCanvas::SourceCopy>,
    .Preview = FinishedFromCopies<RenderRandomPolygons>,
    .PreviewExtras = {.WhitePen = true},
    .Brush = FinishedFromCopies<RenderRandomPolygons>,
};
