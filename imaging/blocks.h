#pragma once
// Whole-picture copies and block moves the effect chains share.
#include "platform/graphics/bitmap.h"

// A pf24bit copy of `source`.
TBitmap WorkingCopy(const TBitmap& source);

// Copies the w x h block at (sx, sy) of `bmp` to (dx, dy), clipped to the
// bitmap; the two blocks must not overlap.
void CopyBlock(TBitmap& bmp, int sx, int sy, int w, int h, int dx, int dy);

// Replaces `bmp` by its centred width x height part (white where it is
// smaller than that).
void CropCentre(TBitmap& bmp, int width, int height);
