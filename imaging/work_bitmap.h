#pragma once
// The entry checks of the picture routines: pictures within the row and
// column limits every routine's row tables are made for, in pf24bit.
#include "platform/graphics/bitmap.h"

// Throws ERangeError beyond MaxPictureRows x MaxPictureColumns, the
// message naming `routine`.
void RequirePictureLimits(const TBitmap& bmp, const char* routine);
// RequirePictureLimits, and EInvalidGraphic unless the picture is pf24bit.
void RequireWorkBitmap(const TBitmap& bmp, const char* routine);

// The padded copy the window filters read, one row at a time: a white
// picture of (W + 2 pad) x (H + 2 pad) on which `src` is drawn at (0, 0),
// (pad, 0), (0, pad) and (pad, pad), each over the earlier ones. So P(X, Y)
// is src(X', Y') with X' = X - pad when X >= pad and X' = X otherwise (Y'
// likewise) where that pixel exists, and white elsewhere. Writes row `y` of
// P, (W + 2 pad) x 3 bytes, to `out`.
void PaddedRow(const TBitmap& src, int pad, int y, uint8_t* out);

// `dst` as a white pf24bit picture of w x h whose canvas pen and brush are
// white too, the blank sheet the painting renderers draw on.
void MakeWhiteDestination(TBitmap& dst, int w, int h);
