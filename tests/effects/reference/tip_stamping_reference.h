/*
 * Works a canvas towards the source by trying stamps at random places and keeping those that pass
 * an error test. Each trial finds a spot that still differs, takes the source's mean colour under
 * the tip, blends it into a patch and compares errors before drawing. The tip shrinks once its
 * quota is used, until it nears the minimum size. What dst holds on entry matters, because the
 * first trial already compares against it.
 */
#pragma once
// The tip stamping of painting 7 and the oil pastel as their definition
// gives it: the tip's source cut and scaled at every tip change, each trial
// painted into a patch copied from the canvas, every sum over the tip's
// whole square. Pixels and draws only (no progress or preview); the search
// for a place gives up as the fast form's does. Tests and benchmarks
// compare the fast form with it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effects/painting/tip_stamping.h"
#include "imaging/render_context.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace plain {

inline StampingEnd RunTipStamping(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules) {
  const int W = src.Width(), H = src.Height();
  const bool pastel = rules.Tips == StampTips::PencilPicture;
  auto minSize = [&] { return pastel ? ctx.Slider(0) : rules.MinSize; };
  const int64_t giveUp = tip_stamping::SearchLimit(W, H);
  const int S0 = rules.StartSize;
  int S = S0;
  // Smaller tips get more trials: a budget of 1,000,000 gives 400 at S = 50 and 493 at S = 45.
  int64_t quota = rules.Budget / (static_cast<int64_t>(S) * S);
  int h = S >> 1;
  bool opening = rules.Opening;

  TBitmap tip(S0, S0), patch(S0, S0);
  TBitmap& brush = ctx.Picture(pastel ? Artwork::PencilTexture : Artwork::BrushImage);
  if (!pastel) {
    brush.SetPixelFormat(pf24bit);
    brush.SetSize(250, 250);
    ExtractTile(ctx.Picture(Artwork::BrushTips), brush, 250, 250, 0, 0);
  }
  brush.SetPixelFormat(pf24bit);
  tip.Canvas().StretchDraw(Rect(0, 0, S0, S0), brush);

  int64_t c = pastel ? 0 : 1;
  while (minSize() + 5 <= S) {
    if (opening) {
      // While opening, only about 16 trials in 100 count towards the quota and the next tip
      // change.
      if (Random(100) < 16) c = c + 1;
    } else {
      c = c + 1;
    }
    if (ctx.StopRequested()) return StampingEnd::Stopped;
    int cx = Random(W), cy = Random(H);
    int64_t fruitless = 1;
    bool gaveUp = false;
    while (std::abs(src.ScanLine(cy)[cx * 3 + 2] - dst.ScanLine(cy)[cx * 3 + 2]) < rules.Threshold) {
      // The limit is tested only at multiples of 65536, so a giveUp of 100,000 takes effect at
      // 131,072.
      if (fruitless % 65536 == 0 && fruitless >= giveUp) {
        gaveUp = true;
        break;
      }
      ++fruitless;
      cx = Random(W);
      cy = Random(H);
    }
    if (gaveUp) break;
    if (c >= quota) {
      opening = false;
      S = S * 90 / 100;
      quota = rules.Budget / (static_cast<int64_t>(S) * S);
      tip.SetSize(S, S);
      patch.SetSize(S, S);
      h = S >> 1;
      // Zero makes the next test rebuild the tip, which the resize above requires. The spot
      // already found is kept for the smaller tip.
      c = 0;
    }
    if (c % 500 == 0) {
      opening = false;
      if (pastel) {
        ResampleBilinear15(brush, tip);
      } else if (!ctx.UseCustomBrush()) {
        const int k = Random(38);
        brush.SetPixelFormat(pf24bit);
        brush.SetSize(250, 250);
        ExtractTile(ctx.Picture(Artwork::BrushTips), brush, 250, 250, k % 5, k / 5);
        ResampleBilinear16(brush, tip);
      } else {
        brush.Assign(ctx.Picture(Artwork::CustomBrush));
        ResampleBilinear16(brush, tip);
      }
      const int a = Random(360);
      RotateBitmapKeepSize(ctx, tip, patch, a);
      // The middle S x S of the rotated picture is copied back into the tip; patch then returns to
      // size S, the row width P_ counts on.
      const int left = (patch.Width() - S) / 2, top = (patch.Height() - S) / 2;
      for (int j = 0; j < S; ++j)
        for (int i = 0; i < S; ++i)
          std::copy(patch.ScanLine(top + j) + (left + i) * 3, patch.ScanLine(top + j) + (left + i) * 3 + 3,
                    tip.ScanLine(j) + i * 3);
      patch.SetSize(S, S);
    }

    // The stamp.
    auto t = [&](int i, int j) { return static_cast<int>(tip.Bits()[(j * S + i) * 3 + 2]); };
    // A tip value of 250 or more counts as bare, and the picture's outermost pixels are left out
    // of the mean and both error sums.
    auto inF = [&](int i, int j) {
      const int u = cx - h + i, v = cy - h + j;
      return t(i, j) < 250 && u >= 1 && u <= W - 2 && v >= 1 && v <= H - 2;
    };
    auto S_ = [&](int i, int j) { return src.Bits() + ((cy - h + j) * static_cast<size_t>(W) + cx - h + i) * 3; };
    auto D_ = [&](int i, int j) { return dst.Bits() + ((cy - h + j) * static_cast<size_t>(W) + cx - h + i) * 3; };
    auto P_ = [&](int i, int j) { return patch.Bits() + (j * static_cast<size_t>(S) + i) * 3; };
    int64_t sum[3] = {0, 0, 0}, n = 0;
    for (int j = 0; j < S; ++j)
      for (int i = 0; i < S; ++i)
        if (inF(i, j)) {
          for (int k = 0; k < 3; ++k) sum[k] += S_(i, j)[k];
          ++n;
        }
    int m[3] = {0, 0, 0};
    if (n > 0)
      for (int k = 0; k < 3; ++k) m[k] = static_cast<int>(sum[k] / n);
    for (int j = 0; j < S; ++j)
      for (int i = 0; i < S; ++i) {
        const int u = cx - h + i, v = cy - h + j;
        // Patch pixels outside the picture keep old content; inF bars them from the sums.
        if (u >= 0 && v >= 0 && u < W && v < H) std::copy(D_(i, j), D_(i, j) + 3, P_(i, j));
      }
    for (int j = 1; j <= S - 2; ++j)
      for (int i = 1; i <= S - 2; ++i)
        if (t(i, j) < 250) {
          uint8_t* p = P_(i, j);
          // Low tip values put down more colour: p = 100, m = 200 and t = 128 give 38200 >> 8 =
          // 149.
          for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((p[k] * t(i, j) + (255 - t(i, j)) * m[k]) >> 8);
        }
    // The opening bonus can let through stamps that raise the error. Afterwards Margin demands a
    // gain that grows with the tip: Precision 205 and h = 25 take 1250 off E.
    const int64_t margin = opening ? 300000 : rules.Margin ? -(255 - rules.Precision) * static_cast<int64_t>(h) : 0;
    int64_t E = margin;
    for (int j = 0; j < S; ++j)
      for (int i = 0; i < S; ++i)
        if (inF(i, j))
          for (int k = 0; k < 3; ++k) E += std::abs(S_(i, j)[k] - D_(i, j)[k]);
    if (E < 0) E = 0;
    // E = 20000 and Factor = 1000 give 19 * 1000, so N must stay below 19000. An E under 1024
    // gives 0 and the stamp is refused.
    const int64_t limit = (E >> 10) * rules.Factor;
    int64_t N = 0;
    for (int j = 0; j < S; ++j)
      for (int i = 0; i < S; ++i)
        if (inF(i, j))
          for (int k = 0; k < 3; ++k) N += std::abs(S_(i, j)[k] - P_(i, j)[k]);
    if (N < limit) dst.Canvas().Draw(cx - h, cy - h, patch);
  }
  return StampingEnd::Finished;
}

}  // namespace plain
