#pragma once
// Small fixed-kernel filters on pf24bit pictures, each channel on its own.
// None lets the event loop run.
#include "platform/graphics/bitmap.h"

// Keeps a third of each interior pixel and two thirds of its 3 x 3 mean;
// the top and bottom rows average along the row, the left and right columns
// along the column, the corners stay.
void SoftenBitmap(TBitmap& bmp);

// Interior pixels become the mean of their 3 x 3 window; the border stays.
void BoxBlur3x3(TBitmap& bmp);

// Interior pixels become (5v - (sum of the 8 neighbours) shr 3) div 4,
// limited to 0..255; the border stays.
void SharpenBitmap(TBitmap& bmp);

// 5 x 5 sharpening whose strength follows the local colour deviation, on
// pixels at least 2 in from every edge. The mean is taken over 16 samples
// but divided by 24, so the filter also lightens. `amount` must be below
// 256; `dst` must be at least as large as `src`. When both are one bitmap
// the scan sees the already sharpened pixels above and to the left.
void SharpenAdaptive(const TBitmap& src, TBitmap& dst, int amount);
