#include "imaging/work_bitmap.h"

#include <string>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

void RequireWorkBitmap(const TBitmap& bmp, const char* routine) {
  if (bmp.Height() > MaxPictureRows || bmp.Width() > MaxPictureColumns)
    throw ERangeError(std::string(routine) + ": picture of " + std::to_string(bmp.Width()) + " x " +
                      std::to_string(bmp.Height()) + " pixels is beyond the supported " +
                      std::to_string(MaxPictureColumns) + " x " + std::to_string(MaxPictureRows));
  if (bmp.PixelFormat() != pf24bit) throw EInvalidGraphic(std::string(routine) + ": the picture is not 24-bit");
}
