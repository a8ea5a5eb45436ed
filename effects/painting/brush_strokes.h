#pragma once
// The brush-stamp stroke engine behind paintings 1 and 8: strokes of one
// brush tip in ten orientations, tried where the source's local contrast
// makes them likely, each in the best-fitting orientation and the mean
// source colour under it; then, block by block, the best strokes again.
#include "imaging/render_context.h"

// The two slots the engine reads live of the painting that runs it: slot 1
// sets the pause after a close fit, slot 2 the darkness a stroke may reach.
enum class StrokeEngineSlot { Pace = 1, Darkness = 2 };

// Paints over `dst` (of src's size, pf24bit) with colours taken from `src`,
// which is only read. `size` is the side of the tip (an odd value is raised
// by one, at most 256 then); at most `count` + 1 (count at most 2500)
// strokes are stamped again in each block; a pixel is tried when
// Random(range) is at least 97 minus its contrast; `pass` (1 or 2) chooses
// the brush cell, the reported passes and the preview's progress line.
// Also reads slots 1 and 2, the custom-brush option, CurrentEffect (work in
// the preview and progress only for effects 20 and 4), seeds the generator
// with 1969 and leaves the working brush in Artwork::BrushImage. Returns at
// once, changing nothing, when StopRequested is set on entry.
void PaintBrushStrokes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int count, int range, int pass);
