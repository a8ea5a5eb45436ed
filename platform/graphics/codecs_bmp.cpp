#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
TBitmap DecodeBMP(const uint8_t*, size_t, const std::string& name, PictureInfo&) {
  throw EInvalidGraphic(name + ": BMP reading is not built yet");
}
}  // namespace codecs_detail

std::vector<uint8_t> EncodeBMP(const TBitmap&, int) { throw ENotImplemented("EncodeBMP"); }
