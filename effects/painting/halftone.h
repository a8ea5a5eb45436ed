#pragma once
// Linear halftoning (effect 26): square cells, each redrawn as a row of
// short vertical segments, one per column, whose length follows the cell's
// darkness smoothly from column to column and whose colour mixes the source
// colour with a grey of the cell's lightness.
#include "imaging/render_context.h"

// The sliders of linear halftoning, in slot order.
enum class HalftoneSlot { Abstraction, Angle, ColorIntensity };

// Draws vertical segments only (callers turn the picture around it); `dst`,
// of src's size, receives them on what it holds. Reports pass 2 of 3 while
// the panel is hidden; never stops.
void RenderHalftoneLines(RenderContext& ctx, const TBitmap& src, TBitmap& dst);

// `window` halftoned at the angle of slot 1 and brought back to its size
// (before the softening and sharpening that follow it). The full-size run,
// the live preview and the manual brush share it.
TBitmap RenderTurnedHalftone(RenderContext& ctx, const TBitmap& window);
