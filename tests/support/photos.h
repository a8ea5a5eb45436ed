#pragma once
// Sample photographs and small fixtures for tests.
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

// ../shared/testdata/photos/<name>
std::string PhotoPath(const std::string& name);
// The colour photographs every routine is run on.
std::vector<std::string> SamplePhotoNames();
// Loads a sample photograph as pf24bit.
TBitmap LoadPhoto(const std::string& name);
// A w x h pf24bit bitmap whose pixel (x, y) is fn(x, y) as $00BBGGRR.
template <class Fn>
TBitmap MakeBitmap(int w, int h, Fn fn) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const TColor c = fn(x, y);
      row[x * 3] = static_cast<uint8_t>(GetBValue(c));
      row[x * 3 + 1] = static_cast<uint8_t>(GetGValue(c));
      row[x * 3 + 2] = static_cast<uint8_t>(GetRValue(c));
    }
  }
  return b;
}
// Pixel (x, y) of a pf24bit or pf32bit bitmap as $00BBGGRR.
TColor PixelAt(const TBitmap& b, int x, int y);
