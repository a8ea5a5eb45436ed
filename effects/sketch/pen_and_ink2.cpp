#include "effects/sketch/pen_and_ink2.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "effects/captions.h"
#include "effects/sketch/ink_kernel.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"

namespace pen_and_ink2 {

namespace {

// Rows of the second and first stages are each a function of pictures no
// row of the stage writes, so they run in bands on all threads; a band
// repeats only the few rows of sums above its first.
int BandOf(int width) { return BandRows(width, 64); }

// The adaptive threshold for the output rows [first, end).
void ThresholdRows(const TBitmap& padded, TBitmap& bmp, const int64_t base[3], int first, int end) {
  const int w = bmp.Width();
  const int pstride = padded.Width() * 3;
  // Column sums over the window's 9 rows, moved down one row at a time;
  // then sums over 9 columns of them, one per window position. Output row
  // i reads padded rows i + 5 .. i + 13, its centre on row i + 9.
  thread_local std::vector<int32_t> column, window;
  column.assign(pstride, 0);
  window.resize(static_cast<size_t>(w) * 3);
  for (int r = first + 5; r < first + 14; ++r) {
    const uint8_t* p = padded.ScanLine(r);
    for (int i = 0; i < pstride; ++i) column[i] += p[i];
  }
  for (int y = first + 5; y < end + 5; ++y) {
    // Window columns x .. x + 8 for x = 5 .. W + 4 start at byte 15.
    const int32_t* c = column.data() + 15;
    for (int i = 0; i < w * 3; ++i)
      window[i] = c[i] + c[i + 3] + c[i + 6] + c[i + 9] + c[i + 12] + c[i + 15] + c[i + 18] + c[i + 21] + c[i + 24];
    const uint8_t* centre = padded.ScanLine(y + 4) + 27;  // column x + 4 = 9 for x = 5
    uint8_t* d = bmp.ScanLine(y - 5);
    for (int x = 0; x < w; ++x) {
      const int i = x * 3;
      int64_t t = 0;
      for (int ch = 0; ch < 3; ++ch) t += ((window[i + ch] - centre[i + ch]) / 20 + base[ch]) / 6;
      const int v = centre[i] + centre[i + 1] + centre[i + 2];
      const uint8_t ink = v > t ? 255 : 0;
      d[i] = d[i + 1] = d[i + 2] = ink;
    }
    if (y + 1 < end + 5) {
      const uint8_t* leaving = padded.ScanLine(y);
      const uint8_t* entering = padded.ScanLine(y + 9);
      for (int i = 0; i < pstride; ++i) column[i] += entering[i] - leaving[i];
    }
  }
}

// The votes for the picture rows [first, end) from the reds at the start
// of the pass, `framed` (W + 6 bytes a row, the picture's row y in framed
// row y + 3 at byte 3, white around). Returns the flips.
int VoteRows(const uint8_t* framed, TBitmap& bmp, int lo, int hi, int first, int end) {
  const int w = bmp.Width(), pw = w + 6;
  // The weight 7 - |dx| - |dy| is half of (7 - 2|dx|) + (7 - 2|dy|), so
  // twice the vote is the sum over the 7 rows of a weighted row sum plus the
  // row's weight times its plain row sum. Both are kept for the 7 framed
  // rows under the window (framed row r in slot r mod 7). The 15 rows of
  // sums sit in one block, a quarter of a cache way apart within their
  // pages: rows the heap placed at the same page offset fought over cache
  // sets and made a pass twice as slow in one process as in another.
  const size_t stride = (static_cast<size_t>(w) + 1023) / 1024 * 1024 + 64;
  thread_local std::vector<int32_t> block;
  if (block.size() < stride * 15) block.resize(stride * 15);
  int32_t* plain[7];
  int32_t* weighted[7];
  for (int k = 0; k < 7; ++k) {
    plain[k] = block.data() + stride * k;
    weighted[k] = block.data() + stride * (7 + k);
  }
  int32_t* const vote = block.data() + stride * 14;
  auto makeSums = [&](int r) {
    const uint8_t* q = framed + static_cast<size_t>(r) * pw;
    int32_t* s = plain[r % 7];
    int32_t* ws = weighted[r % 7];
    for (int x = 0; x < w; ++x) {
      s[x] = q[x] + q[x + 1] + q[x + 2] + q[x + 3] + q[x + 4] + q[x + 5] + q[x + 6];
      ws[x] = q[x] + 3 * q[x + 1] + 5 * q[x + 2] + 7 * q[x + 3] + 5 * q[x + 4] + 3 * q[x + 5] + q[x + 6];
    }
  };
  for (int r = first; r < first + 6; ++r) makeSums(r);
  int changed = 0;
  for (int y = first; y < end; ++y) {
    makeSums(y + 6);
    const int32_t *p0 = plain[y % 7], *p1 = plain[(y + 1) % 7], *p2 = plain[(y + 2) % 7], *p3 = plain[(y + 3) % 7],
                  *p4 = plain[(y + 4) % 7], *p5 = plain[(y + 5) % 7], *p6 = plain[(y + 6) % 7];
    const int32_t *w0 = weighted[y % 7], *w1 = weighted[(y + 1) % 7], *w2 = weighted[(y + 2) % 7],
                  *w3 = weighted[(y + 3) % 7], *w4 = weighted[(y + 4) % 7], *w5 = weighted[(y + 5) % 7],
                  *w6 = weighted[(y + 6) % 7];
    // In two halves: fewer rows read at once keep the processor's
    // prefetching ahead of the loop.
    for (int x = 0; x < w; ++x) vote[x] = w0[x] + w1[x] + w2[x] + w3[x] + p0[x] + 3 * p1[x] + 5 * p2[x] + 7 * p3[x];
    for (int x = 0; x < w; ++x) vote[x] = (vote[x] + w4[x] + w5[x] + w6[x] + 5 * p4[x] + 3 * p5[x] + p6[x]) / 2;
    uint8_t* d = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      uint8_t& r = d[x * 3 + 2];
      if (vote[x] <= lo && r == 255) {
        r = 0;
        ++changed;
      } else if (vote[x] >= hi && r == 0) {
        r = 255;
        ++changed;
      }
    }
  }
  return changed;
}

}  // namespace

