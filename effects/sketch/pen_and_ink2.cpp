#include "effects/sketch/pen_and_ink2.h"

#include <algorithm>
#include <vector>

#include "effects/captions.h"
#include "effects/sketch/ink_kernel.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"

namespace pen_and_ink2 {

bool ThresholdPass(const TBitmap& padded, TBitmap& bmp, const int64_t average[3], int offset,
                   const std::function<bool(int)>& rowDone) {
  const int w = bmp.Width(), h = bmp.Height();
  const int pstride = padded.Width() * 3;
  const int64_t base[3] = {average[0] + offset, average[1] + offset, average[2] + offset};
  // Column sums over the window's 9 rows, moved down one row at a time;
  // then sums over 9 columns of them, one per window position.
  std::vector<int32_t> column(pstride, 0), window(w * 3);
  for (int r = 5; r < 14; ++r) {
    const uint8_t* p = padded.ScanLine(r);
    for (int i = 0; i < pstride; ++i) column[i] += p[i];
  }
  for (int y = 5; y <= h + 4; ++y) {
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
    if (y + 9 < padded.Height()) {
      const uint8_t* leaving = padded.ScanLine(y);
      const uint8_t* entering = padded.ScanLine(y + 9);
      for (int i = 0; i < pstride; ++i) column[i] += entering[i] - leaving[i];
    }
    if (!rowDone(y)) return false;
  }
  return true;
}

int VotePass(TBitmap& bmp, int lo, int hi, const std::function<bool(int)>& rowDone) {
  const int w = bmp.Width(), h = bmp.Height(), pw = w + 6;
  // The votes read the picture as it was at the start of the pass, inside a
  // white frame of 3 pixels. The weight 7 - |dx| - |dy| is half of
  // (7 - 2|dx|) + (7 - 2|dy|), so twice the vote is the sum over the 7 rows
  // of a weighted row sum plus the row's weight times its plain row sum.
  // Both are kept for the 7 framed rows under the window (framed row r in
  // slot r mod 7). Framed row r + 6 is summed just before row r is voted
  // on, when the picture rows it reads (r + 3 and above) are not changed
  // yet: no copy of the picture is needed.
  std::vector<int32_t> plain[7], weighted[7];
  for (int k = 0; k < 7; ++k) {
    plain[k].assign(w, 0);
    weighted[k].assign(w, 0);
  }
  std::vector<int32_t> red(pw, 255);
  auto makeSums = [&](int r) {
    if (r >= 3 && r < h + 3) {
      const uint8_t* p = bmp.ScanLine(r - 3);
      for (int x = 0; x < w; ++x) red[x + 3] = p[x * 3 + 2];
    } else {
      std::fill(red.begin(), red.end(), 255);
    }
    int32_t* s = plain[r % 7].data();
    int32_t* ws = weighted[r % 7].data();
    const int32_t* q = red.data();
    for (int x = 0; x < w; ++x) {
      s[x] = q[x] + q[x + 1] + q[x + 2] + q[x + 3] + q[x + 4] + q[x + 5] + q[x + 6];
      ws[x] = q[x] + 3 * q[x + 1] + 5 * q[x + 2] + 7 * q[x + 3] + 5 * q[x + 4] + 3 * q[x + 5] + q[x + 6];
    }
  };
  for (int r = 0; r < 6; ++r) makeSums(r);
  std::vector<int32_t> vote(w);
  int changed = 0;
  for (int y = 0; y < h; ++y) {
    makeSums(y + 6);
    const int32_t *p0 = plain[y % 7].data(), *p1 = plain[(y + 1) % 7].data(), *p2 = plain[(y + 2) % 7].data(),
                  *p3 = plain[(y + 3) % 7].data(), *p4 = plain[(y + 4) % 7].data(), *p5 = plain[(y + 5) % 7].data(),
                  *p6 = plain[(y + 6) % 7].data();
    const int32_t *w0 = weighted[y % 7].data(), *w1 = weighted[(y + 1) % 7].data(),
                  *w2 = weighted[(y + 2) % 7].data(), *w3 = weighted[(y + 3) % 7].data(),
                  *w4 = weighted[(y + 4) % 7].data(), *w5 = weighted[(y + 5) % 7].data(),
                  *w6 = weighted[(y + 6) % 7].data();
    for (int x = 0; x < w; ++x)
      vote[x] = (w0[x] + w1[x] + w2[x] + w3[x] + w4[x] + w5[x] + w6[x] + p0[x] + 3 * p1[x] + 5 * p2[x] + 7 * p3[x] +
                 5 * p4[x] + 3 * p5[x] + p6[x]) /
                2;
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
    if (!rowDone(y)) break;
  }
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
    InkKernelRows kernel(softened);
    for (int y = 2; y <= h - 3; ++y) {
      const int32_t* s = kernel.Row(y);
      uint8_t* d = bmp.ScanLine(y);
      for (int x = 2; x <= w - 3; ++x) {
        const int i = x * 3;
        if (s[i] + s[i + 1] + s[i + 2] < threshold) d[i] = d[i + 1] = d[i + 2] = 0;
      }
    }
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
  for (int y = 0; y < h; ++y) {
    uint8_t* d = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2];
  }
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
