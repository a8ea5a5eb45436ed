/*
 * Checks bitmaps before pixel work and prepares padded rows and white destinations for it. The two
 * checks throw with the calling routine's name in the message.
 */
#include "imaging/work_bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/codecs.h"

void RequirePictureLimits(const TBitmap& bmp, const char* routine) {
  if (bmp.Height() > MaxPictureRows || bmp.Width() > MaxPictureColumns)
    throw ERangeError(std::string(routine) + ": a picture of " + std::to_string(bmp.Width()) + " x " +
                      std::to_string(bmp.Height()) + " pixels is beyond the supported " +
                      std::to_string(MaxPictureColumns) + " x " + std::to_string(MaxPictureRows));
}

void RequireWorkBitmap(const TBitmap& bmp, const char* routine) {
  // Size goes first, so an oversized picture raises ERangeError whatever its format.
  RequirePictureLimits(bmp, routine);
  if (bmp.PixelFormat() != pf24bit) throw EInvalidGraphic(std::string(routine) + ": the picture is not 24-bit");
}

// Writes (width + 2 * pad) * 3 bytes to `out`, from a 24-bit source.
void PaddedRow(const TBitmap& src, int pad, int y, uint8_t* out) {
  const int w = src.Width();
  // The top band repeats the first rows. With pad 2 and height 5, y = 0, 1 read rows 0, 1, then y
  // = 2..6 read rows 0..4, and y = 7 on is white.
  const int sy = y >= pad ? y - pad : y;
  if (sy >= src.Height()) {
    std::memset(out, 0xFF, (static_cast<size_t>(w) + 2 * pad) * 3);
    return;
  }
  const uint8_t* s = src.ScanLine(sy);
  // Capped at the width, so a picture narrower than the pad is not read past its row.
  const size_t band = static_cast<size_t>(std::min(pad, w)) * 3;
  // The left band repeats the first columns; what the picture does not
  // reach is white.
  std::memcpy(out, s, band);
  std::memset(out + band, 0xFF, pad * 3 - band);
  std::memcpy(out + pad * 3, s, src.RowBytes());
  std::memset(out + pad * 3 + src.RowBytes(), 0xFF, pad * 3);
}

void MakeWhiteDestination(TBitmap& dst, int w, int h) {
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(w, h);
  dst.Canvas().Pen.Color = clWhite;
  dst.Canvas().Brush.Color = clWhite;
  dst.Fill(clWhite);
}