bool ThresholdPass(const TBitmap& padded, TBitmap& bmp, const int64_t average[3], int offset,
                   const std::function<bool(int)>& rowDone) {
  const int w = bmp.Width(), h = bmp.Height();
  const int64_t base[3] = {average[0] + offset, average[1] + offset, average[2] + offset};
  // Padded row i + 5 is the one output row i reports as done.
  const int done = ParallelRowsAhead(
      h, BandOf(w), [&](int first, int end) { ThresholdRows(padded, bmp, base, first, end); },
      [&](int i) { return i > 0 && !rowDone(i + 4); });
  if (done < h) return false;
  return h == 0 || rowDone(h + 4);
}

int VotePass(TBitmap& bmp, int lo, int hi, const std::function<bool(int)>& rowDone) {
  const int w = bmp.Width(), h = bmp.Height(), pw = w + 6;
  // The votes read the reds as they were at the start of the pass: a copy
  // of them inside a white frame of 3 pixels, so that no band reads a row
  // another has changed.
  std::vector<uint8_t> framed(static_cast<size_t>(pw) * (h + 6), 255);
  ParallelRows(h, BandOf(w), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* p = bmp.ScanLine(y) + 2;
      uint8_t* f = framed.data() + static_cast<size_t>(y + 3) * pw + 3;
      for (int x = 0; x < w; ++x) f[x] = p[x * 3];
    }
  });
  std::atomic<int> changed{0};
  const int done = ParallelRowsAhead(
      h, BandOf(w), [&](int first, int end) { changed += VoteRows(framed.data(), bmp, lo, hi, first, end); },
      [&](int y) { return y > 0 && !rowDone(y - 1); });
  if (done == h && h > 0) rowDone(h - 1);
  return changed;
}

}  // namespace pen_and_ink2

