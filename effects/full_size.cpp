#include "effects/full_size.h"

#include <algorithm>
#include <string>

#include "effects/effect_table.h"
#include "effects/painting/emergence.h"
#include "effects/painting/expressive_painting.h"
#include "effects/painting/halftone.h"
#include "effects/painting/painting.h"
#include "effects/painting/painting10.h"
#include "effects/painting/painting2.h"
#include "effects/painting/painting9.h"
#include "effects/painting/pencil_strokes.h"
#include "effects/painting/pixelation.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/region_growing.h"
#include "effects/painting/shaded_triangles.h"
#include "effects/painting/vivify.h"
#include "effects/sketch/cartoon.h"
#include "effects/sketch/colour_ink.h"
#include "effects/sketch/pen_and_ink.h"
#include "effects/sketch/pen_and_ink2.h"
#include "effects/sketch/pencil_sketch.h"
#include "effects/sketch/pencil_sketch4.h"
#include "effects/sketch/pencil_sketch5.h"
#include "effects/sketch/sobel_sketch.h"
#include "imaging/alpha_blend.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/median.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/sepia.h"
#include "imaging/tone.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace {

// 14: the source with the finishing options only.
void ProcessNoFilter(RenderContext& ctx) { ApplyFinishOptions(ctx, ctx.SourcePane(), ctx.ResultPane()); }

// A pf24bit working copy of the source.
TBitmap WorkingCopy(const TBitmap& source) {
  TBitmap copy(source);
  copy.SetPixelFormat(pf24bit);
  return copy;
}

