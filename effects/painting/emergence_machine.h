#pragma once
// The machinery the two emergence mosaics share: the detail map, the levels
// from coarse to fine, probing for a place that still differs from the
// source, trial placements judged on their neighbourhood, the rejection
// counter, progress and stop. The shape itself (quadrilateral or shaded
// triangle) comes from a placer:
//
//   void Bind();                            // once the source is prepared
//   void ResetPatch();                      // every 300 levels
//   EmergencePlacement Place(int x, int y, int q, int half);
//     draws the corners around the probe (x, y) and places the shape:
//     directly when q > 500, else on trial.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/local_contrast.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

// The sliders of the two emergence mosaics, in slot order.
enum class EmergenceSlot { Abstraction, Iterations, Contrast, MinimumRadius, MaximumRadius };

enum class EmergencePlacement { Drawn, Kept, Rejected };

struct EmergenceRun {
  const char* Routine;
  int Effect;     // written into CurrentEffect
  int LevelBase;  // start level = slot 1 * 128 + LevelBase
  // Work in progress goes into the result pane only when the pane has the
  // drawing's size.
  bool ResultOnlyAtSameSize;
};

// Mean absolute difference of each inner pixel from the mean of its eight
// neighbours, per channel, averaged over the three; 0 on the outermost rows
// and columns.
std::vector<uint8_t> EmergenceDetailMap(const TBitmap& src);

// Rows of a pf24bit picture, for pixel access without range checks.
struct EmergenceRows {
  std::vector<uint8_t*> rows;
  explicit EmergenceRows(TBitmap& b) : rows(b.Height()) {
    for (int y = 0; y < b.Height(); ++y) rows[y] = b.ScanLine(y);
  }
  uint8_t* operator[](int y) const { return rows[y]; }
};

template <class Placer>
void RunEmergence(RenderContext& ctx, TBitmap& src, TBitmap& dst, const EmergenceRun& run, Placer& placer) {
  const int w = dst.Width(), h = dst.Height();

  if (Slider(ctx, EmergenceSlot::MaximumRadius) < Slider(ctx, EmergenceSlot::MinimumRadius))
    CorrectSlider(ctx, EmergenceSlot::MaximumRadius, Slider(ctx, EmergenceSlot::MinimumRadius));
  dst.Fill(clBlack);
  ctx.SetCurrentEffect(run.Effect);
  ctx.PreviewPicture().Canvas().Pen.Color = PreviewProgressColour;
  RandSeed = 1969;
  int m = 1;

  const std::vector<uint8_t> detail = EmergenceDetailMap(src);
  placer.ResetPatch();
  const int contrast = Slider(ctx, EmergenceSlot::Contrast);
  EnhanceLocalContrast(ctx, src, contrast * 2);
  ChangeBrightness(src, contrast / 8);
  placer.Bind();

  const int f = ctx.PanelVisible() ? 0 : (w / 102 + h / 77) / 20 + 2;
  int g = 0;
  const int l0 = Slider(ctx, EmergenceSlot::Iterations) * 128 + run.LevelBase;
  ShowProgress(ctx, 0, l0, 1, 1);
  if (MaxMarked(ctx, EmergenceSlot::Iterations)) m = 3;
  int rejections = 0;

  const EmergenceRows srcRows(src), dstRows(dst);
  // Colour difference plus detail at one pixel.
  auto err = [&](int x, int y) {
    const uint8_t* s = srcRows[y] + x * 3;
    const uint8_t* d = dstRows[y] + x * 3;
    return std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]) +
           detail[static_cast<size_t>(y) * w + x];
  };
  auto stop = [&] { ShowProgress(ctx, 110, 100, 1, 1); };
  // The probes are the generator's next draws: the pixels of the next few
  // are fetched while one is tested, as a probe of a large picture
  // otherwise waits on memory.
  const uint8_t* detailMap = detail.data();
  const auto fetchProbe = [&](int x, int y) {
    Prefetch(srcRows[y] + x * 3);
    Prefetch(dstRows[y] + x * 3);
    Prefetch(detailMap + static_cast<size_t>(y) * w + x);
  };
  PlacesAhead<6, decltype(fetchProbe)> probeAhead(w, h, fetchProbe);

  for (int level = l0; level >= 0; --level) {
    if (level < 7000) {
      const int divisor = 1315 - 5 * Slider(ctx, EmergenceSlot::Iterations);
      if (divisor <= 0)
        throw ERangeError(std::string(run.Routine) + ": number of iterations " +
                          std::to_string(Slider(ctx, EmergenceSlot::Iterations)) + " beyond 255");
      g = (7000 - level) / divisor;
    }
    if (level % 300 == 0) {
      placer.ResetPatch();
      ctx.ProcessMessages();
    }
    if (level % 100 == 0) {
      if (level % 500 == 0) ShowProgress(ctx, l0 - level, l0, 1, 1);
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return stop();
    }

    const int64_t count = static_cast<int64_t>(m) * g * f + 1;
    for (int64_t i = 0; i < count; ++i) {
      int q;
      if (level > Slider(ctx, EmergenceSlot::Iterations) * 128 + 2000) {
        q = 1000;
      } else {
        q = level / 128 + 2 * Slider(ctx, EmergenceSlot::MinimumRadius) + 20;
        if (2 * Slider(ctx, EmergenceSlot::MaximumRadius) + 20 < q)
          q = 2 * Slider(ctx, EmergenceSlot::MaximumRadius) + 20;
      }
      const int half = q / 2;

      const int threshold = Slider(ctx, EmergenceSlot::Abstraction) - level / 256;
      int x, y, probes = 0, e;
      probeAhead.Start();
      do {
        x = Random(w);
        y = Random(h);
        probeAhead.Next();
        e = err(x, y);
        ++probes;
      } while (e <= threshold && probes < 76);
      if (probes >= 75) {
        if (i % 50 == 0) {
          ctx.ProcessMessages();
          if (ctx.StopRequested()) return stop();
        }
        continue;
      }

      switch (placer.Place(x, y, q, half)) {
        case EmergencePlacement::Drawn: break;
        case EmergencePlacement::Kept: rejections = 0; break;
        case EmergencePlacement::Rejected: ++rejections; break;
      }
      if (rejections >= 800) {
        // Nothing improves any more: end the run as if stopped.
        ctx.SetStopRequested(true);
        if (!ctx.ManualBrushActive()) ctx.ShowPanel();
      }

      if (i % 50 == 0) {
        if (level % 250 == 0) {
          ShowProgress(ctx, l0 - level, l0, 1, 1);
          if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) {
            TBitmap& pane = ctx.ResultPane();
            if (!run.ResultOnlyAtSameSize || (pane.Width() == w && pane.Height() == h)) pane.Canvas().Draw(0, 0, dst);
          } else if (level % 1000 == 0 && !ctx.ManualBrushActive() && ctx.PanelVisible()) {
            ShowEffectPreview(ctx, dst);
            DrawPreviewProgressLine(ctx, l0 - level, l0);
          }
        }
        ctx.ProcessMessages();
        if (ctx.StopRequested()) return stop();
      }
    }
  }
}

// Validates the pair the emergence renderers take.
void RequireEmergencePair(const TBitmap& src, const TBitmap& dst, const char* routine);

inline int ClampTo(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }
