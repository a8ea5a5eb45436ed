#include "platform/graphics/codecs.h"

#include "platform/core/errors.h"

// Placeholder bodies; the codecs land next.
PictureFormat DetectPictureFormat(const uint8_t*, size_t) { return PictureFormat::Unknown; }
TBitmap DecodePicture(const uint8_t*, size_t, const std::string& name, PictureInfo*, LoadOptions) {
  throw ENotImplemented(name + ": picture codecs are not built yet");
}
TBitmap LoadPicture(const std::string& path, PictureInfo*, LoadOptions) {
  throw ENotImplemented(path + ": picture codecs are not built yet");
}
std::vector<uint8_t> EncodeJPEG(const TBitmap&, int, int) { throw ENotImplemented("EncodeJPEG"); }
std::vector<uint8_t> EncodePNG(const TBitmap&, int) { throw ENotImplemented("EncodePNG"); }
std::vector<uint8_t> EncodeBMP(const TBitmap&, int) { throw ENotImplemented("EncodeBMP"); }
void SaveJPEG(const TBitmap&, const std::string&, int, int) { throw ENotImplemented("SaveJPEG"); }
void SavePNG(const TBitmap&, const std::string&, int) { throw ENotImplemented("SavePNG"); }
void SaveBMP(const TBitmap&, const std::string&, int) { throw ENotImplemented("SaveBMP"); }
void WriteFileAtomically(const std::string&, const std::vector<uint8_t>&) { throw ENotImplemented("WriteFileAtomically"); }
std::vector<uint8_t> ReadWholeFile(const std::string& path) { throw ENotImplemented(path); }
