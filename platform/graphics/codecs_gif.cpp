#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
TBitmap DecodeGIF(const uint8_t*, size_t, const std::string& name, PictureInfo&) {
  throw EInvalidGraphic(name + ": GIF reading is not built yet");
}
}  // namespace codecs_detail
