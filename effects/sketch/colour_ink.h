#pragma once
// Cartoon 2: evened-out colour areas with darkened edges, colours lightened
// through hue, luminance and saturation, and solid black ink where the ink
// kernel on the softened source turns strongly negative. Always softens its
// result and lays the paper texture itself (twice); the soften-edges option
// has no effect here. Sets RandSeed to 1969 and draws nothing from it.
#include "imaging/render_context.h"

// The sliders of cartoon 2, in slot order.
enum class Cartoon2Slot { ColorBlending, EdgeIntensity, Strength, DarkenLighten };

// Softens `source` in place (the caller's picture changes); `destination`
// receives the result at the source's size.
void RenderColourInk(RenderContext& ctx, TBitmap& source, TBitmap& destination);

// The colour stage. `work` ends as a softened copy of what it held at
// entry; `evened` receives the evened-out picture at work's size. A stop
// request seen at the start of a pass ends it there, `evened` holding the
// passes done so far.
void EvenOutColours(RenderContext& ctx, TBitmap& work, TBitmap& evened);

namespace colour_ink {

// One evening-out pass: rows 2..H-2 and columns 2..W-3 of `out` take the
// mean of their 14 neighbours in `in` (the 5 x 3 window without its centre)
// where no channel of `in` differs from it by more than `tolerance`, and
// the pixel of `fallback` elsewhere. The other pixels of `out` are kept.
// Exposed so tests can hold it against its plain form.
void EvenOutPass(const TBitmap& in, const TBitmap& fallback, TBitmap& out, int tolerance);

// The ink and colour step of the renderer on rows and columns 2..-3:
// black where the kernel sum over `softened`, averaged over the channels,
// is below `inkThreshold`; elsewhere `picture`'s colour with its luminance
// moved by 25 - saturation div 10.
void InkAndColour(const TBitmap& softened, TBitmap& picture, int inkThreshold);

}  // namespace colour_ink
