/*
 * Finds and loads the sample photographs for tests and reads single pixels back for comparison.
 */
#include "tests/support/photos.h"

#include "platform/graphics/codecs.h"

std::string PhotoPath(const std::string& name) { return std::string(AM_TESTDATA_DIR) + "/photos/" + name; }

std::vector<std::string> SamplePhotoNames() {
  return {"astronaut.png", "camera.png", "chelsea.png", "coffee.png", "hubble_deep_field.jpg", "palette_color.png"};
}

TBitmap LoadPhoto(const std::string& name) { return LoadPicture(PhotoPath(name)); }

TColor PixelAt(const TBitmap& b, int x, int y) {
  // A pixel's bytes run blue, green, red, so p[2] is the red that RGB takes first.
  const uint8_t* p = b.ScanLine(y) + x * b.BytesPerPixel();
  return RGB(p[2], p[1], p[0]);
}
