#pragma once
// The chains that effects share line for line, over a renderer
// Render(ctx, src, dst) that reads its sliders itself and leaves the
// finishing options to its caller. An effect whose chain differs writes its
// own, so what is particular to it stays in sight.
#include "effects/effect.h"
#include "effects/preview_copies.h"
#include "imaging/finish.h"
#include "imaging/blocks.h"

// What the renderer draws on at full size.
enum class FullSizeCanvas {
  White,       // a new picture of the source's size
  SourceCopy,  // a second working copy of the source
};

// Full size: the result takes the source's pixels; the renderer draws from a
// working copy of the source onto the canvas, which the finishing pass
// writes into the result.
template <auto Render, FullSizeCanvas Canvas = FullSizeCanvas::White>
FullSizeOutcome FinishedFromWorkingCopy(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing =
      Canvas == FullSizeCanvas::White ? TBitmap(work.Width(), work.Height()) : WorkingCopy(ctx.SourcePane());
  Render(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
  return {};
}

// Brush: the region rendered, then drawn over the source region and finished.
template <auto Render>
void FinishedOverSource(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  Render(ctx, src, dst);
  FinishOverSource(ctx, src, dst);
}

// Preview or brush: rendered into `dst`, then finished in place.
template <auto Render>
void FinishedInPlace(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  Render(ctx, src, dst);
  ApplyFinishOptions(ctx, dst, dst);
}

// Preview or brush: rendered from one copy of `src` onto a second, then
// finished into `dst`.
template <auto Render>
void FinishedFromCopies(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  PreviewOnCopies(ctx, src, dst, [&ctx](TBitmap& s, TBitmap& d) { Render(ctx, s, d); });
}