// 10, 11: the renderer starts the result pane from the source itself.
void ProcessColouredShapes(RenderContext& ctx, bool dots) {
  const TBitmap& source = ctx.SourcePane();
  TBitmap work = WorkingCopy(source);
  TBitmap drawing(source.Width(), source.Height());
  drawing.Fill(clBlack);
  if (dots)
    RenderColouredCircles(ctx, work, drawing);
  else
    RenderColouredSquares(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// 12
void ProcessVivify(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  ctx.SetBusy(true);
  RenderVivify(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// 22, 25: the drawing starts as a copy of the source (the renderer blackens it).
void ProcessEmergence(RenderContext& ctx, bool shaded) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing = WorkingCopy(ctx.SourcePane());
  if (shaded)
    RenderShadedTriangles(ctx, work, drawing);
  else
    RenderRandomPolygons(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// Copies the w x h block at (sx, sy) of `bmp` to (dx, dy), clipped to the
// bitmap; the two blocks do not overlap.
void CopyBlock(TBitmap& bmp, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; ++y) {
    if (sy + y < 0 || sy + y >= bmp.Height() || dy + y < 0 || dy + y >= bmp.Height()) continue;
    const uint8_t* from = bmp.ScanLine(sy + y);
    uint8_t* to = bmp.ScanLine(dy + y);
    for (int x = 0; x < w; ++x) {
      if (sx + x < 0 || sx + x >= bmp.Width() || dx + x < 0 || dx + x >= bmp.Width()) continue;
      std::copy(from + (sx + x) * 3, from + (sx + x) * 3 + 3, to + (dx + x) * 3);
    }
  }
}

// 26: the segments run at the angle of slot 1. The source is padded with
// 25 pixels of its own edges so that the turns bring no white in at the
// corners, turned, halftoned, turned back and cut to size around its centre.
void ProcessHalfToneLines(RenderContext& ctx) {
  constexpr int kBorder = 25;
  const TBitmap& source = ctx.SourcePane();
  const int w = source.Width(), h = source.Height();
  TBitmap turned(w + 2 * kBorder, h + 2 * kBorder);
  TBitmap padded(w + 2 * kBorder, h + 2 * kBorder);
  padded.Canvas().Draw(kBorder, kBorder, source);
  const int pw = padded.Width(), ph = padded.Height();
  CopyBlock(padded, kBorder, 0, kBorder, ph, 0, 0);                    // left
  CopyBlock(padded, 0, kBorder, pw, kBorder, 0, 0);                    // top
  CopyBlock(padded, pw - 2 * kBorder, 0, kBorder, ph, pw - kBorder, 0);  // right
  CopyBlock(padded, 0, ph - 2 * kBorder, pw, kBorder, 0, ph - kBorder);  // bottom

  const int angle = ctx.Slider(1);
  RotateBitmapToBounds(ctx, padded, turned, angle);
  padded.SetSize(turned.Width(), turned.Height());
  padded.Fill(clWhite);
  RenderHalftoneLines(ctx, turned, padded);
  RotateBitmapToBounds(ctx, padded, turned, -angle);

  padded.SetSize(w, h);
  padded.Canvas().Draw(-((turned.Width() - w) / 2), -((turned.Height() - h) / 2), turned);
  SoftenBitmap(padded);
  SharpenBitmap(padded);
  SharpenBitmap(padded);
  TBitmap& result = ctx.ResultPane();
  result.Assign(padded);
  ApplyFinishOptions(ctx, result, result);
}

// 13: the source merged with the source-sized part of the result centred in
// it (the whole result when the sizes agree, the only case the panel offers).
void ProcessAlphaBlend(RenderContext& ctx) {
  const TBitmap& source = ctx.SourcePane();
  TBitmap& result = ctx.ResultPane();
  TBitmap work = WorkingCopy(source);
  TBitmap part(source.Width(), source.Height());
  if (result.Width() == source.Width() && result.Height() == source.Height()) {
    part.Assign(WorkingCopy(result));
  } else {
    const int dx = (result.Width() - source.Width()) / 2, dy = (result.Height() - source.Height()) / 2;
    part.Canvas().CopyRect(Rect(0, 0, source.Width(), source.Height()), result.Canvas(),
                           Rect(dx, dy, result.Width() - dx, result.Height() - dy));
  }
  RenderAlphaBlend(ctx, work, part);
  ApplyFinishOptions(ctx, part, result);
}

// 5: the renderer applies the finishing options itself.
void ProcessPainting2(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  RenderPainting2(ctx, work, drawing, 1, 1);
  ctx.ResultPane().Assign(drawing);
}

// 6: the median of the copy written over a blurred second copy (which a
// stopped median leaves as it is), sharpened, then painting 2 as pass 2 of 2.
void ProcessPainting3(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap prepared(work);
  BoxBlur3x3(prepared);
  MedianFilterHistogram(ctx, work, prepared, ctx.Slider(1) + 1, 1, 2);
  SharpenBitmap(prepared);
  RenderPainting2(ctx, prepared, work, 2, 2);
  ctx.ResultPane().Assign(work);
}

// 7: repeated 3 x 3 medians (5 x 5 at the sixth), each sharpened twice.
void ProcessPainting4(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap copy(work);
  ChangeSaturation(ctx, work, ctx.Slider(2) * 2 - 100);
  ChangeBrightness(work, ctx.Slider(3) - 127);
  ShowProgress(ctx, 0, 100, 1, 1);
  const int passes = ctx.Slider(0);
  for (int k = 1; k <= passes; ++k) {
    TBitmap filtered = MedianFilterSorted(ctx, work, k == 6 ? 5 : 3);
    // A stopped median leaves its remaining columns white; the passes done
    // so far are the partial result.
    if (ctx.StopRequested()) break;
    copy = std::move(filtered);
    SharpenBitmap(copy);
    SharpenBitmap(copy);
    work.Canvas().Draw(0, 0, copy);
    ShowProgress(ctx, k, passes, 1, 1);
  }
  if (ctx.Slider(1) > 0) AdaptiveDetailFilter(ctx, work, ctx.Slider(1));
  ApplyFinishOptions(ctx, work, copy);
  ctx.ResultPane().Assign(copy);
  ShowProgress(ctx, 101, 100, 1, 1);
}

// 8, 9
void ProcessRegionGrowing(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  ctx.SetBusy(true);
  RenderRegionGrowing(ctx, work, drawing, ctx.CurrentEffect() == 8 ? "Watercolor" : "Impasto");
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// 27
void ProcessPainting9(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work);
  ShowProgress(ctx, 0, 100, 1, 1);
  RenderPainting9(ctx, work, drawing, ctx.Slider(0), ctx.Slider(1), ctx.Slider(2), ctx.Slider(3), ctx.Slider(4));
  ApplyFinishOptions(ctx, drawing, work);
  ctx.ResultPane().Assign(work);
  ShowProgress(ctx, 101, 100, 1, 1);
}

// 28: painted straight into the result pane.
void ProcessPainting10(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  result.Assign(ctx.SourcePane());
  ShowProgress(ctx, 0, 100, 1, 1);
  RenderPainting10(ctx, work, result, ctx.Slider(0), ctx.Slider(1), ctx.Slider(2), ctx.Slider(3), ctx.Slider(4));
  ApplyFinishOptions(ctx, result, result);
  ShowProgress(ctx, 101, 100, 1, 1);
}

// 19
void ProcessSepia(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  RenderSepia(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// 18: rendered from a copy (the renderer softens its source) into a new
// picture that becomes the result; the finishing options are applied inside.
void ProcessColourInk(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderColourInk(ctx, c, d);
  ctx.ResultPane().Assign(d);
}

// 21: both ink stages in place on a copy, then finished into the result.
void ProcessPenAndInkSketch2(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  ThresholdInkAdaptive(ctx, c, 100);
  SmoothInkContours(ctx, c);
  ApplyFinishOptions(ctx, c, ctx.ResultPane());
}

// 23: drawn straight into the white result (which shows it growing), then
// finished from a copy of it.
void ProcessNewPencilSketch(RenderContext& ctx) {
  const TBitmap& s = ctx.SourcePane();
  TBitmap& r = ctx.ResultPane();
  r.Assign(s);
  r.Fill(clWhite);
  RenderNewPencilSketch(ctx, s, r, ctx.Slider(0), ctx.Slider(1) + 1, ctx.Slider(2), ctx.Slider(3), ctx.Slider(4));
  const TBitmap w(r);
  ApplyFinishOptions(ctx, w, r);
}

// 24: rendered from a copy into a new picture that becomes the result; the
// finishing options are applied inside.
void ProcessPencilSketch5(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderPencilSketch5(ctx, c, d);
  ctx.ResultPane().Assign(d);
}

// 4: painted from a copy into a new picture, then finished into the result.
void ProcessPainting(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  const TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  RenderPainting(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
}

// 15: painted straight into the result (whose size sets the stroke budget)
// and finished there. The minimum brush size is first brought down to the
// maximum, a slider move. The renderer raises the local contrast of the
// picture it reads, so it reads a working copy: the source stays as it was.
void ProcessRandomStrokes(RenderContext& ctx) {
  if (ctx.Slider(0) > ctx.Slider(1)) CorrectSlider(ctx, 0, ctx.Slider(1));
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  RenderRandomStrokes(ctx, work, result, ctx.Slider(0), ctx.Slider(1), ctx.Slider(2), ctx.Slider(3), ctx.Slider(4));
  ApplyFinishOptions(ctx, result, result);
}

// 16: as 15, the renderer reading its sliders itself.
void ProcessPencilStrokes(RenderContext& ctx) {
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap& result = ctx.ResultPane();
  RenderPencilStrokes(ctx, work, result);
  ApplyFinishOptions(ctx, result, result);
}

// 20: the renderer sets Busy itself and paints over the result, which
// starts as the source. It raises the local contrast of the picture it
// reads, so it reads a working copy: the source stays as it was.
void ProcessExpressivePainting(RenderContext& ctx) {
  TBitmap& result = ctx.ResultPane();
  result.Assign(WorkingCopy(ctx.SourcePane()));
  TBitmap work = WorkingCopy(ctx.SourcePane());
  RenderExpressivePainting(ctx, work, result);
  ApplyFinishOptions(ctx, result, result);
}

// Replaces `bmp` by its centred width x height part (white where it is
// smaller than that).
void CropCentre(TBitmap& bmp, int width, int height) {
  const int dx = (bmp.Width() - width) / 2, dy = (bmp.Height() - height) / 2;
  TBitmap centre(width, height);
  const int x0 = dx < 0 ? -dx : 0, x1 = std::min(width, bmp.Width() - dx);
  for (int y = std::max(0, -dy); y < std::min(height, bmp.Height() - dy); ++y)
    if (x1 > x0) std::copy_n(bmp.ScanLine(y + dy) + 3 * (x0 + dx), 3 * (x1 - x0), centre.ScanLine(y) + 3 * x0);
  bmp = std::move(centre);
}

// 0: drawn on the picture turned by 40 degrees, so the grain runs
// diagonally, then turned back, cut to the source's size and softened. Any
// failure on the way is answered with the memory notice.
void ProcessPencilSketch(RenderContext& ctx, FullSizeOutcome& outcome) {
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
}

// 3: rendered from a copy (the renderer changes its source) into a new
// picture that becomes the result.
void ProcessPenAndInkSketch(RenderContext& ctx) {
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderPenAndInk(ctx, c, d);
  ctx.ResultPane().Assign(d);
}

// 17: rendered from a copy into a new picture, then finished into the result.
void ProcessCartoonify(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderCartoon(ctx, c, d);
  ApplyFinishOptions(ctx, d, ctx.ResultPane());
}

}  // namespace

bool FullSizeEffectAvailable(int effect) {
  switch (effect) {
    case 4: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 18: case 19: case 20: case 21:
    case 22: case 23: case 24: case 25: case 26: return true;
    case 5: case 6: case 7: case 8: case 9: case 27: case 28: return true;
    case 0: case 1: case 2: case 3: case 17: return true;
    default: return false;
  }
}

FullSizeOutcome RunFullSizeEffect(RenderContext& ctx, int effect) {
  if (!ValidEffect(effect)) throw ERangeError("RunFullSizeEffect: no effect " + std::to_string(effect));
  FullSizeOutcome outcome;
  switch (effect) {
    case 0: ProcessPencilSketch(ctx, outcome); break;
    case 1: RenderSobelSketch(ctx, ctx.SourcePane(), ctx.ResultPane()); break;
    case 2: RenderColourSobel(ctx, ctx.SourcePane(), ctx.ResultPane()); break;
    case 3: ProcessPenAndInkSketch(ctx); break;
    case 4: ProcessPainting(ctx); break;
    case 5: ProcessPainting2(ctx); break;
    case 6: ProcessPainting3(ctx); break;
    case 7: ProcessPainting4(ctx); break;
    case 8: case 9: ProcessRegionGrowing(ctx); break;
    case 10: ProcessColouredShapes(ctx, false); break;
    case 11: ProcessColouredShapes(ctx, true); break;
    case 12: ProcessVivify(ctx); break;
    case 13: ProcessAlphaBlend(ctx); break;
    case 14: ProcessNoFilter(ctx); break;
    case 15: ProcessRandomStrokes(ctx); break;
    case 16: ProcessPencilStrokes(ctx); break;
    case 17: ProcessCartoonify(ctx); break;
    case 18: ProcessColourInk(ctx); break;
    case 19: ProcessSepia(ctx); break;
    case 20: ProcessExpressivePainting(ctx); break;
    case 21: ProcessPenAndInkSketch2(ctx); break;
    case 22: ProcessEmergence(ctx, false); break;
    case 23: ProcessNewPencilSketch(ctx); break;
    case 24: ProcessPencilSketch5(ctx); break;
    case 25: ProcessEmergence(ctx, true); break;
    case 26: ProcessHalfToneLines(ctx); break;
    case 27: ProcessPainting9(ctx); break;
    case 28: ProcessPainting10(ctx); break;
    default:
      throw ENotImplemented("RunFullSizeEffect: effect " + std::to_string(effect) + " (" +
                            Effects[effect].ListText + ") is not built yet");
  }
  return outcome;
}
