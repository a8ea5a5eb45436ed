#pragma once
// Pencil sketch 4: a coloured pencil drawing on white paper, stamped stroke
// by stroke at random places. At an edge the stroke lies along it and grows
// with its strength; elsewhere short hatching strokes build up the tone.
// Every stroke is one entry of the process-wide table of 360 turned pencil
// strokes, which the first run builds and later runs reuse. Seeds RandSeed
// with 1969, so the drawing depends only on its inputs.
#include <cstdint>

#include "effects/effect.h"
#include "imaging/render_context.h"

// The sliders of pencil sketch 4, in slot order.
enum class PencilSketch4Slot { EdgeThreshold, Iterations, StrokeLength, Abstraction, ColorIntensity };

// `p1` is the effect panel's slot 1 plus one (the stroke budget, 0..256),
// p2 the stroke length (0..100), p3 the thinning of the tone strokes (>= 0,
// 255 and above suppresses them), p4 the colour weight (0..255); p0 is the
// edge threshold. `destination` takes the source's size and is overwritten.
void RenderNewPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination, int p0, int p1, int p2,
                           int p3, int p4);

namespace pencil4 {

constexpr int StrokeAngles = 360;
constexpr int StrokeTileSize = 100;
// Longer than any stroke of a stroke length up to 100 (at most 206).
constexpr int MaxStampLength = 256;

// The turned strokes, one per whole degree. An entry counts only once it is
// complete: one whose turn a stop request cut short is built again by the
// next run that needs the table.
bool StrokeEntryComplete(int degrees);
const TBitmap& StrokeEntry(int degrees);
// Empties the table (tests).
void ResetStrokeTable();

// The stroke count of a run: ((W x H) div 200) x (p1 + p2 div 2), kept in
// 64 bits; strokes are numbered 0..total.
int64_t StrokeTotal(int width, int height, int p1, int p2);
// The stroke's angle in whole degrees (0..180) from the edge values and the
// random jitter (0 or 1): floor(jitter + (arctan(gy / gx) + 1.5708) x 57),
// the arc tangent in extended precision; jitter alone when gx is 0.
int StrokeDegrees(int gx, int gy, int jitter);
// Strokes between two shortenings of the stroke length: total div 20, at
// least 1 (a tiny picture would give 0).
int64_t ShrinkInterval(int64_t total);

}  // namespace pencil4

extern const EffectDescriptor PencilSketch4Effect;
