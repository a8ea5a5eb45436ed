#pragma once
// Painting 10 (effect 28): strokes of a three-dimensional brush tip with an
// alpha channel on white, from large loose strokes down to small precise
// ones, each laid along the local edge and coloured from the source, its
// pixels weakened where the stroke's colour departs from the source; a
// triple sharpening ends the run.
#include <cstdint>

#include "imaging/render_context.h"

// The sliders of painting 10, in slot order.
enum class Painting10Slot { MinimumBrushSize, Iterations, Abstraction, Strength, Saturation };

// The five values are slots 0..4 of effect 28. `src`'s saturation is
// changed in place (pass a working copy); `dst` takes src's size. On
// StopRequested returns with the strokes so far, unsharpened. Pictures
// narrower or lower than 3 pixels have no gradient to lay a stroke along
// and stay white.
void RenderPainting10(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int iterations, int abstraction,
                      int strength, int saturation);

namespace painting10 {

// How many stroke attempts a run makes on a picture of `width` x `height`
// (the level and batch structure alone, before any stroke can end a batch).
int64_t PlannedAttempts(int width, int height, int minSize, int iterations);

// Stamps are laid 16 pixels at a time where the processor can, else 8;
// with `narrow` every run takes 8, so tests can check both give the same
// pixels.
void ForceNarrowLanes(bool narrow);

// The strokes are kept back and laid together in bands of rows (in the
// panel's preview on the other threads while the next ones are drawn); with
// `atOnce` each is laid as it is drawn, so tests can check both give the
// same pixels.
void LayEachStrokeAtOnce(bool atOnce);

// Below level 1500, on pictures of a megapixel or more, the strokes' draws
// are made ahead and their verdicts worked out on the other threads; tests
// ask for that on every picture, or for each attempt worked out in turn,
// to check both give the same pixels.
enum class JudgeAhead { BySize, Always, Never };
void UseJudgeAhead(JudgeAhead mode);

}  // namespace painting10
