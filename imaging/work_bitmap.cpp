#include "imaging/work_bitmap.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

void RequirePictureLimits(const TBitmap& bmp, const char* routine) {
  if (bmp.Height() > MaxPictureRows || bmp.Width() > MaxPictureColumns)
    throw ERangeError(std::string(routine) + ": a picture of " + std::to_string(bmp.Width()) + " x " +
                      std::to_string(bmp.Height()) + " pixels is beyond the supported " +
                      std::to_string(MaxPictureColumns) + " x " + std::to_string(MaxPictureRows));
}

void RequireWorkBitmap(const TBitmap& bmp, const char* routine) {
  RequirePictureLimits(bmp, routine);
  if (bmp.PixelFormat() != pf24bit) throw EInvalidGraphic(std::string(routine) + ": the picture is not 24-bit");
}

TBitmap PaddedCopy(const TBitmap& src, int pad) {
  const int w = src.Width(), h = src.Height();
  TBitmap p(w + 2 * pad, h + 2 * pad);
  const size_t band = static_cast<size_t>(std::min(pad, w)) * 3;
  for (int y = 0; y < p.Height(); ++y) {
    const int sy = y >= pad ? y - pad : y;
    if (sy >= h) continue;
    const uint8_t* s = src.ScanLine(sy);
    uint8_t* d = p.ScanLine(y);
    std::memcpy(d, s, band);
    std::memcpy(d + pad * 3, s, src.RowBytes());
  }
  return p;
}
