#pragma once
// Filters that compare each part of a picture with its surroundings, and
// the source picture's average colour two of them read.
#include <cstdint>

#include "imaging/render_context.h"

// Pushes every pixel away from a blend of its 9 x 9 neighbourhood mean and
// the stored average colour: c + (c - (average + 2m) div 3) * percent div
// 100. Lets the event loop run every 25 rows while Busy is set; never stops.
void EnhanceLocalContrast(RenderContext& ctx, TBitmap& bmp, int percent);

// Pixels whose value differs from their 9 x 9 mean by more than half the
// stored average in some channel are sharpened by percent, the others
// smoothed towards the mean by percent.
void AdaptiveDetailFilter(RenderContext& ctx, TBitmap& bmp, int percent);

// Two offset passes of 10 x 10 blocks, each block's contrast raised by
// strength shr 1 percent around the running level of its block row. Reports
// progress when strength is 20; while the panel is hidden lets the event
// loop run after each block row and stops when StopRequested is set.
void BlockLocalContrast(RenderContext& ctx, TBitmap& bmp, uint32_t strength);

// Stores the mean red, green and blue of `bmp` as the average colour.
void ComputeAverageColour(RenderContext& ctx, const TBitmap& bmp);
