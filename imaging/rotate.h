#pragma once
// Turning pictures: two free-angle turns (nearest neighbour, white where
// the source does not reach) and two quarter turns.
#include "imaging/render_context.h"
#include "platform/graphics/bitmap.h"

// Turns `src` by `degrees` (clockwise on screen for positive values) into
// `dst` sized to the turned bounding box less two pixels each way, pf24bit.
// Reports progress as pass 1 of 3 for positive angles and pass 3 of 3
// otherwise, draws the matching half of the preview's progress line while
// the panel is visible, lets the event loop run every tenth row and returns
// early, dst partly filled, when StopRequested is set.
void RotateBitmapToBounds(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees);

// The width x height part around the centre of what RotateBitmapToBounds
// makes (its top-left corner at half the difference of the sizes, rounded
// down), with the same progress, preview line and stop, without the memory
// of the whole turned picture. On a stop the rows not reached keep what the
// whole turn would have left there of dst's old pixels. The part must fit
// inside the turned picture.
void RotateBitmapToBoundsCentre(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees, int width,
                                int height);

// Turns `src` by `degrees` into `dst` of src's size, or of the whole turned
// bounding box at exactly 40 degrees. Never raises: any failure (in practice
// memory for a large picture) shows the memory notice, sets StopRequested
// and BatchCancelled and closes the progress display. `src` and `dst` may be
// the same bitmap.
void RotateBitmapKeepSize(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int degrees);

// A quarter-turned copy: direction >= 1 clockwise, below 1 counter-clockwise.
// dst becomes src's height by src's width (format kept).
void Rotate90Copy(int direction, const TBitmap& src, TBitmap& dst);

// A quarter turn in place: 90 clockwise, any other value counter-clockwise.
void Rotate90InPlace(TBitmap& bmp, int degrees);

// The lanes the free-angle turns take: the widest the processor has, at
// most eight pixels, or one pixel at a time. For tests, which check every
// width.
enum class TurnLanes { Widest, UpTo8, One };
void UseTurnLanes(TurnLanes lanes);

// The memory notice of the keep-size turn.
inline constexpr const char* NotEnoughMemoryNotice =
    "Sorry, not enough memory to proceed. Try decreasing the size of the source image.";
