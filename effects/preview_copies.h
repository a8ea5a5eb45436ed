#pragma once
// The preview chains whose renderer paints from one copy of the window onto
// a second (the stroke and shape painters): both copies, the rendering, then
// the finishing options into the preview.
#include "imaging/finish.h"
#include "platform/graphics/bitmap.h"

template <class Render>
void PreviewOnCopies(RenderContext& ctx, const TBitmap& crop, TBitmap& preview, Render render) {
  TBitmap s(crop), d(crop);
  render(s, d);
  ApplyFinishOptions(ctx, d, preview);
}
