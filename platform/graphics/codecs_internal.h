#pragma once
// Shared pieces of the format readers and writers (codecs*.cpp only).
#include <csetjmp>
#include <cstdint>
#include <string>

#include "platform/graphics/codecs.h"

namespace codecs_detail {

// Refuses empty pictures and those beyond the row and column limits; called
// with the header's figures before any pixel memory is taken.
void CheckPictureSize(int64_t width, int64_t height, const std::string& name);
// Resolution in dots per inch from dots per metre or per centimetre.
int DpiFromPerMetre(int64_t perMetre);
int DpiFromPerCentimetre(int64_t perCentimetre);

TBitmap DecodeJPEG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info);
TBitmap DecodePNG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info,
                  LoadOptions options);
TBitmap DecodeBMP(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info);
TBitmap DecodeGIF(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info);

// The C libraries report fatal errors through callbacks that must not
// return; they longjmp to `jump`. Running each library call inside this
// frame keeps the jump from skipping any C++ destructor: `fn` must hold no
// object with one. Returns false when the library bailed out.
template <class Fn>
bool RunGuarded(std::jmp_buf& jump, Fn&& fn) {
  if (setjmp(jump)) return false;
  fn();
  return true;
}

}  // namespace codecs_detail
