#pragma once
// Pencil sketches 2 and 3: strokes along the luminance edges, random
// hatching in the flat areas; the colour sketch then tints the drawing from
// the source. Both read their sliders from the panel and apply the
// finishing options themselves.
#include "effects/effect.h"
#include "imaging/render_context.h"

extern const EffectDescriptor SobelSketchEffect;
extern const EffectDescriptor ColourSobelEffect;

// The sliders of pencil sketches 2 and 3, in slot order.
enum class SobelSketchSlot { EdgeThreshold, EdgeIntensity, StrokeLength, DarkenLighten, ColorIntensity };

// Effect 1: the grey drawing.
void RenderSobelSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination);
// Effect 2: the drawing blended with the source colours.
void RenderColourSobel(RenderContext& ctx, const TBitmap& source, TBitmap& destination);
