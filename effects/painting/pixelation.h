#pragma once
// Pixelation (effect 10) and coloured dots (effect 11): flat squares or dots
// in the local mean colour, thrown at random from the largest size down to
// the smallest, each painted only where the drawing so far is still blank or
// differs from the source by more than the local detail allows.
#include "imaging/render_context.h"

// The sliders of pixelation and coloured dots, in slot order.
enum class PixelationSlot { Abstraction, Count, ColorIntensity, MinimumSize, MaximumSize };

// Dst takes src's size and is overwritten. Draws from the running
// generator; may lower slot 3 to slot 4 (a slider change, which stops the
// run while the mouse button is up). Clears Busy at the end.
void RenderColouredSquares(RenderContext& ctx, const TBitmap& src, TBitmap& dst);

// As RenderColouredSquares with dots: each has a one-pixel outline ten
// levels darker than its fill.
void RenderColouredCircles(RenderContext& ctx, const TBitmap& src, TBitmap& dst);
