#pragma once
// Resizing, cropping and cutting cells out of picture strips. Pure
// primitives on bitmaps: no progress, no stop test.
#include "platform/graphics/bitmap.h"

// The general resize: bilinear in 16.16 fixed point from `src` into `dst`
// at dst's current size. Both become pf24bit; equal sizes give an exact
// copy. Steps and horizontal weights are rounded (MulDiv) and the lower row
// gets one extra unit of weight (65537 in all), as the program always has.
void ResampleBilinear16(TBitmap& src, TBitmap& dst);

// The general resize's forms: a pixel at a time, eight pixels a step (AVX2)
// and sixteen (AVX-512 byte permutes and byte dot products). The fastest the
// processor has runs unless a test asks for another, to check every form on
// the same processor; a form the processor lacks gives way to the next
// narrower one.
enum class ResampleForm { Fastest, Plain, Avx2, Avx512 };
void UseResampleForm(ResampleForm form);

// The preview's lighter bilinear scaling in 17.15 fixed point, truncating
// everything, weights adding up exactly. Both must already be pf24bit and
// neither changes size or format; at most 21845 pixels a row.
void ResampleBilinear15(const TBitmap& src, TBitmap& dst);

// Replaces `bmp` by its |x1 - x2| x |y1 - y2| rectangle whose top-left
// corner is (x1, y1); the result is pf24bit. (x2, y2) gives only the size;
// the rectangle must lie inside the picture.
void CropBitmap(TBitmap& bmp, int x1, int y1, int x2, int y2);

// Copies cell (col, row) of a strip of cellW x cellH cells, one to one, to
// dest's top-left corner. dest is neither resized nor converted; parts of
// the cell outside the strip or outside dest are left out.
void ExtractTile(const TBitmap& image, TBitmap& dest, int cellW, int cellH, int col, int row);
