#pragma once
// Effect 19, the vintage photo: vignette (full size only), softening, old
// paper grain, a sepia matrix, then a blend with grey and a brightness
// offset. Sliders, slot order: strength of effect, blur strength, old paper
// defects (0..100), sepia colouring, darken/lighten (127 leaves it).
#include "imaging/render_context.h"

// The sliders of the vintage photo, in slot order.
enum class VintagePhotoSlot { Strength, BlurStrength, PaperDefects, SepiaColoring, DarkenLighten };

// Changes `src` in place (vignette and softening); `dst` receives the result
// at src's size. Sets Busy at the start and clears it at the end.
void RenderSepia(RenderContext& ctx, TBitmap& src, TBitmap& dst);

// Darkens `bmp` outside its inscribed ellipse, more towards the corners;
// even white inside drops by one (c x 255 shr 8).
void ApplyVignette(TBitmap& bmp);
