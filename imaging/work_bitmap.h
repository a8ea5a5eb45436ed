#pragma once
// The entry check of the picture routines: a pf24bit picture within the row
// and column limits every routine's row tables are made for.
#include "platform/graphics/bitmap.h"

// Throws ERangeError (beyond MaxPictureRows x MaxPictureColumns) or
// EInvalidGraphic (not pf24bit), the message naming `routine`.
void RequireWorkBitmap(const TBitmap& bmp, const char* routine);
