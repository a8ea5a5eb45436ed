#pragma once
// Pen and ink 2: pure black and white ink in two stages that work in place
// on one picture. The first compares every pixel with a threshold that
// follows the mean of its 9 x 9 neighbourhood and the source's average
// colour, and adds ink where the ink kernel on the softened picture turns
// strongly negative; the second smooths the contours by weighted 7 x 7
// votes. Both let the event loop run only while Busy is set, so a preview
// runs to its end.
#include <cstdint>
#include <functional>

#include "imaging/render_context.h"

// The sliders of pen and ink 2, in slot order.
enum class PenAndInk2Slot { Details, DarkenLighten, Simplification };

// Makes every pixel of `bmp` black or white. `percent` is accepted and not
// used (callers pass 100).
void ThresholdInkAdaptive(RenderContext& ctx, TBitmap& bmp, int percent);

// Up to 11 passes that flip isolated black or white pixels, until a pass
// flips fewer than 20; then green and blue follow red. Closes the progress
// display (pass 2 of 2) however it ends.
void SmoothInkContours(RenderContext& ctx, TBitmap& bmp);

namespace pen_and_ink2 {

// The 9 x 9 adaptive threshold of the first stage on the softened padded
// copy `padded` ((W + 18) x (H + 18), the picture at (9, 9)) into `bmp`:
// white where the pixel's channel sum exceeds the sum over the channels of
// (four times the mean of its 80 neighbours + average + offset) div 6.
// `average` is in byte order (blue, green, red). Calls rowDone(y) with the
// padded row y (5..H + 4) after each row; a false return ends the stage.
// Returns false when it was ended so. Exposed so tests can hold it against
// its plain form.
bool ThresholdPass(const TBitmap& padded, TBitmap& bmp, const int64_t average[3], int offset,
                   const std::function<bool(int)>& rowDone);

// One voting pass of the second stage: flips red in `bmp` where the
// weighted 7 x 7 vote of the reds at the start of the pass, a white frame
// around the picture, is at most `lo` (white to black) or at least `hi`
// (black to white). Calls rowDone(y) after each row; a false return ends
// the pass. Returns the number of flips.
int VotePass(TBitmap& bmp, int lo, int hi, const std::function<bool(int)>& rowDone);

}  // namespace pen_and_ink2
