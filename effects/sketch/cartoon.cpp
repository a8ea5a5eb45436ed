#include "effects/sketch/cartoon.h"

#include <algorithm>
#include <cstdlib>

#include "effects/captions.h"
#include "effects/chains.h"
#include "effects/painting/painting2.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/graphics/canvas.h"

using namespace cartoon;

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Stage 2: 36 passes of 2 x 2 block averaging on alternating grids; a
// block's pixels join its top-left one when their colours are close,
// closer still in dark blocks: Painting 2's averaging at blending 40.
void SmoothBlocks(RenderContext& ctx, TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, 35, 2, 3);
  for (int pass = 0; pass <= 35; ++pass) {
    if (!ctx.PanelVisible()) ShowProgress(ctx, pass, 35, 2, 3);
    const int o = pass % 2, blockRows = std::max(h / 2 - 1, 0);
    // The blocks of one pass do not overlap: rows of blocks on all threads,
    // in one round a pass (a pass takes a few milliseconds, and more rounds
    // only add waits for the slowest thread), then the event loop on this
    // one once a row of blocks as before.
    ParallelRows(blockRows, 8, [&](int firstRow, int endRow) {
      for (int j = firstRow; j < endRow; ++j)
        painting2::AverageBlockRow(bmp.ScanLine(2 * j + o), bmp.ScanLine(2 * j + o + 1), w, o, 40);
    });
    for (int j = 0; j < blockRows; ++j) ctx.ProcessMessages();
  }
  if (!ctx.PanelVisible()) ShowProgress(ctx, 100, 100, 2, 3);
}

// Stage 3's tone shift: k in -100..100 percent towards white or black.
void ShiftTone(TBitmap& bmp, int k) {
  ParallelRows(bmp.Height(), 64, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (size_t i = 0; i < bmp.RowBytes(); ++i) {
        const int c = p[i];
        p[i] = static_cast<uint8_t>(Clamp255(k > 0 ? c + k * (255 - c) / 100 : c + k * c / 100));
      }
    }
  });
}

// In place, each interior pixel from its 3 x 3 neighbourhood as already
// blurred above and to the left.
void RunningBlur(TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 1; y <= h - 2; ++y) {
    const uint8_t* up = bmp.ScanLine(y - 1);
    uint8_t* row = bmp.ScanLine(y);
    const uint8_t* down = bmp.ScanLine(y + 1);
    for (int i = 3; i < 3 * (w - 1); ++i) {
      const int sum =
          up[i - 3] + up[i] + up[i + 3] + row[i - 3] + row[i] + row[i + 3] + down[i - 3] + down[i] + down[i + 3];
      row[i] = static_cast<uint8_t>(sum / 9);
    }
  }
}

}  // namespace

// Darkens `bmp` where the blurred source has strong edges, column by column
// as the event loop and the progress see it: each column's threshold is
// read on this thread as a one-thread loop would read it, then bands of
// columns go to all threads, each pixel from the blurred source and itself.
void cartoon::DrawOutlines(RenderContext& ctx, const TBitmap& blurred, TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, w, 3, 3);
  std::vector<int> threshold(std::max(w, 0));
  // Bands of columns wide enough that each row's stretch spans several
  // cache lines.
  ParallelRowsAhead(
      std::max(w - 2, 0), std::max(64, (1 << 18) / std::max(h, 1)),
      [&](int first, int end) {
        for (int y = 1; y <= h - 2; ++y) {
          const uint8_t* up = blurred.ScanLine(y - 1);
          const uint8_t* mid = blurred.ScanLine(y);
          const uint8_t* down = blurred.ScanLine(y + 1);
          uint8_t* out = bmp.ScanLine(y);
          for (int x = first + 1; x <= end; ++x) {
            const int i = 3 * x;
            int sum = 0;
            for (int c = 0; c < 3; ++c)
              sum += std::abs(up[i + c] - down[i + c]) + std::abs(mid[i - 3 + c] - mid[i + 3 + c]);
            const int e = std::min(255, sum / 3);
            if (e <= threshold[x]) continue;
            uint8_t* p = out + i;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Clamp255(p[c] + 1 - 2 * e));
          }
        }
      },
      [&](int column) {
        const int x = column + 1;
        if (!ctx.PanelVisible()) {
          ShowProgress(ctx, x, w, 3, 3);
          ctx.ProcessMessages();
        }
        threshold[x] = 255 - Slider(ctx, Cartoon1Slot::EdgeIntensity);
        return false;
      });
}

void RenderCartoon(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderCartoon");
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;
  const int w = src.Width(), h = src.Height();

  TBitmap scratch(w, h);
  if (ResultPaneShown(ctx)) ctx.ResultPane().Fill(clWhite);
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(clWhite);
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, 85, 1, 3);

  int64_t painted = 0;
  if (!PaintPatches(ctx, src, destination, scratch, painted)) return;

  ParallelRows(h, 64, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = destination.ScanLine(y);
      for (int i = 0; i < 3 * w; i += 3)
        if (d[i] == 255 && d[i + 1] == 255 && d[i + 2] == 255)
          for (int c = 0; c < 3; ++c) d[i + c] = std::min<uint8_t>(254, s[i + c]);
    }
  });
  if (!ctx.PanelVisible()) ShowProgress(ctx, 100, 100, 1, 3);
  ParallelRows(h, 64, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* d = destination.ScanLine(y);
      for (size_t i = 0; i < destination.RowBytes(); ++i) d[i] = static_cast<uint8_t>(std::min(255, (d[i] / 11) * 12));
    }
  });

  SmoothBlocks(ctx, destination);

  ShiftTone(destination, 2 * Slider(ctx, Cartoon1Slot::DarkenLighten) - 100);
  scratch.Assign(src);
  RunningBlur(scratch);
  DrawOutlines(ctx, scratch, destination);
  BlockLocalContrast(ctx, destination, 50);
  ChangeSaturation(ctx, destination, (Slider(ctx, Cartoon1Slot::ColorIntensity) - 127) * 100 / 127);
  if (!ctx.PanelVisible()) ShowProgress(ctx, 101, 100, 3, 3);
  if (ResultPaneShown(ctx)) ctx.ResultPane().Canvas().Draw(0, 0, destination);
  ctx.ResetCursor();
  ctx.SetBusy(false);
}

extern const EffectDescriptor Cartoon1Effect = {
    .Number = 17,
    .ListText = "Cartoon 1",
    .ListEntry = {.Entry = 99},
    .Defaults = {225, 70, 55, 220, 127},
    .Captions = {caption::StrengthOfEffect, caption::ImageSimplification, caption::DarkenLighten,
                 caption::EdgeIntensity, caption::ColorIntensity},
    .FullSize = FinishedFromWorkingCopy<RenderCartoon>,
    .Preview = FinishedInPlace<RenderCartoon>,
    .PreviewExtras = {.SetsBusy = true},
    .Brush = FinishedOverSource<RenderCartoon>,
};