void ThresholdInkAdaptive(RenderContext& ctx, TBitmap& bmp, int percent) {
  RequireWorkBitmap(bmp, "ThresholdInkAdaptive");
  const int w = bmp.Width(), h = bmp.Height();
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, h - 1, 1, 2);
  TBitmap softened(bmp);
  SoftenBitmap(softened);
  TBitmap padded(bmp.Width() + 18, bmp.Height() + 18);
  for (int y = 0; y < padded.Height(); ++y) PaddedRow(bmp, 9, y, padded.ScanLine(y));
  SoftenBitmap(padded);
  const int64_t average[3] = {ctx.AverageBlue(), ctx.AverageGreen(), ctx.AverageRed()};
  const bool done =
      pen_and_ink2::ThresholdPass(padded, bmp, average, 192 - Slider(ctx, PenAndInk2Slot::DarkenLighten), [&](int y) {
        if (y % 50 == 0 && ctx.Busy()) ctx.ProcessMessages();
        if (y % 25 == 0 && !ctx.PanelVisible()) ShowProgress(ctx, y, h - 1, 1, 2);
        return !ctx.StopRequested();
      });
  if (!done) return;
  // Ink where the kernel over the softened picture turns strongly negative.
  const int threshold = (Slider(ctx, PenAndInk2Slot::Details) - 15) * 5;
  if (w >= 5 && h >= 5) {
    ParallelRows(h - 4, pen_and_ink2::BandOf(w), [&](int first, int end) {
      InkKernelRows kernel(softened);
      for (int y = first + 2; y < end + 2; ++y) {
        const int32_t* s = kernel.Row(y);
        uint8_t* d = bmp.ScanLine(y);
        for (int x = 2; x <= w - 3; ++x) {
          const int i = x * 3;
          if (s[i] + s[i + 1] + s[i + 2] < threshold) d[i] = d[i + 1] = d[i + 2] = 0;
        }
      }
    });
  }
  ctx.ResetCursor();
}

void SmoothInkContours(RenderContext& ctx, TBitmap& bmp) {
  RequireWorkBitmap(bmp, "SmoothInkContours");
  const int simplification = Slider(ctx, PenAndInk2Slot::Simplification);
  if (simplification == 0 || ctx.StopRequested()) {
    ShowProgress(ctx, 101, 100, 2, 2);
    return;
  }
  const int w = bmp.Width(), h = bmp.Height();
  // The total counts all 11 passes, so the display stays open through the
  // last one and closes when the work is done.
  const int total = h * 11;
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, total, 2, 2);
  const int lo = simplification * 175, hi = (255 - simplification) * 175;
  for (int pass = 0; pass <= 10; ++pass) {
    bool stopped = false;
    const int changed = pen_and_ink2::VotePass(bmp, lo, hi, [&](int y) {
      if (y % 50 == 0 && ctx.Busy()) {
        ShowProgress(ctx, h * pass + y, total, 2, 2);
        ctx.ProcessMessages();
      }
      stopped = ctx.StopRequested();
      return !stopped;
    });
    if (stopped) {
      ShowProgress(ctx, 101, 100, 2, 2);
      return;
    }
    if (changed < 20) break;
  }
  ParallelRows(h, pen_and_ink2::BandOf(w), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* d = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2];
    }
  });
  ShowProgress(ctx, 101, 100, 2, 2);
}

namespace {

// Both ink stages in place on a copy, then finished into the result.
FullSizeOutcome PenAndInk2FullSize(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  ThresholdInkAdaptive(ctx, c, 100);
  SmoothInkContours(ctx, c);
  ApplyFinishOptions(ctx, c, ctx.ResultPane());
  return {};
}

// The contours are smoothed three times over the region.
void PenAndInk2Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  ThresholdInkAdaptive(ctx, src, 100);
  for (int i = 0; i < 3; ++i) SmoothInkContours(ctx, src);
  ApplyFinishOptions(ctx, src, dst);
}

void PenAndInk2Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  TBitmap s(crop);
  ThresholdInkAdaptive(ctx, s, 100);
  SmoothInkContours(ctx, s);
  ApplyFinishOptions(ctx, s, preview);
}

}  // namespace

extern const EffectDescriptor PenAndInk2Effect = {
    .Number = 21,
    .ListText = "Pen & Ink sketch 2",
    .ListEntry = {.Entry = 87, .How = ListEntryText::LastCharacter, .Text = "2"},
    .Defaults = {40, 160, 40, 0, 0},
    .Captions = {caption::LevelOfDetails, caption::DarkenLighten, caption::ImageSimplification, NoCaption, NoCaption},
    .VisibleSlots = {0, 1, 2},
    .FullSize = PenAndInk2FullSize,
    .Preview = PenAndInk2Preview,
    .Brush = PenAndInk2Brush,
};
