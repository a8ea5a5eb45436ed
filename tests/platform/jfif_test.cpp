// The JFIF resolution stamp: found by searching the first 50 bytes, read
// and written within the file's bytes, other files left alone.
#include "platform/graphics/jfif.h"

#include <gtest/gtest.h>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "tests/support/photos.h"
#include "tests/support/scratch.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The start of a JFIF file: SOI, APP0 with "JFIF\0", version 1.1, then the
// units and densities given, then filler up to `size` bytes.
Bytes JfifHead(int units, int x, int y, size_t size = 64, size_t at = 6) {
  Bytes b(size, 0xAA);
  b[0] = 0xFF, b[1] = 0xD8, b[2] = 0xFF, b[3] = 0xE0;
  const uint8_t id[] = {'J', 'F', 'I', 'F', 0, 1, 1};
  std::copy(id, id + 7, b.begin() + static_cast<long>(at));
  b[at + 7] = static_cast<uint8_t>(units);
  b[at + 8] = static_cast<uint8_t>(x >> 8), b[at + 9] = static_cast<uint8_t>(x);
  b[at + 10] = static_cast<uint8_t>(y >> 8), b[at + 11] = static_cast<uint8_t>(y);
  return b;
}

int Dpi(const Bytes& b) { return JpegResolutionDpi(b.data(), b.size()); }

std::string TempFile(const std::string& name) { return ScratchFolder() + "/jfif_test_" + name; }

}  // namespace

TEST(Jfif, StampWritesUnitsAndBothDensitiesAndNothingElse) {
  const TBitmap picture = MakeBitmap(8, 8, [](int x, int y) { return RGB(x * 30, y * 30, 100); });
  const Bytes plain = EncodeJPEG(picture, 95);
  Bytes stamped = plain;
  ASSERT_TRUE(StampJfifDensity(stamped, 300));
  ASSERT_EQ(stamped.size(), plain.size());
  EXPECT_EQ(Bytes(stamped.begin() + 13, stamped.begin() + 18), (Bytes{0x01, 0x01, 0x2C, 0x01, 0x2C}));
  for (size_t i = 0; i < plain.size(); ++i)
    if (i < 13 || i > 17) {
      ASSERT_EQ(stamped[i], plain[i]) << "byte " << i;
    }
  // The decoder sees the same density.
  PictureInfo info;
  DecodePicture(stamped.data(), stamped.size(), "stamped.jpg", &info);
  EXPECT_EQ(info.DpiX, 300);
  EXPECT_EQ(info.DpiY, 300);
  EXPECT_EQ(Dpi(stamped), 300);
}

TEST(Jfif, TheReaderTakesXWithinItsLimits) {
  const struct {
    int units, x, y, dpi;
  } cases[] = {
      {1, 0, 0, 300},        {1, 1, 1, 300},      {1, 71, 600, 300}, {1, 72, 72, 72},
      {1, 5000, 5000, 2400}, {1, 2400, 10, 2400}, {0, 1, 1, 300},  // aspect ratio only
      {1, 65535, 0, 2400},   {2, 118, 118, 300},                   // dots per centimetre become dots per inch
      {2, 20, 20, 300},                                            // 51 dpi, below the limit
  };
  for (const auto& c : cases) EXPECT_EQ(Dpi(JfifHead(c.units, c.x, c.y)), c.dpi) << c.units << " " << c.x;
}

TEST(Jfif, FilesWithoutTheIdentifierInTheirFirstBytesAreLeftAlone) {
  Bytes exif = JfifHead(1, 600, 600, 200, 60);  // an Exif block comes first
  std::copy_n("Exif", 4, exif.begin() + 6);
  const Bytes head = JfifHead(1, 600, 600);
  auto cut = [&](long n) { return Bytes(head.begin(), head.begin() + n); };
  const Bytes png = EncodePNG(MakeBitmap(2, 2, [](int, int) { return clWhite; }));
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"identifier after the first 50 bytes", JfifHead(1, 600, 600, 100, 46)},
      {"Exif first", exif},
      {"a PNG", png},
      {"empty", {}},
      {"cut in the identifier", cut(9)},
      {"cut in the densities", cut(17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Dpi(c.bytes), 300);
    Bytes copy = c.bytes;
    EXPECT_FALSE(StampJfifDensity(copy, 600));
    EXPECT_EQ(copy, c.bytes);
  }
  // The last place the identifier may start; its densities lie past byte 50.
  Bytes late = JfifHead(1, 600, 600, 60, 45);
  EXPECT_EQ(Dpi(late), 600);
  ASSERT_TRUE(StampJfifDensity(late, 96));
  EXPECT_EQ(Dpi(late), 96);
  EXPECT_EQ(late.size(), 60u);
}

TEST(Jfif, FileFunctionsStampAndReadBack) {
  const std::string path = TempFile("photo.jpg");
  SaveJPEG(MakeBitmap(4, 4, [](int, int) { return clRed; }), path, 95);
  WriteJpegResolution(path, 720);
  EXPECT_EQ(ReadJpegResolution(path), 720);
  EXPECT_EQ(LoadPicture(path).Width(), 4);

  const std::string png = TempFile("picture.png");
  SavePNG(MakeBitmap(4, 4, [](int, int) { return clRed; }), png);
  const Bytes before = ReadWholeFile(png);
  WriteJpegResolution(png, 720);
  EXPECT_EQ(ReadWholeFile(png), before);
  EXPECT_EQ(ReadJpegResolution(png), 300);

  EXPECT_THROW(ReadJpegResolution(TempFile("missing.jpg")), EInOutError);
  EXPECT_THROW(WriteJpegResolution(TempFile("missing.jpg"), 300), EInOutError);
}
