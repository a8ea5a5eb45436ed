#pragma once
// Pencil sketch 5: a shaded pencil drawing in colour on white paper.
// Hatching whose density and darkness follow the source's darkness, contour
// strokes along its edges, graded pencil-tone textures in the light parts,
// the source's colours blended in, a finer contour pass, then saturation,
// adaptive sharpening, equalisation and the panel's soften-edges and
// paper-texture options (applied here, in this effect's own strengths).
// The hatching draws from the running generator; the shading sets RandSeed
// to 1969, so a run that directly follows a completed one repeats it.
#include <cstdint>
#include <functional>

#include "imaging/render_context.h"

// The sliders of pencil sketch 5, in slot order.
enum class PencilSketch5Slot { EdgeThreshold, EdgeIntensity, Blending, DarkenLighten, ColorIntensity };

// `destination` takes the source's size and receives the drawing (the
// partial drawing when a stop request ends a pass).
void RenderPencilSketch5(RenderContext& ctx, const TBitmap& source, TBitmap& destination);

// Lays the pencil-tone tiles into the drawing `drawing` where it is still
// light, by the panel's slots 2 and 3. Sets RandSeed to 1969.
void ApplyPencilShading(RenderContext& ctx, const TBitmap& source, TBitmap& drawing);

namespace pencil5 {

// floor(cos(a x o)) and floor(sin(a x o)) for o = 0..k, the step offsets
// of a contour stroke at angle a, into cosines[] and sines[] (k + 1 values
// each). Follows the angle by rotation and checks each value that comes
// near a whole number afresh, so it gives the floors of the exact values.
void StepOffsets(double a, int k, int* cosines, int* sines);

// The hatching over `drawing` (white, the size of `source`): from each
// pixel two strokes whose density and darkness follow the source's
// darkness, less `lighten`, drawn from the running generator. Calls
// rowDone(y) after each row; a false return ends the pass (returns false
// then, the rows before it hatched).
bool HatchPass(const TBitmap& source, TBitmap& drawing, int lighten, const std::function<bool(int)>& rowDone);

// One contour pass over rows 1..H-2 and columns 1..W-2 of `source` into
// `drawing`: strength (|Hm| + |Vm|) div `strengthDivisor`, strokes of
// strength div `lengthDivisor` steps each way, drawn where the strength is
// at least `threshold`, their darkness lessened by (inkLevel - 120) div 8.
// Calls rowDone(y) after each row; a false return ends the pass (returns
// false then).
bool ContourPass(const TBitmap& source, TBitmap& drawing, int threshold, int inkLevel, int strengthDivisor,
                 int lengthDivisor, const std::function<bool(int)>& rowDone);

}  // namespace pencil5
