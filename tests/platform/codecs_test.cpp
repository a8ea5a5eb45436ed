/*
 * Checks the picture decoders and encoders, and the reading and atomic writing of files, against
 * expectations built in the tests themselves. Much of the input is made in memory, either through
 * libpng, libjpeg and giflib or laid out byte by byte, then handed to DecodePicture, and the
 * resulting TBitmap or the exception's message is compared. Two lower entry points,
 * codecs_detail::DecodePNG and DecodeJPEG, let a test pick the row reader or the number of bands
 * and hold the parallel path against the plain one. The tests that write files do so inside a
 * TempDir, which disappears with the test.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gif_lib.h>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/codecs_internal.h"
#include "platform/graphics/codecs_jpeg_internal.h"
#include "platform/graphics/jfif.h"
#include "tests/support/named_pipe.h"
#include "tests/support/photos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A fresh folder under /tmp, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X in place and returns this same buffer, so the name has to be a
    // writable array rather than a pointer to a literal.
    char name[] = "/tmp/codecs_test.XXXXXX";
    path_ = mkdtemp(name);
  }
  // Runs also when an ASSERT leaves the test body early, so a failed test still cleans up. The
  // single quotes hold because the path comes from the fixed template above and contains no quote
  // itself.
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  // The names in the folder, without "." and "..". A folder that cannot be opened gives an empty
  // list, the same as an empty folder.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      closedir(d);
    }
    // readdir returns names in whatever order the file system keeps them; sorting lets the tests
    // compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// The message of the EInvalidGraphic that decoding `bytes` raises ("" when
// it decodes).
std::string DecodeError(const Bytes& bytes, const std::string& name = "pic.x") {
  // Only EInvalidGraphic is turned into text. Another exception type passes through and fails the
  // calling test, so a wrong type is not mistaken for a refusal.
  try {
    DecodePicture(bytes.data(), bytes.size(), name);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "";
}

// Decodes where success is expected: an exception is left to escape, and GoogleTest reports it as
// a failure of the test that called.
TBitmap Decode(const Bytes& bytes, PictureInfo* info = nullptr, LoadOptions options = {}) {
  return DecodePicture(bytes.data(), bytes.size(), "test", info, options);
}

// The largest difference between two bytes at the same place, for comparing lossy results. It
// walks the width and height of `a`, so `b` must have the same size and pixel format. The bytes
// are promoted to int before subtracting, which is why a negative difference survives until
// std::abs.
int MaxChannelDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (size_t i = 0; i < a.RowBytes(); ++i) worst = std::max(worst, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
  return worst;
}

// Smooth colours, as a photograph has: JPEG keeps them closely.
TBitmap Gradient(int w, int h) {
  // The channels stay within 0..255 only for small pictures: red reaches 256 at x = 72 and blue
  // goes negative once x + y exceeds 100. The largest one used here, 40 x 33, ends at red 157,
  // green 188 and blue 58. A bigger gradient would wrap round and stop being smooth.
  return MakeBitmap(w, h, [](int x, int y) { return RGB(40 + 3 * x, 60 + 4 * y, 200 - 2 * (x + y)); });
}

// Neighbouring pixels differ strongly, the opposite of Gradient. The values depend on x and y
// alone, so a test can call it again with the same size and get an identical picture to compare
// with.
TBitmap Noise(int w, int h) {
  return MakeBitmap(w, h, [](int x, int y) {
    return RGB((x * 37 + y * 91) % 256, (x * 53 + y * 17 + 7) % 256, (x * x + y * 29) % 256);
  });
}

// --- writing PNG files with libpng itself, in any layout ----------------

struct PngPixel {
  // Samples in 0..255, held as int so that they can be scaled to 16 bits or multiplied by an alpha
  // before being narrowed.
  int r, g, b, a;
};

// A libpng writer that appends the file to `out`.
png_structp PngWriterInto(Bytes& out, png_infop& info) {
  // Keeps the address of `out` inside the writer, so `out` must stay where it is until the writer
  // is destroyed. The caller owns both the returned struct and `info`, and releases them together
  // with png_destroy_write_struct.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        // The io pointer is the `&out` given to png_set_write_fn. libpng calls this for pieces of
        // the file in order, so appending is enough.
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  return png;
}

// Encodes `truth` (8-bit values) in the given colour type and depth; grey
// files take r, palette files take the colour list in `palette`.
Bytes WritePngWithLibpng(int w, int h, int colourType, int depth, bool interlaced, bool trns,
                         const std::function<PngPixel(int, int)>& truth, const std::vector<PngPixel>& palette = {},
                         const std::function<int(int, int)>& index = {}) {
  Bytes out;
  png_infop info = nullptr;
  png_structp png = PngWriterInto(out, info);
  // The header goes in first because the palette, transparency and row size that follow are judged
  // against its colour type and depth.
  png_set_IHDR(png, info, w, h, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> plte;
    std::vector<png_byte> alpha;
    for (const PngPixel& p : palette) {
      plte.push_back({static_cast<png_byte>(p.r), static_cast<png_byte>(p.g), static_cast<png_byte>(p.b)});
      alpha.push_back(static_cast<png_byte>(p.a));
    }
    png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // Without `trns` the alpha values in `palette` are dropped and the file is fully opaque;
    // callers must expect 255 in that case.
    if (trns) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  }
  // Dots per metre, deliberately different per axis so that swapped axes show: 11811 * 0.0254 =
  // 299.9994 and 3780 * 0.0254 = 96.01, which the tests read back as 300 and 96.
  png_set_pHYs(png, info, 11811, 3780, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const int maxValue = (1 << depth) - 1;
  // Whole rows are kept because an interlaced file is written in several passes over the picture.
  // They start as zeros, which the packing below relies on when it ORs samples of less than a byte
  // into place.
  std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(png_get_rowbytes(png, info)));
  for (int y = 0; y < h; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < w; ++x) {
      const PngPixel p = truth(x, y);
      const int scaled16 = 257;
      auto put = [&](int v8) {
        // At 16 bits a value of 200 becomes 200 * 257 + 100 = 51500. Dividing by 257 and rounding
        // gives 200 again, while merely keeping the high byte would give 201, so a reader that
        // truncates is caught. At lower depths the value is scaled down: 85 at 2 bits is 85 * 3 /
        // 255 = 1.
        samples.push_back(depth == 16 ? v8 * scaled16 + 100 : v8 * maxValue / 255);  // +100 rounds away
      };
      if (colourType == PNG_COLOR_TYPE_PALETTE)
        samples.push_back(index(x, y));
      else if (colourType == PNG_COLOR_TYPE_GRAY)
        put(p.r);
      else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        put(p.r), put(p.a);
      else if (colourType == PNG_COLOR_TYPE_RGB)
        put(p.r), put(p.g), put(p.b);
      else
        put(p.r), put(p.g), put(p.b), put(p.a);
    }
    // A colour type that wrote the wrong number of samples per pixel would shift the rest of the
    // row, so the count is checked before packing.
    EXPECT_EQ(samples.size(), static_cast<size_t>(w * channels));
    size_t bit = 0;
    for (int s : samples) {
      if (depth == 16) {
        rows[y][bit / 8] = static_cast<png_byte>(s >> 8);
        rows[y][bit / 8 + 1] = static_cast<png_byte>(s);
      } else {
        // PNG puts the leftmost pixel in the highest bits. At 2 bits the third sample starts at
        // bit 4 and is shifted by 8 - 2 - 4 = 2; at 8 bits the shift is 0.
        rows[y][bit / 8] |= static_cast<png_byte>(s << (8 - depth - bit % 8));
      }
      bit += depth;
    }
  }
  std::vector<png_bytep> pointers;
  // The pointers refer into `rows`, which must not be resized from here until the image is
  // written.
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Blends one channel over white, rounding to nearest: c = 0 with a = 128 gives (0 + 32385 + 127) /
// 255 = 127. Alpha 255 returns c and alpha 0 returns 255. This is the tests' own arithmetic for
// expected PNG pixels, separate from codecs_detail::OverWhite.
uint8_t OverWhite(int c, int a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

// --- JPEG written with libjpeg directly (grey and CMYK sources) ----------

// Rows row(y) of w x h pixels through libjpeg: the input's colour space
// and components, then the defaults, then `settle` has its say.
Bytes CompressWithLibjpeg(int w, int h, J_COLOR_SPACE space, int components,
                          const std::function<const uint8_t*(int)>& row,
                          const std::function<void(jpeg_compress_struct&)>& settle) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard handler's answer to a fatal error is to end the process, so a setting libjpeg
  // rejects stops the whole test run instead of failing one test.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  jpeg_mem_dest(&c, &buf, &len);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  // The input colour space must be set before jpeg_set_defaults, which derives the file's colour
  // space and components from it.
  c.in_color_space = space;
  jpeg_set_defaults(&c);
  // Called after the defaults, which would otherwise overwrite its choices, and before
  // jpeg_start_compress, after which the parameters are fixed.
  settle(c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    // libjpeg's row type is not const although the compressor only reads the samples. The pointer
    // from `row` has to stay valid just for the one write call, and rows are asked for from top to
    // bottom.
    JSAMPROW line = const_cast<JSAMPROW>(row(y));
    jpeg_write_scanlines(&c, &line, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // jpeg_mem_dest may move its buffer as the file grows; `buf` and `len` are final only once
  // jpeg_finish_compress has run. The memory comes from malloc and belongs to the caller, hence
  // the copy and then free.
  Bytes out(buf, buf + len);
  std::free(buf);
  return out;
}

// `pixels` must hold w * h * components bytes without padding between rows, since row y is found
// at y * w * components.
Bytes WriteJpegWithLibjpeg(int w, int h, J_COLOR_SPACE space, int components, const std::vector<uint8_t>& pixels) {
  return CompressWithLibjpeg(
      w, h, space, components, [&](int y) { return &pixels[static_cast<size_t>(y) * w * components]; },
      [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 95, TRUE); });
}

void PutBE32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// Appends length, type, body and checksum, so an empty body takes 12 bytes. Damage made in a body
// before calling this still gets a matching checksum; to test a bad one, change the bytes
// afterwards.
void AppendPngChunk(Bytes& png, const char* type, const Bytes& body) {
  PutBE32(png, static_cast<uint32_t>(body.size()));
  // Marks the type field, past the length: the chunk's CRC covers type and body but not the
  // length.
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  PutBE32(png, static_cast<uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A PNG whose header claims w x h, with a token IDAT so libpng gets past
// the header.
Bytes PngHeaderOnly(uint32_t w, uint32_t h) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  // Completes the 13-byte IHDR body. The signature and this chunk then take 8 + 4 + 4 + 13 + 4 =
  // 33 bytes, the offset at which other helpers split a PNG.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  AppendPngChunk(png, "IHDR", ihdr);
  AppendPngChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendPngChunk(png, "IEND", {});
  return png;
}

// --- BMP files laid out by hand -------------------------------------------

void PutLE(Bytes& b, uint32_t v, int bytes) {
  // Writes the low `bytes` bytes of v, lowest first. `bytes` may be 4 at the most, as a 32-bit
  // value cannot be shifted further. A negative height passed as uint32_t comes out in two's
  // complement.
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The test tables fill this by position, as in {8, false, 0, 12}, so reordering the fields or
// adding one in the middle would silently change what those cases mean. With the depth alone it
// describes an uncompressed bottom-up file with a 40-byte header.
struct BmpLayout {
  int bpp;
  bool topDown = false;
  uint32_t compression = 0;
  uint32_t headerSize = 40;
  std::array<uint32_t, 3> masks = {};  // R, G, B with compression 3: after a 40-byte header, else inside
  uint32_t colorsUsed = 0;
  uint32_t alphaMask = 0;  // with compression 3 in a header of 56 bytes or more
};

// `raw(x, y)` is the pixel as stored: an index, a packed 16/32-bit value or
// 0xRRGGBB for 24 bits. `palette` holds 0xRRGGBB entries.
Bytes MakeBmp(int w, int h, const BmpLayout& l, const std::vector<uint32_t>& palette,
              const std::function<uint32_t(int, int)>& raw) {
  // The 12-byte header stores width and height in 16 bits, has palette entries of three bytes
  // instead of four, and holds no compression, resolution or colour count.
  const bool core = l.headerSize == 12;
  const size_t entry = core ? 3 : 4;
  const size_t masksAfter = l.headerSize == 40 && l.compression == 3 ? 12 : 0;
  // Where the pixels start. For a 5-6-5 file without a palette it is 14 + 40 + 12 = 66; with a
  // longer header the masks lie inside it and add nothing here.
  const uint32_t offBits = static_cast<uint32_t>(14 + l.headerSize + masksAfter + palette.size() * entry);
  // Rows are padded to a multiple of four bytes: five 24-bit pixels take 15 bytes and a stride of
  // (120 + 31) / 32 * 4 = 16.
  const size_t stride = (static_cast<size_t>(w) * l.bpp + 31) / 32 * 4;
  Bytes b = {'B', 'M'};
  PutLE(b, static_cast<uint32_t>(offBits + stride * h), 4);
  PutLE(b, 0, 4);
  PutLE(b, offBits, 4);
  PutLE(b, l.headerSize, 4);
  if (core) {
    PutLE(b, w, 2), PutLE(b, h, 2), PutLE(b, 1, 2), PutLE(b, l.bpp, 2);
  } else {
    // A negative height is how a BMP says that its rows run from the top down.
    PutLE(b, w, 4), PutLE(b, static_cast<uint32_t>(l.topDown ? -h : h), 4), PutLE(b, 1, 2), PutLE(b, l.bpp, 2);
    PutLE(b, l.compression, 4), PutLE(b, static_cast<uint32_t>(stride * h), 4);
    PutLE(b, 11811, 4), PutLE(b, 3780, 4), PutLE(b, l.colorsUsed, 4), PutLE(b, 0, 4);
    // The first 40 header bytes are already written, so this is the offset where the longer header
    // ends. Masks go in first and the resize fills the remainder with zeros.
    const size_t end = b.size() + (l.headerSize - 40);
    if (l.compression == 3)
      for (uint32_t m : l.masks) PutLE(b, m, 4);
    if (l.compression == 3 && l.headerSize >= 56) PutLE(b, l.alphaMask, 4);
    if (l.headerSize > 40) b.resize(end, 0);
  }
  for (uint32_t c : palette) {
    PutLE(b, c & 0xFF, 1), PutLE(b, (c >> 8) & 0xFF, 1), PutLE(b, c >> 16, 1);
    if (!core) PutLE(b, 0, 1);
  }
  // Confirms that the header, masks and palette really written add up to the offset promised in
  // the file header; otherwise the pixels would be read from the wrong place.
  EXPECT_EQ(b.size(), offBits);
  for (int row = 0; row < h; ++row) {
    // In a bottom-up file the first stored row is the picture's last one, so `raw` is asked for y
    // = h - 1 first.
    const int y = l.topDown ? row : h - 1 - row;
    Bytes line(stride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t v = raw(x, y);
      if (l.bpp < 8) {
        // The leftmost pixel takes the highest bits. At 1 bit, x = 10 lands in byte 1 with a shift
        // of 8 - 1 - 2 = 5. The value from `raw` must fit in `bpp` bits, or it would spill into
        // its neighbours.
        line[x * l.bpp / 8] |= static_cast<uint8_t>(v << (8 - l.bpp - x * l.bpp % 8));
      } else if (l.bpp == 24) {
        line[3 * x] = v & 0xFF, line[3 * x + 1] = (v >> 8) & 0xFF, line[3 * x + 2] = v >> 16;
      } else {
        for (int i = 0; i < l.bpp / 8; ++i) line[x * l.bpp / 8 + i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// n-bit channel value scaled to the nearest 8-bit one.
int Widen(int v, int bits) { return static_cast<int>(std::lround(v * 255.0 / ((1 << bits) - 1))); }

// --- GIF files written with giflib ----------------------------------------

int WriteToBytes(GifFileType* gif, const GifByteType* data, int n) {
  // UserData is the pointer handed to EGifOpen. giflib compares the returned count with the one it
  // asked for, so the full n has to be returned for the write to count as done.
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

}  // namespace

// --- the sample photographs ----------------------------------------------

TEST(LoadPicture, EverySamplePhotoLoadsWithItsSizeAndResolution) {
  const struct {
    const char* name;
    PictureFormat format;
    // One dpi column serves both axes, and 0 stands for a picture that yields no resolution.
    int w, h, dpi;
  } cases[] = {
      {"astronaut.png", PictureFormat::Png, 512, 512, 300},
      {"camera.png", PictureFormat::Png, 512, 512, 72},
      {"chelsea.png", PictureFormat::Png, 451, 300, 72},
      {"coffee.png", PictureFormat::Png, 600, 400, 96},
      {"palette_color.png", PictureFormat::Png, 10, 10, 0},
      {"hubble_deep_field.jpg", PictureFormat::Jpeg, 1000, 872, 0},  // Exif, no JFIF
  };
  for (const auto& c : cases) {
    // Adds the file's name to the failures reported inside this loop round; without it the checks
    // below would not tell which photograph went wrong.
    SCOPED_TRACE(c.name);
    PictureInfo info;
    const TBitmap b = LoadPicture(PhotoPath(c.name), &info);
    // Grey and palette files are expected in 24 bits as well, as no KeepAlpha is asked for.
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_EQ(b.Width(), c.w);
    EXPECT_EQ(b.Height(), c.h);
    EXPECT_EQ(info.Format, c.format);
    EXPECT_EQ(info.DpiX, c.dpi);
    EXPECT_EQ(info.DpiY, c.dpi);
  }
}

TEST(LoadPicture, GreyPhotoComesOutGreyInRgb) {
  const TBitmap b = LoadPhoto("camera.png");
  int distinct = 0;
  std::vector<bool> seen(256);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      // ASSERT rather than EXPECT: the test ends at the first coloured pixel instead of reporting
      // up to 512 * 512 of them.
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      if (!seen[p[0]]) seen[p[0]] = true, ++distinct;
    }
  EXPECT_GT(distinct, 200);  // a real photograph, not a flat fill
}

TEST(LoadPicture, PalettePhotoTakesItsColoursFromThePalette) {
  // Reference: libpng's own palette indices looked up in the PLTE chunk.
  const Bytes file = ReadWholeFile(PhotoPath("palette_color.png"));
  png_image image{};
  // The version must be filled in before the first call of libpng's simplified API, which refuses
  // a struct without it.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
  // Set between begin and finish: the two size macros below work from this format. It yields one
  // index byte per pixel and a colour map of three-byte entries in blue, green, red order, the
  // order of TBitmap's rows, so the bytes compare directly.
  image.format = PNG_FORMAT_BGR | PNG_FORMAT_FLAG_COLORMAP;
  std::vector<uint8_t> indices(PNG_IMAGE_SIZE(image)), colormap(PNG_IMAGE_COLORMAP_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, indices.data(), 0, colormap.data()));
  const TBitmap b = LoadPhoto("palette_color.png");
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint8_t* want = &colormap[3 * indices[y * 10 + x]];
      const uint8_t* got = b.ScanLine(y) + 3 * x;
      EXPECT_TRUE(std::equal(want, want + 3, got)) << x << "," << y;
    }
}

TEST(LoadPicture, CutShortJpegIsAnErrorNamingTheFile) {
  const std::string path = PhotoPath("truncated.jpg");
  try {
    LoadPicture(path);
    // FAIL leaves the function by returning and throws nothing, so the handler below cannot
    // swallow it.
    FAIL() << "a cut-short JPEG loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    // Running out of data is just a warning to libjpeg, which by default fills in the missing part
    // and carries on. Finding its text in the exception shows that the loader treats that warning
    // as an error.
    EXPECT_NE(std::string(e.what()).find("Premature end"), std::string::npos) << e.what();
  }
}

TEST(LoadPicture, MissingFileNamesThePathAndTheReason) {
  const std::string path = "/nonexistent/folder/pic.png";
  try {
    LoadPicture(path);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    // The expected reason is taken from strerror and not written out, because its wording belongs
    // to the C library.
    EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
  }
  // EXPECT_THROW also accepts types derived from EInOutError. /tmp exists but is a folder, so this
  // covers a path that can be found and still not be loaded.
  EXPECT_THROW(LoadPicture("/tmp"), EInOutError);
}

// --- damaged and hostile input --------------------------------------------

TEST(DecodePicture, DamagedOrUnknownBytesGiveAClearError) {
  Bytes good = EncodePNG(Gradient(5, 4));
  Bytes badCrc = good;
  // The IHDR body starts at byte 16 with the width, so byte 20 is the top byte of the height. The
  // checksum behind it is left alone and no longer matches.
  badCrc[20] ^= 0x55;  // inside IHDR
  Bytes cutPng(good.begin(), good.begin() + good.size() / 2);
  Bytes jpeg = EncodeJPEG(Gradient(16, 16));
  Bytes cutJpegHeader(jpeg.begin(), jpeg.begin() + 40);
  // Well-formed files whose pixel data stops early must not pass as whole.
  Bytes shortIdat(good.begin(), good.begin() + 8);
  // Walks the chunks: length, type, body, checksum. The 12 bytes around each body explain both the
  // loop's bound and the step of 12 + n.
  for (size_t p = 8; p + 12 <= good.size();) {
    const uint32_t n = good[p] << 24 | good[p + 1] << 16 | good[p + 2] << 8 | good[p + 3];
    const std::string type(good.begin() + p + 4, good.begin() + p + 8);
    Bytes body(good.begin() + p + 8, good.begin() + p + 8 + n);
    // Halves the compressed data but leaves the file well-formed, since AppendPngChunk writes a
    // new length and checksum. What remains wrong is the missing pixels.
    if (type == "IDAT") body.resize(n / 2);
    AppendPngChunk(shortIdat, type.c_str(), body);
    p += 12 + n;
  }
  const Bytes noisy = EncodeJPEG(Noise(64, 64));  // mostly scan data
  Bytes shortScan(noisy.begin(), noisy.begin() + noisy.size() * 2 / 3);
  // Puts an end-of-image marker after the cut, so the file looks finished and the fault has to be
  // noticed in the scan itself.
  shortScan.insert(shortScan.end(), {0xFF, 0xD9});
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "empty"},
      {"garbage", {0x13, 0x57, 0x9b, 0xdf, 0x02, 0x46, 0x8a, 0xce, 0x11, 0x22}, "known format"},
      {"png signature then garbage", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
      {"png with a bad checksum", badCrc, ""},
      {"png cut in half", cutPng, ""},
      {"jpeg marker then garbage", {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78}, ""},
      {"jpeg cut inside its header", cutJpegHeader, ""},
      {"png whose image data stops early", shortIdat, "image data"},
      {"jpeg whose scan stops early", shortScan, "Corrupt JPEG data"},
  };
  for (const auto& c : cases) {
    const std::string message = DecodeError(c.bytes, "broken.pic");
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the name given to the decoder.
    EXPECT_EQ(message.rfind("broken.pic: ", 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
  }
}

TEST(DecodePicture, OversizedHeadersAreRefusedBeforeDecoding) {
  Bytes jpeg = EncodeJPEG(Gradient(16, 8));
  auto patchJpeg = [&](int w, int h) {
    Bytes b = jpeg;
    // Looks for the baseline frame header from just after the two-byte start marker. Behind FF C0
    // come two length bytes and one for the precision, then the height and, after it, the width,
    // both high byte first: 40000 is written as 9C 40.
    for (size_t i = 2; i + 9 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == 0xC0) {
        b[i + 5] = static_cast<uint8_t>(h >> 8), b[i + 6] = static_cast<uint8_t>(h);
        b[i + 7] = static_cast<uint8_t>(w >> 8), b[i + 8] = static_cast<uint8_t>(w);
        return b;
      }
    // Records the failure and carries on with the unpatched file, as a lambda that returns Bytes
    // cannot use FAIL.
    ADD_FAILURE() << "no SOF0 marker";
    return b;
  };
  // The sizes lie above one limit at a time, 15002 rows being a single row too many. The pixel
  // data does not match the claimed sizes, so a message that names the size must come from the
  // header and not from a failed decode.
  const struct {
    const char* what;
    Bytes bytes;
    const char* size;
  } cases[] = {
      {"png 40000 columns", PngHeaderOnly(40000, 100), "40000 x 100"},
      {"png 15002 rows", PngHeaderOnly(100, 15002), "100 x 15002"},
      {"jpeg 40000 columns", patchJpeg(40000, 8), "40000 x 8"},
      {"jpeg 15002 rows", patchJpeg(16, 15002), "16 x 15002"},
  };
  for (const auto& c : cases) {
    const std::string message = DecodeError(c.bytes, "big.pic");
    EXPECT_NE(message.find(std::string("big.pic: the picture is ") + c.size + " pixels"), std::string::npos)
        << c.what << ": " << message;
    EXPECT_NE(message.find("32768 x 15001"), std::string::npos) << c.what << ": " << message;
  }
  // The limits themselves are fine.
  EXPECT_EQ(DecodeError(PngHeaderOnly(32768, 1)).find("largest"), std::string::npos);
}

// --- PNG --------------------------------------------------------------------

// `png` with the chunk `type` holding `body` put just after IHDR.
Bytes WithChunkAfterHeader(const Bytes& png, const char* type, const Bytes& body) {
  // Requires a file that starts with the 8-byte signature and a 25-byte IHDR chunk. The new chunk
  // therefore comes before the image data.
  Bytes out(png.begin(), png.begin() + 33);
  AppendPngChunk(out, type, body);
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

TEST(PNG, ChunksBeyondTheFileOrUnusedTakeNoMemory) {
  // 57 bytes whose text chunk claims a gigabyte, and the same for the other
  // chunks libpng would read whole into memory: the file simply ends early,
  // and libpng is never asked for more than its own small working blocks.
  const Bytes header = PngHeaderOnly(1, 1);
  for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "eXIf"}) {
    SCOPED_TRACE(type);
    Bytes huge(header.begin(), header.begin() + 33);
    // Claims 1,073,741,823 bytes of body, of which the file holds 16.
    PutBE32(huge, 0x3FFFFFFF);
    huge.insert(huge.end(), type, type + 4);
    huge.insert(huge.end(), {'k', 'e', 'y', 0, 'v', 'a', 'l', 'u', 'e', 0, 0, 0, 0, 0, 0, 0});
    // 33 bytes of signature and header, 4 of length, 4 of type and 16 of body.
    ASSERT_EQ(huge.size(), 57u);
    EXPECT_EQ(DecodeError(huge, "t.png"), "t.png: the file is cut short");
    // The bound is 65536 bytes, far under the claimed size, so a reader that reserved memory by
    // the length field would fail here even though its message was right.
    EXPECT_LT(codecs_detail::LargestPngAllocation(), size_t{64} << 10);
  }
  // Text, profiles and suggested palettes the file does hold are passed
  // over; the picture loads as without them.
  const TBitmap picture = Gradient(6, 5);
  const Bytes plain = EncodePNG(picture);
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  // Grows the body to 100000 bytes behind the keyword and its closing zero, so the text is really
  // present and has to be skipped, not merely missed.
  text.resize(100000, 'x');
  const Bytes profile = {'p', 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  for (const auto& [type, body] : std::vector<std::pair<const char*, Bytes>>{
           {"tEXt", text}, {"zTXt", {'k', 0, 0, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}}, {"iCCP", profile}}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(Decode(WithChunkAfterHeader(plain, type, body)).SamePixels(picture));
  }
}

TEST(PNG, EveryColourTypeAndDepthLoads) {
  const std::vector<PngPixel> palette = {{255, 0, 0, 255}, {0, 128, 255, 0},  {10, 200, 30, 128}, {250, 250, 5, 60},
                                         {1, 2, 3, 255},   {90, 80, 70, 200}, {0, 0, 0, 10},      {255, 255, 255, 255}};
  const int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, P = PNG_COLOR_TYPE_PALETTE, C = PNG_COLOR_TYPE_RGB,
            CA = PNG_COLOR_TYPE_RGBA;
  const struct {
    int colour, depth;
    bool interlaced, trns;
  } cases[] = {
      {G, 1, false, false},  {G, 2, false, false},  {G, 4, true, false},   {G, 8, false, false},
      {G, 16, false, false}, {GA, 8, false, false}, {GA, 16, true, false}, {P, 1, false, false},
      {P, 2, true, false},   {P, 4, false, true},   {P, 8, true, true},    {C, 8, true, false},
      {C, 16, false, false}, {C, 16, true, false},  {CA, 8, false, false}, {CA, 16, true, false},
  };
  const int w = 13, h = 11;  // odd sizes leave every Adam7 pass partial
  for (const auto& c : cases) {
    SCOPED_TRACE("colour type " + std::to_string(c.colour) + ", " + std::to_string(c.depth) + " bits" +
                 (c.interlaced ? ", interlaced" : "") + (c.trns ? ", tRNS" : ""));
    // `truth` holds 8-bit values, so 16-bit files are limited to 256 levels here;
    // WritePngWithLibpng widens them.
    const int levels = 1 << std::min(c.depth, 8);
    // No more colours than the depth can index: 2 at 1 bit, 4 at 2 bits, and the whole list of 8
    // from 4 bits on.
    const int colours = std::min<int>(levels, static_cast<int>(palette.size()));
    // `truth` looks colours up through this same function, so the index written to the file and
    // the colour expected of it cannot drift apart.
    auto index = [&](int x, int y) { return (x + 2 * y) % colours; };
    auto truth = [&](int x, int y) -> PngPixel {
      if (c.colour == P) {
        PngPixel p = palette[index(x, y)];
        // Matches the writer, which leaves the palette's alpha out when there is no tRNS chunk.
        if (!c.trns) p.a = 255;
        return p;
      }
      const int a = (c.colour & PNG_COLOR_MASK_ALPHA) ? (x * 29 + y * 71) % 256 : 255;
      if (!(c.colour & PNG_COLOR_MASK_COLOR)) {
        // Uses just the grey values the depth can hold exactly. With four levels they are 0, 85,
        // 170 and 255, so the writer's scaling down and the decoder's scaling up lose nothing.
        const int g = ((x + 3 * y) % levels) * 255 / (levels - 1);
        return {g, g, g, a};
      }
      return {(x * 37 + y * 91) % 256, (x * 53 + y * 17 + 7) % 256, (x * 11 + y * 29 + 3) % 256, a};
    };
    // The palette is cut to `colours` entries because a PNG may not hold more than its depth can
    // address.
    const Bytes file = WritePngWithLibpng(w, h, c.colour, c.depth, c.interlaced, c.trns, truth,
                                          {palette.begin(), palette.begin() + colours}, index);
    const bool alpha = (c.colour & PNG_COLOR_MASK_ALPHA) || c.trns;

    PictureInfo info;
    const TBitmap flat = Decode(file, &info);
    // The same file is decoded twice: `flat` has its transparency laid over white in 24 bits,
    // `kept` carries the stored colours and the alpha, in 32 bits when the file has one.
    const TBitmap kept = Decode(file, nullptr, {.KeepAlpha = true});
    ASSERT_EQ(flat.PixelFormat(), pf24bit);
    ASSERT_EQ(kept.PixelFormat(), alpha ? pf32bit : pf24bit);
    EXPECT_EQ(kept.AlphaFormat(), alpha ? afDefined : afIgnored);
    EXPECT_EQ(info.DpiX, 300);
    EXPECT_EQ(info.DpiY, 96);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const PngPixel t = truth(x, y);
        const uint8_t* f = flat.ScanLine(y) + 3 * x;
        const uint8_t* k = kept.ScanLine(y) + kept.BytesPerPixel() * x;
        // The rows hold blue, green, red, so the expected bytes are listed in that order.
        const uint8_t wantFlat[3] = {OverWhite(t.b, t.a), OverWhite(t.g, t.a), OverWhite(t.r, t.a)};
        const uint8_t wantKept[4] = {static_cast<uint8_t>(t.b), static_cast<uint8_t>(t.g), static_cast<uint8_t>(t.r),
                                     static_cast<uint8_t>(t.a)};
        // Counts pixels that differ in either decode and reports once per file. With 24-bit output
        // BytesPerPixel is 3, so the fourth expected byte is left out of the comparison.
        wrong += !std::equal(wantFlat, wantFlat + 3, f) || !std::equal(wantKept, wantKept + kept.BytesPerPixel(), k);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(PNG, RoundTripIsExactAndAlphaIsOpaque) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {13, 5}}) {
    const TBitmap original = Noise(w, h);
    const Bytes file = EncodePNG(original);
    const TBitmap back = Decode(file, nullptr, {.KeepAlpha = true});
    // The source has 24 bits, yet the file is expected to have an alpha channel; the loop below
    // then finds it opaque throughout.
    ASSERT_EQ(back.PixelFormat(), pf32bit) << "written without an alpha channel";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(PixelAt(back, x, y), PixelAt(original, x, y)) << w << "x" << h << " at " << x << "," << y;
        ASSERT_EQ(back.ScanLine(y)[4 * x + 3], 255);
      }
    EXPECT_TRUE(Decode(file).SamePixels(original));
  }
}

TEST(PNG, DefinedAlphaIsWrittenAndIgnoredAlphaIsNot) {
  TBitmap b = Noise(5, 3);
  b.SetPixelFormat(pf32bit);
  // The alpha runs from 0 to 4 * 60 + 2 = 242 and is never 255. When the second half of the test
  // finds 255, that value cannot have been copied from these bytes.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.ScanLine(y)[4 * x + 3] = static_cast<uint8_t>(x * 60 + y);
  b.SetAlphaFormat(afDefined);
  EXPECT_TRUE(Decode(EncodePNG(b), nullptr, {.KeepAlpha = true}).SamePixels(b));
  // The pixel memory still belongs to a 32-bit picture; the format alone tells EncodePNG to
  // disregard the fourth byte and write opaque pixels.
  b.SetAlphaFormat(afIgnored);
  const TBitmap opaque = Decode(EncodePNG(b), nullptr, {.KeepAlpha = true});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(PixelAt(opaque, x, y), PixelAt(b, x, y));
      EXPECT_EQ(opaque.ScanLine(y)[4 * x + 3], 255);
    }
}

TEST(PNG, BandedEncoderRoundTripsAndGivesTheSameBytesOnAnyNumberOfThreads) {
  // Photographs; a narrow picture whose 32 KiB window spans many bands; a
  // row wider than the window; a picture of one band and a bit.
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const auto& name : SamplePhotoNames()) pictures.emplace_back(name, LoadPhoto(name));
  // At four bytes a pixel and a filter byte a row of this picture takes 13 bytes, so its 700 rows
  // come to 9100 and fit whole in the 32768-byte window. A row of the 8300-pixel picture takes
  // 33201 and is wider than the window.
  pictures.emplace_back("narrow", Noise(3, 700));
  pictures.emplace_back("wide", Noise(8300, 3));
  pictures.emplace_back("one band and a row", Noise(40, 33));
  for (const auto& [name, picture] : pictures)
    for (const int level : picture.Width() * picture.Height() > 30000 ? std::vector{3} : std::vector{0, 3, 9}) {
      const Bytes file = EncodePNG(picture, level);
      EXPECT_TRUE(Decode(file).SamePixels(picture)) << name << " at level " << level;
      Bytes alone;
      // An arena of one thread makes the parallel loops inside the encoder run serially. Equal
      // bytes then show that the division into bands depends on the picture and not on how many
      // threads share the work.
      tbb::task_arena(1).execute([&] { alone = EncodePNG(picture, level); });
      EXPECT_EQ(alone, file) << name << " at level " << level;
    }
}

// A photograph in one PNG layout through libpng's writer with one filter
// choice (PNG_ALL_FILTERS lets libpng pick per row); alpha varies across it.
Bytes WritePhotoPng(const TBitmap& photo, int colourType, int filters) {
  Bytes out;
  png_infop info = nullptr;
  png_structp png = PngWriterInto(out, info);
  png_set_IHDR(png, info, photo.Width(), photo.Height(), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The filter choice has to be made before the first row is written. It is forced on the whole
  // file, so a decoder's handling of that one filter cannot hide behind libpng's own preference.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  std::vector<png_byte> row(static_cast<size_t>(photo.Width()) * channels);
  for (int y = 0; y < photo.Height(); ++y) {
    png_byte* d = row.data();
    for (int x = 0; x < photo.Width(); ++x) {
      // The photograph must have 24 bits: the rows are read three bytes a pixel as blue, green,
      // red and turned round for PNG. Grey files take the green sample alone.
      const uint8_t* s = photo.ScanLine(y) + 3 * x;
      // Each seventh column is opaque and the others wrap through 0..255, so opaque and partly
      // clear pixels stand side by side.
      const png_byte alpha = x % 7 == 0 ? 255 : static_cast<png_byte>(x * 3 + y);
      if (colourType & PNG_COLOR_MASK_COLOR)
        *d++ = s[2], *d++ = s[1], *d++ = s[0];
      else
        *d++ = s[1];
      if (colourType & PNG_COLOR_MASK_ALPHA) *d++ = alpha;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Goes past DecodePicture straight to the PNG decoder, with the row reader chosen by the caller.
// The name is the same for both readers, which keeps their messages comparable.
TBitmap DecodeWith(codecs_detail::PngRowReader reader, const Bytes& file, LoadOptions options = {}) {
  PictureInfo info;
  return codecs_detail::DecodePNG(file.data(), file.size(), "pic.png", info, options, reader);
}

std::string DecodeErrorWith(codecs_detail::PngRowReader reader, const Bytes& file) {
  try {
    DecodeWith(reader, file);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "";
}

TEST(PNG, DirectRowsGiveLibpngsPixelsForEveryFilterAtOneAndAllThreads) {
  using codecs_detail::PngRowReader;
  const int G = PNG_COLOR_TYPE_GRAY, GA = PNG_COLOR_TYPE_GRAY_ALPHA, C = PNG_COLOR_TYPE_RGB, CA = PNG_COLOR_TYPE_RGBA;
  const struct {
    const char* name;
    int filters;
  } filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
                 {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};
  // The loop variable is a std::string, not a const char*, because the trace below joins text to
  // it with +.
  for (const std::string name : {"coffee.png", "astronaut.png", "camera.png"}) {
    // A quarter of the photograph and a row (an odd count), from its middle.
    const TBitmap whole = LoadPhoto(name);
    TBitmap photo(whole.Width() / 2, whole.Height() / 2 + 1);
    // Copies the middle columns too: the source starts a quarter of the width in, three bytes a
    // pixel, which again needs a 24-bit photograph.
    for (int y = 0; y < photo.Height(); ++y)
      std::memcpy(photo.ScanLine(y), whole.ScanLine(y + whole.Height() / 4) + 3 * (whole.Width() / 4),
                  photo.RowBytes());
    for (const int colour : {G, GA, C, CA})
      for (const auto& f : filters) {
        SCOPED_TRACE(name + ", colour type " + std::to_string(colour) + ", filter " + f.name);
        const Bytes file = WritePhotoPng(photo, colour, f.filters);
        for (const bool keep : {false, true}) {
          // libpng's reader gives the reference; the direct one must match it with alpha kept and
          // with alpha laid over white.
          const TBitmap want = DecodeWith(PngRowReader::Libpng, file, {.KeepAlpha = keep});
          EXPECT_TRUE(DecodeWith(PngRowReader::Direct, file, {.KeepAlpha = keep}).SamePixels(want)) << "keep " << keep;
          TBitmap alone;
          tbb::task_arena(1).execute([&] { alone = DecodeWith(PngRowReader::Direct, file, {.KeepAlpha = keep}); });
          EXPECT_TRUE(alone.SamePixels(want)) << "keep " << keep << ", one thread";
        }
      }
  }
}

// A PNG described by its parts, so that a test can spoil one of them. The rows are taken as they
// are: their number may disagree with `height`, and their first byte may be a filter type that
// does not exist.
struct RawPng {
  int width, height;
  std::vector<Bytes> rows;  // each a filter byte and its bytes
  size_t chunk = 7;         // bytes of the zlib stream an IDAT chunk
  bool wrongChecksum = false;
  size_t cutStream = 0;  // bytes taken off the stream's end
  int zlibHeader = -1;   // the stream's first two bytes instead of its own
};

// An RGB PNG of the given rows, laid out by hand.
Bytes RgbPngOfRows(const RawPng& p) {
  Bytes raw;
  for (const Bytes& r : p.rows) raw.insert(raw.end(), r.begin(), r.end());
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packedSize);
  // compress replaces packedSize, so far the upper bound, with the true length, on which the
  // resize below depends.
  compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
  // The cut comes before the two changes below, so those act on the shortened stream. `cutStream`
  // must leave at least the two header bytes in place if the header is to be replaced as well.
  packed.resize(packedSize - p.cutStream);
  if (p.zlibHeader >= 0)
    packed[0] = static_cast<uint8_t>(p.zlibHeader >> 8), packed[1] = static_cast<uint8_t>(p.zlibHeader);
  // A zlib stream ends with its checksum, so flipping a bit in the last byte spoils that alone;
  // the rows still unpack correctly. This holds only while `cutStream` is 0.
  if (p.wrongChecksum) packed.back() ^= 0x20;
  const size_t chunk = p.chunk;
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBE32(ihdr, static_cast<uint32_t>(p.width));
  PutBE32(ihdr, static_cast<uint32_t>(p.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  AppendPngChunk(png, "IHDR", ihdr);
  // Splits the stream without regard to its structure. With chunks of 7 bytes the zlib header, the
  // rows and the checksum are likely to continue from one IDAT chunk into the next.
  for (size_t at = 0; at < packed.size(); at += chunk)
    AppendPngChunk(png, "IDAT", Bytes(packed.begin() + at, packed.begin() + std::min(packed.size(), at + chunk)));
  AppendPngChunk(png, "IEND", {});
  return png;
}

TEST(PNG, DirectRowsRefuseDamagedImageDataAsLibpngDoes) {
  using codecs_detail::PngRowReader;
  const int w = 6, h = 9;
  RawPng plain{w, h, {}};
  for (int y = 0; y < h; ++y) {
    // The filter byte runs through 0 to 4 and starts again, so nine rows use all five filters; the
    // sample bytes are arbitrary, as filtered bytes may take any value.
    Bytes r = {static_cast<uint8_t>(y % 5)};
    for (int i = 0; i < 3 * w; ++i) r.push_back(static_cast<uint8_t>(i * 41 + y * 7));
    plain.rows.push_back(r);
  }
  // Works on a copy of `plain`, so the changes of one case do not reach the next.
  auto with = [&](const std::function<void(RawPng&)>& change) {
    RawPng p = plain;
    change(p);
    return RgbPngOfRows(p);
  };
  const Bytes good = RgbPngOfRows(plain);
  // The IEND chunk cut off, and the image data cut mid-chunk.
  const Bytes noEnd(good.begin(), good.end() - 12);
  const Bytes cutMidway(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size()) - 30);
  Bytes badCrc = good;
  badCrc[good.size() - 12 - 1] ^= 0x01;                              // the last IDAT chunk's checksum
  // A chunk with 7 bytes of body takes 4 + 4 + 7 + 4 = 19, which puts the inserted chunk exactly
  // between the first two IDAT chunks.
  Bytes otherChunkBetween = {good.begin(), good.begin() + 33 + 19};  // the signature, IHDR and the first IDAT chunk
  AppendPngChunk(otherChunkBetween, "tEXt", {'a', 0, 'b'});
  otherChunkBetween.insert(otherChunkBetween.end(), good.begin() + 33 + 19, good.end());

  // The two bytes of a zlib header, read as one number, must be a multiple of 31. 0x789D is not
  // and fails that check. 0x7918, 0x881C and 0x7820 are 31 times 1000, 1124 and 992, so they get
  // past it and fail on the method, the window size and the dictionary flag in turn.
  const struct {
    const char* what;
    Bytes file;
    const char* reason;  // "" when the file is fine
  } cases[] = {
      {"good, in chunks of 7 bytes", good, ""},
      {"good, in one chunk", with([](RawPng& p) { p.chunk = 1 << 20; }), ""},
      {"more rows than the header", with([](RawPng& p) { p.rows.push_back(p.rows[0]); }), ""},
      {"no IEND chunk", noEnd, ""},
      {"a filter type beyond 4", with([](RawPng& p) { p.rows[4][0] = 5; }), "bad adaptive filter value"},
      {"a row short", with([](RawPng& p) { p.rows.pop_back(); }), "Not enough image data"},
      {"a wrong stream checksum", with([](RawPng& p) { p.wrongChecksum = true; }), "incorrect data check"},
      {"a wrong chunk checksum", badCrc, "CRC error"},
      {"cut inside the image data", cutMidway, "cut short"},
      {"the rows whole, the stream's checksum missing", with([](RawPng& p) { p.cutStream = 4; }),
       "Not enough image data"},
      {"a stream header that fails its check", with([](RawPng& p) { p.zlibHeader = 0x789D; }), "header check"},
      {"a stream of another method", with([](RawPng& p) { p.zlibHeader = 0x7918; }), "compression method"},
      {"a stream with a window beyond 32 KiB", with([](RawPng& p) { p.zlibHeader = 0x881C; }), "window size"},
      {"a stream that wants a dictionary", with([](RawPng& p) { p.zlibHeader = 0x7820; }), "dictionary"},
      {"another chunk amid the image data", otherChunkBetween, "Not enough image data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string direct = DecodeErrorWith(PngRowReader::Direct, c.file);
    // Both readers must give the same message, word for word. The check on `reason` that follows
    // guards against the two agreeing on a wrong one.
    EXPECT_EQ(direct, DecodeErrorWith(PngRowReader::Libpng, c.file));
    if (*c.reason)
      EXPECT_NE(direct.find(c.reason), std::string::npos) << direct;
    else
      EXPECT_EQ(direct, "");
  }
}

TEST(PNG, FastRowFilterChoosesAndWritesAsThePlainOne) {
  // Rows of photographs as RGBA, each filtered against the row above;
  // widths whose byte counts leave every remainder of 16, and rows with
  // alpha, where the filters' costs run close.
  for (const std::string name : {"coffee.png", "astronaut.png", "camera.png", "hubble_deep_field.jpg"}) {
    const TBitmap photo = LoadPhoto(name);
    for (const int w : {photo.Width(), 1, 3, 4, 5, 6, 7, 33}) {
      SCOPED_TRACE(name + ", " + std::to_string(w) + " pixels wide");
      const size_t n = static_cast<size_t>(w) * 4;
      // `up` begins as zeros, which is what PNG filters take as the row above the first. The
      // outputs are one byte longer than the row because the filter type stands in front.
      std::vector<uint8_t> up(n, 0), row(n), fast(n + 1), plain(n + 1), trial;
      int differ = 0;
      for (int y = 0; y < photo.Height(); ++y) {
        const uint8_t* s = photo.ScanLine(y);
        for (int x = 0; x < w; ++x)
          row[4 * x] = s[3 * x + 2], row[4 * x + 1] = s[3 * x + 1], row[4 * x + 2] = s[3 * x],
                  row[4 * x + 3] = static_cast<uint8_t>(y % 3 == 0 ? 255 : x * 7 + y);
        codecs_detail::FilterPngRow(row.data(), up.data(), n, fast.data());
        codecs_detail::FilterPngRowPlain(row.data(), up.data(), n, plain.data(), trial);
        differ += fast != plain;
        // The row just filtered becomes the one above for the next round. What `row` receives is
        // old data, but the loop overwrites all n bytes before it is used.
        std::swap(up, row);
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

TEST(PNG, EncoderRefusesBadArguments) {
  EXPECT_THROW(EncodePNG(TBitmap()), EInvalidGraphic);
  // Levels run from 0 to 9, so 10 and -1 are the nearest values outside.
  EXPECT_THROW(EncodePNG(Noise(2, 2), 10), ERangeError);
  EXPECT_THROW(EncodePNG(Noise(2, 2), -1), ERangeError);
}

// --- JPEG -------------------------------------------------------------------

TEST(JPEG, RoundTripStaysClose) {
  // The sizes include pictures smaller than an 8 x 8 block and ones that end just past a block's
  // edge, where the encoder has to invent the rest of a block.
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {17, 9}, {40, 33}}) {
    const TBitmap original = Gradient(w, h);
    const TBitmap back = Decode(EncodeJPEG(original));
    ASSERT_EQ(back.Width(), w);
    ASSERT_EQ(back.Height(), h);
    // JPEG is lossy, so a difference of up to 6 per channel is allowed. This works because
    // Gradient changes slowly; Noise would stray much further.
    EXPECT_LE(MaxChannelDifference(original, back), 6) << w << "x" << h;
  }
}

TEST(JPEG, ResolutionReadsBack) {
  const TBitmap b = Gradient(9, 9);
  for (int dpi : {300, 72, 0}) {
    PictureInfo info;
    Decode(EncodeJPEG(b, 95, dpi), &info);
    EXPECT_EQ(info.Format, PictureFormat::Jpeg);
    EXPECT_EQ(info.DpiX, dpi);
    EXPECT_EQ(info.DpiY, dpi);
  }
  // Dots per centimetre come back as dots per inch: 118 -> 299.72, 28 -> 71.12.
  Bytes perCm = EncodeJPEG(b, 95, 300);
  // The offsets patched below hold only when the JFIF segment comes first in the file, so that is
  // made sure of.
  ASSERT_EQ(std::string(perCm.begin() + 6, perCm.begin() + 10), "JFIF");
  // Byte 13 is the density's unit, where 2 means dots per centimetre; the horizontal and vertical
  // densities follow in two bytes each, high byte first.
  perCm[13] = 2;
  perCm[14] = 0, perCm[15] = 118;
  perCm[16] = 0, perCm[17] = 28;
  PictureInfo info;
  Decode(perCm, &info);
  EXPECT_EQ(info.DpiX, 300);
  EXPECT_EQ(info.DpiY, 71);
}

TEST(JPEG, WritesBaselineAtTheGivenQuality) {
  const TBitmap b = Noise(32, 32);
  const Bytes q95 = EncodeJPEG(b);
  const Bytes q50 = EncodeJPEG(b, 50);
  EXPECT_LT(q50.size(), q95.size());
  // Searches the whole file for FF followed by m. Within the scan this gives no false match for a
  // frame marker, as an FF among the compressed data is followed by a zero byte.
  auto hasMarker = [](const Bytes& j, uint8_t m) {
    for (size_t i = 0; i + 1 < j.size(); ++i)
      if (j[i] == 0xFF && j[i + 1] == m) return true;
    return false;
  };
  EXPECT_TRUE(hasMarker(q95, 0xC0));   // baseline frame
  EXPECT_FALSE(hasMarker(q95, 0xC2));  // not progressive
  EXPECT_THROW(EncodeJPEG(b, 0), ERangeError);
  EXPECT_THROW(EncodeJPEG(b, 101), ERangeError);
  EXPECT_THROW(EncodeJPEG(TBitmap()), EInvalidGraphic);
}

TEST(JPEG, GreyAndCmykBecomeRgb) {
  const int w = 16, h = 8;
  std::vector<uint8_t> grey(w * h);
  // The 128 pixels cover the even greys from 0 to 254, so nearly the whole range is tested.
  for (int i = 0; i < w * h; ++i) grey[i] = static_cast<uint8_t>(i * 2);
  const TBitmap g = Decode(WriteJpegWithLibjpeg(w, h, JCS_GRAYSCALE, 1, grey));
  ASSERT_EQ(g.PixelFormat(), pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = g.ScanLine(y) + 3 * x;
      EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
      EXPECT_NEAR(p[0], grey[y * w + x], 3);
    }
  // Adobe-style CMYK stores ink inverted: (255, 128, 0, 255) is orange.
  std::vector<uint8_t> cmyk;
  for (int i = 0; i < w * h; ++i) cmyk.insert(cmyk.end(), {255, 128, 0, 255});
  const TBitmap c = Decode(WriteJpegWithLibjpeg(w, h, JCS_CMYK, 4, cmyk));
  // With the ink inverted, 255 means none: the black channel of 255 darkens nothing and the other
  // three are red, green and blue as they stand, here 255, 128 and 0. The small tolerance is for
  // JPEG's losses.
  const TColor p = PixelAt(c, 5, 5);
  EXPECT_NEAR(GetRValue(p), 255, 3);
  EXPECT_NEAR(GetGValue(p), 128, 3);
  EXPECT_NEAR(GetBValue(p), 0, 3);
}

// Filled by position in the tests, as in {2, 2, 0, 1}, so the order of the fields matters. Luma at
// 2 x 2 with the colour at 1 x 1 is 4:2:0. When restartRows is above 0 libjpeg works the interval
// out from it and restartBlocks has no effect.
struct JpegMaking {
  int lumaH = 2, lumaV = 2;  // the luma's sampling factors, the colour's 1 x 1
  int restartBlocks = 0;     // a marker every so many blocks,
  int restartRows = 0;       // or every so many rows of blocks
  bool grey = false;
};

// A photograph through libjpeg with the sampling and markers asked for.
Bytes JpegOfPhoto(const TBitmap& photo, const JpegMaking& m) {
  return CompressWithLibjpeg(
      photo.Width(), photo.Height(), JCS_EXT_BGR, 3, [&](int y) { return photo.ScanLine(y); },
      [&](jpeg_compress_struct& c) {
        // Has to come before the sampling factors are set, because jpeg_set_colorspace resets them
        // for the components it defines.
        if (m.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
        jpeg_set_quality(&c, 90, TRUE);
        // Only the first component is changed; the defaults already leave the two colour
        // components at 1 x 1, and a grey file has none.
        c.comp_info[0].h_samp_factor = m.lumaH;
        c.comp_info[0].v_samp_factor = m.lumaV;
        c.restart_interval = static_cast<unsigned>(m.restartBlocks);
        c.restart_in_rows = m.restartRows;
      });
}

// Goes straight to the JPEG decoder with a given number of bands. The tests take 1 as the
// single-pass reference and hold the other values, 0 among them, against it.
TBitmap DecodeJpegIn(int bands, const Bytes& file) {
  PictureInfo info;
  return codecs_detail::DecodeJPEG(file.data(), file.size(), "pic.jpg", info, bands);
}

std::string DecodeJpegErrorIn(int bands, const Bytes& file) {
  try {
    DecodeJpegIn(bands, file);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "";
}

// A photograph cut to w x h from its top left.
TBitmap PhotoPart(const std::string& name, int w, int h) {
  const TBitmap whole = LoadPhoto(name);
  TBitmap part(w, h);
  // The part must not be larger than the photograph in either direction, as the rows are copied
  // without a check. Both pictures have 24 bits, so the left edges line up.
  for (int y = 0; y < h; ++y) std::memcpy(part.ScanLine(y), whole.ScanLine(y), part.RowBytes());
  return part;
}

TEST(JPEG, BandedEncoderWritesTheBytesOfOnePassWithRestartsAndThePixelsOfOneWithout) {
  using codecs_detail::EncodeJpegRows;
  // Heights about the 128-row bands; an odd width leaves the last block
  // column partial.
  std::vector<std::pair<std::string, TBitmap>> pictures;
  for (const auto& name : {"coffee.png", "camera.png"}) pictures.emplace_back(name, LoadPhoto(name));
  for (const int h : {128, 129, 255, 257})
    pictures.emplace_back(std::to_string(h) + " rows", PhotoPart("coffee.png", 37, h));
  TBitmap withAlpha = PhotoPart("astronaut.png", 64, 300);
  // Done after the cutting, which copies 24-bit rows.
  withAlpha.SetPixelFormat(pf32bit);
  pictures.emplace_back("pf32bit", withAlpha);
  for (const auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    const int h = picture.Height();
    const Bytes file = EncodeJPEG(picture, 95, 300);
    // The last argument asks for restart markers. The picture encoded in a single call from row 0
    // to h must give exactly the bytes that EncodeJPEG puts together from its bands.
    EXPECT_EQ(file, EncodeJpegRows(picture, 0, h, 95, 300, true));
    Bytes alone;
    tbb::task_arena(1).execute([&] { alone = EncodeJPEG(picture, 95, 300); });
    EXPECT_EQ(alone, file);
    // Leaving the restart markers out changes the bytes but not the coefficients, so here the
    // decoded pixels are compared and not the files.
    EXPECT_TRUE(Decode(file).SamePixels(Decode(EncodeJpegRows(picture, 0, h, 95, 300, false))));
    PictureInfo info;
    Decode(file, &info);
    EXPECT_EQ(info.DpiX, 300);
  }
}

TEST(JPEG, BandedReaderGivesThePixelsOfOnePass) {
  const TBitmap photo = LoadPhoto("coffee.png");  // 600 x 400
  const TBitmap odd = PhotoPart("astronaut.png", 301, 203);
  // coffee.png is 38 blocks of 16 x 16 wide, or 75 of 8 x 8.
  const struct {
    const char* what;
    // A reference, so the table copies no picture; `photo` and `odd` outlive it.
    const TBitmap& picture;
    JpegMaking making;
    // Whether DecodeJpegBands is expected to split the file, which needs rows of blocks that start
    // at a marker. A marker every 57 blocks meets a row of 38 every 114 blocks, or three rows. The
    // odd picture is 19 blocks wide and 13 rows high at 4:2:0, so a marker every 5 blocks meets a
    // row start only every 95 blocks, or five rows.
    bool banded;
  } cases[] = {
      {"4:2:0, a marker every row of blocks", photo, {2, 2, 0, 1}, true},
      {"4:2:0, every two rows, odd size", odd, {2, 2, 0, 2}, true},
      {"4:2:0, two markers a row", photo, {2, 2, 19, 0}, true},
      {"4:2:0, a row and a half: rows start together every third", photo, {2, 2, 57, 0}, true},
      {"4:2:0, every 5 blocks: rows and markers start together too rarely", odd, {2, 2, 5, 0}, false},
      {"4:2:2, every row", photo, {2, 1, 0, 1}, true},
      {"4:4:0, every row", odd, {1, 2, 0, 1}, true},
      {"4:4:4, every 75 blocks", photo, {1, 1, 75, 0}, true},
      {"grey, every row", odd, {1, 1, 0, 1, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = JpegOfPhoto(c.picture, c.making);
    const auto layout = codecs_detail::ScanJpegLayout(file.data(), file.size());
    ASSERT_TRUE(layout.has_value());
    const TBitmap want = DecodeJpegIn(1, file);
    for (const int bands : {2, 3, 7}) {
      // The caller provides the bitmap at its final size, and the bands are written into it. When
      // the function returns false the content is not looked at.
      TBitmap banded(want.Width(), want.Height());
      ASSERT_EQ(codecs_detail::DecodeJpegBands(file.data(), *layout, bands, banded), c.banded) << bands << " bands";
      if (c.banded) {
        EXPECT_TRUE(banded.SamePixels(want)) << bands << " bands";
      }
    }
    EXPECT_TRUE(DecodeJpegIn(0, file).SamePixels(want));
    // The band count is left at 0 here as before, so the two calls differ only in the number of
    // threads.
    TBitmap alone;
    tbb::task_arena(1).execute([&] { alone = DecodeJpegIn(0, file); });
    EXPECT_TRUE(alone.SamePixels(want)) << "one thread";
  }
  // Without markers, one pass.
  const Bytes plain = JpegOfPhoto(photo, {});
  EXPECT_FALSE(codecs_detail::ScanJpegLayout(plain.data(), plain.size()).has_value());
}

TEST(JPEG, BandedReaderRefusesDamagedFilesAsOnePassDoes) {
  // One marker after each row of blocks: 400 rows of pixels make 25 rows of blocks.
  const Bytes good = JpegOfPhoto(LoadPhoto("coffee.png"), {2, 2, 0, 1});
  std::vector<size_t> markers;
  // Collects the restart markers, FF D0 to FF D7. Compressed data cannot imitate them, since an FF
  // within it is followed by a zero byte.
  for (size_t i = 0; i + 1 < good.size(); ++i)
    if (good[i] == 0xFF && good[i + 1] >= 0xD0 && good[i + 1] <= 0xD7) markers.push_back(i);
  // The damage below reaches as far as markers[9], so a file with too few markers must stop the
  // test here.
  ASSERT_GT(markers.size(), 10u);
  Bytes misnumbered = good;
  // Restart markers count from D0 to D7 and begin again, so markers[6] should be D6.
  misnumbered[markers[6] + 1] = 0xD3;
  Bytes garbled = good;
  // Starts two bytes in, behind the marker itself, so the marker stays intact and only the
  // compressed data after it is replaced.
  for (size_t i = markers[8] + 2; i < markers[8] + 40; ++i) garbled[i] = static_cast<uint8_t>(i * 77);
  Bytes shortStretch = good;
  // Keeps the marker with 10 bytes of data behind it and the last 4 bytes before the next marker,
  // and removes what lies between.
  shortStretch.erase(shortStretch.begin() + static_cast<std::ptrdiff_t>(markers[8]) + 12,
                     shortStretch.begin() + static_cast<std::ptrdiff_t>(markers[9]) - 4);
  Bytes markerLost = good;
  markerLost.erase(markerLost.begin() + static_cast<std::ptrdiff_t>(markers[4]),
                   markerLost.begin() + static_cast<std::ptrdiff_t>(markers[4]) + 2);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"cut in half", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
      {"cut before the end marker", Bytes(good.begin(), good.end() - 2)},
      {"a marker numbered out of turn", misnumbered},
      {"a stretch of garbage", garbled},
      {"a stretch cut short", shortStretch},
      {"a marker missing", markerLost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The single pass decides what is right, including whether the damage is an error at all. If
    // it is accepted, the message is empty and the pixels are compared below instead.
    const std::string alone = DecodeJpegErrorIn(1, c.file);
    for (const int bands : {3, 0}) EXPECT_EQ(DecodeJpegErrorIn(bands, c.file), alone);
    if (alone.empty()) {
      EXPECT_TRUE(DecodeJpegIn(0, c.file).SamePixels(DecodeJpegIn(1, c.file)));
    }
  }
  EXPECT_EQ(DecodeJpegErrorIn(0, good), "");
}

// --- BMP --------------------------------------------------------------------

TEST(BMP, UsualDepthsAndLayoutsLoad) {
  const std::vector<uint32_t> two = {0x102030, 0xF0E0D0};
  std::vector<uint32_t> sixteen, big;
  for (uint32_t i = 0; i < 16; ++i) sixteen.push_back(i * 0x0F1121);
  // The last entry is 19 * 0x0A0B0C + 5 = 0xBED1E9, so no channel overflows into the next.
  for (uint32_t i = 0; i < 20; ++i) big.push_back(i * 0x0A0B0C + 5);
  auto index = [](int mod) { return [mod](int x, int y) { return static_cast<uint32_t>((x * 3 + y * 5) % mod); }; };
  // The expression repeats the one in `index` and has to stay equal to it, because one writes the
  // index and the other says which colour to expect. The palette is captured by value, so the
  // returned function does not depend on the caller's copy.
  auto fromPalette = [](const std::vector<uint32_t>& p, int mod) {
    return [p, mod](int x, int y) { return static_cast<TColor>(p[(x * 3 + y * 5) % mod]); };
  };
  auto rgb = [](int x, int y) {
    return static_cast<uint32_t>(((x * 37) % 256) << 16 | ((y * 53 + x) % 256) << 8 | (x * y * 7) % 256);
  };
  // This and the next three keep each channel within its number of bits, so the values can be
  // shifted together without touching one another.
  auto r5 = [](int x, int y) { return (x * 7 + y) % 32; };
  auto g5 = [](int x, int y) { return (x + y * 3) % 32; };
  auto g6 = [](int x, int y) { return (x * 5 + y * 3) % 64; };
  auto b5 = [](int x, int y) { return (x * y + 11) % 32; };
  const struct {
    const char* what;
    BmpLayout layout;
    std::vector<uint32_t> palette;
    std::function<uint32_t(int, int)> raw;
    std::function<TColor(int, int)> want;  // 0xRRGGBB
  } cases[] = {
      {"1 bit", {1}, two, index(2), fromPalette(two, 2)},
      {"4 bits top-down", {4, true}, sixteen, index(16), fromPalette(sixteen, 16)},
      {"8 bits, 20 colours", {8, false, 0, 40, {}, 20}, big, index(20), fromPalette(big, 20)},
      {"8 bits, core header", {8, false, 0, 12}, big, index(20), fromPalette(big, 20)},
      {"16 bits 5-5-5",
       {16},
       {},
       [&](int x, int y) { return static_cast<uint32_t>(r5(x, y) << 10 | g5(x, y) << 5 | b5(x, y)); },
       [&](int x, int y) {
         // Widen rounds to the nearest value: a 5-bit 3 is 3 * 255 / 31 = 24.68 and must load as
         // 25, where copying the high bits into the low ones would give 24.
         return static_cast<TColor>(Widen(r5(x, y), 5) << 16 | Widen(g5(x, y), 5) << 8 | Widen(b5(x, y), 5));
       }},
      {"16 bits 5-6-5 masks",
       {16, true, 3, 40, {0xF800, 0x07E0, 0x001F}},
       {},
       [&](int x, int y) { return static_cast<uint32_t>(r5(x, y) << 11 | g6(x, y) << 5 | b5(x, y)); },
       [&](int x, int y) {
         return static_cast<TColor>(Widen(r5(x, y), 5) << 16 | Widen(g6(x, y), 6) << 8 | Widen(b5(x, y), 5));
       }},
      {"24 bits", {24}, {}, rgb, rgb},
      {"24 bits top-down", {24, true}, {}, rgb, rgb},
      {"32 bits", {32}, {}, [&](int x, int y) { return rgb(x, y) | 0x7F000000u; }, rgb},
      {"32 bits RGBA masks in a v5 header",
       {32, false, 3, 124, {0xFF, 0xFF00, 0xFF0000}},
       {},
       [&](int x, int y) {
         // The masks of this case put red in the lowest byte, so red and blue change places in the
         // stored value. The layout's alphaMask stays 0, so the FF in the top byte is not declared
         // as alpha.
         const uint32_t c = rgb(x, y);
         return (c >> 16) | (c & 0xFF00) | (c & 0xFF) << 16 | 0xFF000000u;
       },
       rgb},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // At 24 bits these widths take 3, 15 and 39 bytes a row, each of which needs a byte of
    // padding; a decoder that forgot it would slant the picture.
    for (int w : {1, 5, 13}) {
      const int h = 3;
      PictureInfo info;
      const TBitmap b = Decode(MakeBmp(w, h, c.layout, c.palette, c.raw), &info);
      EXPECT_EQ(info.Format, PictureFormat::Bmp);
      // The 12-byte header has no field for a resolution.
      if (c.layout.headerSize != 12) {
        EXPECT_EQ(info.DpiX, 300);
        EXPECT_EQ(info.DpiY, 96);
      }
      ASSERT_EQ(b.Width(), w);
      ASSERT_EQ(b.Height(), h);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const TColor want = c.want(x, y);
          // `want` is 0xRRGGBB, while a TColor is built by RGB, so the channels are taken apart
          // first.
          wrong += PixelAt(b, x, y) != RGB(want >> 16, (want >> 8) & 0xFF, want & 0xFF);
        }
      EXPECT_EQ(wrong, 0) << "width " << w;
    }
  }
}

TEST(BMP, UnsupportedOrDamagedFilesAreRefusedClearly) {
  auto rgb = [](int x, int y) { return static_cast<uint32_t>(x * 1000 + y); };
  const Bytes good = MakeBmp(4, 4, {24}, {}, rgb);
  // Compression 1 with rows from the top down. The pixel bytes are no real run-length code; the
  // message expected is about the header.
  Bytes rleTopDown = MakeBmp(4, 4, {8, true, 1}, {0, 0xFFFFFF}, [](int, int) { return 0u; });
  Bytes rle4At8Bits = MakeBmp(4, 4, {8, false, 2}, {0, 0xFFFFFF}, [](int, int) { return 0u; });
  Bytes twoBit = good;
  // Offsets in these patches count from the file's start, with the 14-byte file header first: the
  // width is at 18, the height at 22 and the bits per pixel at 28, low byte first.
  twoBit[28] = 2;
  Bytes wide = good;
  wide[18] = 0x40, wide[19] = 0x9C, wide[20] = 0, wide[21] = 0;  // 40000 columns
  Bytes noRows = good;
  // The height is 4 and its other bytes are already zero, so clearing the lowest makes it 0.
  noRows[22] = 0;
  Bytes tall = good;
  // 0x3A9A is 15002, one row above the limit.
  tall[22] = 0x9A, tall[23] = 0x3A;  // 15002 rows
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"RLE top-down", rleTopDown, "top-down RLE"},
      {"RLE4 with 8 bits", rle4At8Bits, "RLE4 BMP with 8 bits"},
      {"2 bits", twoBit, "2 bits per pixel"},
      {"40000 columns", wide, "40000 x 4 pixels; the largest supported is 32768 x 15001"},
      {"15002 rows", tall, "4 x 15002 pixels; the largest"},
      {"no rows", noRows, "4 x 0"},
      {"pixels cut short", Bytes(good.begin(), good.end() - 20), "cut short"},
      {"header cut short", Bytes(good.begin(), good.begin() + 30), "BMP"},
      {"just the signature", {'B', 'M'}, "cut short"},
  };
  for (const auto& c : cases) {
    const std::string message = DecodeError(c.bytes, "x.bmp");
    EXPECT_EQ(message.rfind("x.bmp: ", 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
  }
}

// A bottom-up BMP whose pixels are the run-length code `code` (RLE8 with 8
// bits, RLE4 with 4); palette entries are 0xRRGGBB.
Bytes MakeRleBmp(int w, int h, int bpp, const std::vector<uint32_t>& palette, const Bytes& code) {
  // MakeBmp lays out the headers and the palette; its pixels are thrown away by the resize and
  // replaced by the code.
  Bytes b = MakeBmp(w, h, {bpp}, palette, [](int, int) { return 0u; });
  // Two bytes are enough for the offset, which is 54 plus four for each palette entry: 70 with
  // four colours.
  const uint32_t offBits = b[10] | b[11] << 8;
  b.resize(offBits);
  // Byte 30 is the compression field, 1 for RLE8 and 2 for RLE4. The sizes in the headers remain
  // those of the uncompressed picture.
  b[30] = bpp == 8 ? 1 : 2;
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

TEST(BMP, RunLengthCodedFilesLoad) {
  // Colours a..d are palette entries 0..3; '.' marks a pixel the code skips
  // (it takes entry 0). Rows are listed top first; the code runs bottom up.
  const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  // In the first case 3, 1 draws three b and 2, 2 two c, filling the bottom row; 0, 0 ends it, and
  // 5, 3 draws five d above. In the delta case one b is drawn at the bottom left, 0, 2, 2, 1 moves
  // two right and one up to column 3, and one d follows there.
  const struct {
    const char* what;
    int bpp, w, h;
    Bytes code;
    std::vector<std::string> rows;
  } cases[] = {
      {"RLE8 runs and end of rows",
       8,
       5,
       2,
       {3, 1, 2, 2, 0, 0, 5, 3, 0, 1},
       {"dddd"
        "d",
        "bbbcc"}},
      {"RLE8 literal of odd length is padded", 8, 4, 1, {0, 3, 1, 2, 3, 0, 1, 1, 0, 1}, {"bcdb"}},
      {"RLE8 delta skips right and up", 8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 3, 0, 1}, {"aaaa", "aaad", "baaa"}},
      {"RLE8 run past the right edge is cut", 8, 3, 2, {9, 2, 0, 0, 1, 3, 0, 1}, {"daa", "ccc"}},
      {"RLE8 end of picture leaves the rest", 8, 2, 2, {2, 1, 0, 1}, {"aa", "bb"}},
      {"RLE4 runs alternate two indices", 4, 5, 1, {5, 0x12, 0, 1}, {"bcbcb"}},
      {"RLE4 literal packs two a byte", 4, 5, 1, {0, 5, 0x32, 0x10, 0x20, 0, 0, 0, 1}, {"dcbac"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureInfo info;
    const TBitmap b = Decode(MakeRleBmp(c.w, c.h, c.bpp, palette, c.code), &info);
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    EXPECT_EQ(info.DpiX, 300);
    for (int y = 0; y < c.h; ++y) {
      std::string row;
      for (int x = 0; x < c.w; ++x) {
        const TColor p = PixelAt(b, x, y);
        const uint32_t rgb = GetRValue(p) << 16 | GetGValue(p) << 8 | GetBValue(p);
        // Turns the colour back into its letter. A colour outside the palette is found at the end,
        // index 4, and becomes 'e', which no expected row contains.
        row += static_cast<char>('a' + (std::find(palette.begin(), palette.end(), rgb) - palette.begin()));
      }
      EXPECT_EQ(row, c.rows[y]) << "row " << y;
    }
  }
}

TEST(BMP, RunLengthCodeCutShortIsRefused) {
  const std::vector<uint32_t> palette = {0x000000, 0xFFFFFF};
  const Bytes cases[] = {
      {},            // no code at all
      {2, 1, 0, 0},  // the second row never comes
      {0, 4, 1, 1},  // a literal longer than the data
      {0, 2},        // a delta without its offsets
      {2},           // half a code
  };
  for (const Bytes& code : cases) {
    // The code is the last thing in the file, so a decoder that needs one more byte has run out of
    // input and has to say so.
    const std::string message = DecodeError(MakeRleBmp(2, 2, 8, palette, code), "x.bmp");
    EXPECT_EQ(message.rfind("x.bmp: ", 0), 0u) << message;
    EXPECT_NE(message.find("cut short"), std::string::npos) << message;
  }
  // A delta above the last row ends the picture.
  EXPECT_EQ(DecodeError(MakeRleBmp(2, 2, 8, palette, {0, 2, 0, 9})), "");
}

TEST(BMP, ChannelMasksAreReadWhereTheHeaderSizePutsThem) {
  // A 20-byte header with compression 3: the masks follow it at byte 34.
  auto shortHeader = [](uint32_t pixel, std::array<uint32_t, 3> masks, size_t cut) {
    Bytes b = {'B', 'M'};
    // The file header takes 14 bytes, the short header 20 and the masks 12, hence the pixel offset
    // of 46 and the size of 50 with one padded pixel.
    PutLE(b, 50, 4), PutLE(b, 0, 4), PutLE(b, 46, 4), PutLE(b, 20, 4);
    PutLE(b, 1, 4), PutLE(b, 1, 4), PutLE(b, 1, 2), PutLE(b, 16, 2), PutLE(b, 3, 4);
    for (uint32_t m : masks) PutLE(b, m, 4);
    PutLE(b, pixel, 4);
    // A cut at 42 leaves the first two masks, at 34 and 38, and removes the third along with the
    // pixel.
    b.resize(cut);
    // Asks the vector to drop its spare capacity, so that bytes past the cut lie outside the
    // allocation, where a memory checker can notice a read.
    b.shrink_to_fit();
    return b;
  };
  const TBitmap red = Decode(shortHeader(0xF800, {0xF800, 0x07E0, 0x001F}, 50));
  ASSERT_EQ(red.Width(), 1);
  EXPECT_EQ(PixelAt(red, 0, 0), clRed);
  // All zero past the 20-byte header: masks of nothing, so one black pixel.
  const TBitmap zeros = Decode(shortHeader(0, {0, 0, 0}, 50));
  EXPECT_EQ(PixelAt(zeros, 0, 0), clBlack);
  EXPECT_NE(DecodeError(shortHeader(0xF800, {0xF800, 0x07E0, 0x001F}, 42)).find("cut short"), std::string::npos);
}

TEST(BMP, AlphaIsLaidOverWhite) {
  // 2 x 2: opaque, clear, half and a quarter; 32 bits in a v4 header, 16 bits
  // (4 a channel) in a v3 one. A file whose alpha is 0 throughout keeps its
  // colours as stored.
  const uint32_t colours[4] = {0x2040C0, 0xFF0000, 0x0000FF, 0x808080};
  // Paired with `colours` by position, through the index y * 2 + x that `at` computes.
  const int alpha8[4] = {255, 0, 128, 64};
  auto at = [](int x, int y) { return y * 2 + x; };
  const struct {
    const char* what;
    BmpLayout layout;
    std::function<uint32_t(int, int)> raw;
    std::function<TColor(int, int)> want;
  } cases[] = {
      {"32 bits",
       {32, false, 3, 108, {0xFF0000, 0xFF00, 0xFF}, 0, 0xFF000000u},
       [&](int x, int y) { return colours[at(x, y)] | static_cast<uint32_t>(alpha8[at(x, y)]) << 24; },
       [&](int x, int y) {
         const uint32_t c = colours[at(x, y)];
         const int a = alpha8[at(x, y)];
         using codecs_detail::OverWhite;
         // The expected colour uses the codec's own OverWhite, so this case tests that the alpha
         // is found and applied, not how the blend is rounded; the PNG cases check that with
         // separate arithmetic.
         return RGB(OverWhite(c >> 16, a), OverWhite((c >> 8) & 0xFF, a), OverWhite(c & 0xFF, a));
       }},
      {"16 bits",
       {16, false, 3, 56, {0x0F00, 0x00F0, 0x000F}, 0, 0xF000},
       [&](int x, int y) { return (y == 0 ? 0xF000u : 0x0000u) | 0x0F00u; },  // red, opaque above, clear below
       [&](int, int y) { return y == 0 ? clRed : clWhite; }},
      {"32 bits, alpha 0 throughout",
       {32, false, 3, 108, {0xFF0000, 0xFF00, 0xFF}, 0, 0xFF000000u},
       [&](int x, int y) { return colours[at(x, y)]; },
       [&](int x, int y) {
         // An alpha of 0 taken literally would make the whole picture white. The stored colours
         // are expected instead.
         const uint32_t c = colours[at(x, y)];
         return RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap b = Decode(MakeBmp(2, 2, c.layout, {}, c.raw));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelAt(b, x, y), c.want(x, y)) << x << "," << y;
  }
}

TEST(BMP, OsTwoCodesAreRefusedByTheirOwnNames) {
  // The same compression number means different things by header size: 3 is Huffman coding in the
  // 64-byte header but channel masks in others used here, and 4 is RLE24 there but an embedded
  // JPEG in a 40-byte header.
  const struct {
    const char* what;
    BmpLayout layout;
    std::vector<uint32_t> palette;
    const char* reason;
  } cases[] = {
      {"Huffman", {1, false, 3, 64}, {0, 0xFFFFFF}, "Huffman-coded BMP files (an OS/2 format) are not supported"},
      {"RLE24", {24, false, 4, 64}, {}, "RLE24-coded BMP files (an OS/2 format) are not supported"},
      {"JPEG inside", {32, false, 4, 40}, {}, "holding JPEG or PNG data"},
  };
  for (const auto& c : cases) {
    const std::string message = DecodeError(MakeBmp(4, 2, c.layout, c.palette, [](int, int) { return 0u; }));
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
  }
}

TEST(BMP, RoundTripIsExact) {
  for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {13, 5}}) {
    const TBitmap original = Noise(w, h);
    const Bytes file = EncodeBMP(original, 300);
    // The headers take 14 + 40 = 54 bytes and each row is padded to a multiple of four: 7 pixels
    // are 21 bytes, stored as 24, so the 7 x 3 file has 54 + 72 = 126.
    EXPECT_EQ(file.size(), 54 + static_cast<size_t>((w * 3 + 3) / 4 * 4) * h);
    PictureInfo info;
    EXPECT_TRUE(Decode(file, &info).SamePixels(original)) << w << "x" << h;
    EXPECT_EQ(info.DpiX, 300);
    EXPECT_EQ(info.DpiY, 300);
  }
  TBitmap four = Noise(3, 2);
  four.SetPixelFormat(pf32bit);
  // The 32-bit picture must come back equal to a fresh 24-bit one, which Noise can supply because
  // it repeats itself exactly.
  EXPECT_TRUE(Decode(EncodeBMP(four)).SamePixels(Noise(3, 2)));
  PictureInfo none;
  Decode(EncodeBMP(Noise(2, 2)), &none);
  // Without a resolution argument the file yields 0.
  EXPECT_EQ(none.DpiX, 0);
}

// --- GIF --------------------------------------------------------------------

// A 9 x 7 screen holding a 5 x 4 first frame at (3, 2) whose colour 2 is
// transparent, then a second frame that must not show.
Bytes MakeGif(bool interlaced, int screenW = 9, int screenH = 7) {
  Bytes out;
  int error = 0;
  // `&out` becomes the UserData that WriteToBytes appends to.
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  const GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // The version is part of the file's first bytes, which go out with the screen descriptor, so it
  // must be chosen before that.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenW, screenH, 8, 0, map);
  const GifByteType control[4] = {1, 0, 0, 2};
  // A graphics control block applies to the image that follows it, so this has to stand directly
  // before the first frame and does not affect the second.
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  EGifPutImageDesc(gif, 3, 2, 5, 4, interlaced, nullptr);
  std::vector<int> order = {0, 1, 2, 3};
  if (interlaced) order = {0, 2, 1, 3};  // passes: rows 0; 4n+4 (none); 2; 1, 3
  for (int row : order) {
    GifPixelType line[5];
    // The colour depends on the row's place in the picture, not on the order of writing, so both
    // variants must decode to the same pixels. giflib leaves the reordering for interlaced files
    // to the caller.
    for (int x = 0; x < 5; ++x) line[x] = static_cast<GifPixelType>((x + row) % 4);
    EGifPutLine(gif, line, 5);
  }
  EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
  GifPixelType black[4] = {3, 3, 3, 3};
  // Writes both rows of the 2 x 2 frame in one call. The frame lies at the top left, where the
  // test expects white, so a decoder that went on to draw it would be found out.
  EGifPutLine(gif, black, 4);
  // Writes the end of the file and frees `gif`, so `out` is complete only after this.
  EGifCloseFile(gif, &error);
  // The colour map is still ours to free, because giflib makes its own copy when the screen
  // descriptor is written.
  GifFreeMapObject(map);
  return out;
}

TEST(GIF, FirstFrameOnItsScreenWithTransparencyWhite) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    PictureInfo info;
    const TBitmap b = Decode(MakeGif(interlaced), &info);
    EXPECT_EQ(info.Format, PictureFormat::Gif);
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    ASSERT_EQ(b.Width(), 9);
    ASSERT_EQ(b.Height(), 7);
    // Index 2 is the transparent colour, so blue is replaced by white in the expected list.
    const TColor colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), clWhite, RGB(10, 20, 30)};
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const bool inFrame = x >= 3 && x < 8 && y >= 2 && y < 6;
        // Positions are counted from the frame's corner at (3, 2): pixel (5, 2) has index (2 + 0)
        // % 4 = 2 and so comes out white. Outside the frame the screen is white as well.
        const TColor want = inFrame ? colours[(x - 3 + y - 2) % 4] : clWhite;
        EXPECT_EQ(PixelAt(b, x, y), want) << x << "," << y;
      }
  }
}

TEST(GIF, DamagedOrOversizedFilesAreRefused) {
  const Bytes good = MakeGif(false);
  // The frame itself stays 5 x 4; the declared screen alone is too large, so the limit must be
  // applied to the screen.
  const std::string wide = DecodeError(MakeGif(false, 40000, 7), "a.gif");
  EXPECT_NE(wide.find("a.gif: the picture is 40000 x 7 pixels; the largest"), std::string::npos) << wide;
  const std::string cut = DecodeError(Bytes(good.begin(), good.begin() + good.size() / 2), "a.gif");
  EXPECT_EQ(cut.rfind("a.gif: ", 0), 0u) << cut;
  EXPECT_NE(DecodeError(Bytes(good.begin(), good.begin() + 8), "a.gif"), "");
}

// --- files ------------------------------------------------------------------

TEST(ReadingFiles, ANameThatIsNoRegularFileIsRefusedWithoutWaiting) {
  TempDir dir;
  NamedPipe pipe(dir / "pipe.jpg");
  ASSERT_EQ(mkdir((dir / "folder.png").c_str(), 0700), 0);
  // The different ways into a file, which must refuse these names alike. An exception other than
  // ENotAFile escapes the loop and fails the test.
  const std::function<void(const std::string&)> readers[] = {
      [](const std::string& p) { LoadPicture(p); },
      [](const std::string& p) { ReadWholeFile(p, 1 << 20); },
      [](const std::string& p) { ReadFileStart(p, 64); },
      [](const std::string& p) { ReadJpegResolution(p); },
  };
  const struct {
    std::string path;
    ENotAFile::TKind kind;
    const char* says;
  } names[] = {
      {pipe.Path(), ENotAFile::TKind::NamedPipe, "a named pipe, not a file"},
      {dir / "folder.png", ENotAFile::TKind::Folder, "a folder, not a file"},
      {"/dev/null", ENotAFile::TKind::Device, "a device or a socket, not a file"},
  };
  for (const auto& name : names)
    for (size_t r = 0; r < std::size(readers); ++r) {
      try {
        readers[r](name.path);
        // ADD_FAILURE rather than FAIL, so the remaining names and readers are still tried.
        ADD_FAILURE() << name.path << " was read by reader " << r;
      } catch (const ENotAFile& e) {
        EXPECT_EQ(e.Kind, name.kind) << name.path << ", reader " << r;
        EXPECT_EQ(e.Path, name.path);
        EXPECT_EQ(std::string(e.what()), name.path + ": " + name.says + "; it was not opened");
      }
    }
  // Opening a named pipe for reading normally blocks until someone opens it for writing, so the
  // kind of file has to be found out before it is opened.
  EXPECT_FALSE(pipe.SomethingWaited()) << "a reader waited in the pipe's open";
  // A regular file still reads, its start as much as the whole.
  WriteFileAtomically(dir / "file.bin", {1, 2, 3, 4});
  // Asks once for less than the file holds and once for more; a short file gives what it has and
  // is no error.
  EXPECT_EQ(ReadFileStart(dir / "file.bin", 2), (Bytes{1, 2}));
  EXPECT_EQ(ReadFileStart(dir / "file.bin", 9), (Bytes{1, 2, 3, 4}));
}

TEST(WriteFileAtomically, ALoopOfLinksIsRefusedAndStaysAsItWas) {
  TempDir dir;
  // The targets are relative, so they resolve within the temporary folder: a leads to b and b back
  // to a, while self leads to itself.
  ASSERT_EQ(symlink("b.png", (dir / "a.png").c_str()), 0);
  ASSERT_EQ(symlink("a.png", (dir / "b.png").c_str()), 0);
  ASSERT_EQ(symlink("self.png", (dir / "self.png").c_str()), 0);
  for (const char* name : {"a.png", "self.png"}) {
    try {
      WriteFileAtomically(dir / name, {1, 2, 3});
      ADD_FAILURE() << name << " was written";
    } catch (const ENotAFile& e) {
      EXPECT_EQ(e.Kind, ENotAFile::TKind::LinkLoop) << name;
      EXPECT_EQ(std::string(e.what()),
                dir / name + ": a loop of symbolic links that leads to no file; nothing was written");
    }
  }
  for (const char* link : {"a.png", "b.png", "self.png"}) {
    struct stat st {};
    // lstat looks at the link itself; stat would follow the loop and fail.
    ASSERT_EQ(lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is still a link";
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.png", "b.png", "self.png"})) << "no temporary file is left";
}

TEST(WriteFileAtomically, WritesAndReplaces) {
  TempDir dir;
  const std::string path = dir / "out.bin";
  WriteFileAtomically(path, {1, 2, 3});
  EXPECT_EQ(ReadWholeFile(path), (Bytes{1, 2, 3}));
  WriteFileAtomically(path, {9});
  EXPECT_EQ(ReadWholeFile(path), Bytes{9});
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bin"});
  // An ordinary file, not a private temporary one.
  const mode_t mask = umask(0);
  // umask has no form that merely reads. The call above got the mask by setting it to 0, and this
  // puts it back at once.
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // With a mask of 022 this expects 0644. The & 0777 removes the bits that give the file's type.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(WriteFileAtomically, SavingOverALinkWritesWhereItPoints) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0700), 0);
  WriteFileAtomically(dir / "real/picture.bin", {1, 2, 3});
  // A relative link to the file, a link to that link, and one whose file is
  // not there yet.
  ASSERT_EQ(symlink("real/picture.bin", (dir / "link.bin").c_str()), 0);
  ASSERT_EQ(symlink("link.bin", (dir / "link2.bin").c_str()), 0);
  ASSERT_EQ(symlink((dir / "real/new.bin").c_str(), (dir / "dangling.bin").c_str()), 0);
  // Leads through two links to real/picture.bin, so the writer has to follow the chain to its end
  // and replace the file there, not a link on the way.
  WriteFileAtomically(dir / "link2.bin", {7, 8});
  WriteFileAtomically(dir / "dangling.bin", {5});
  EXPECT_EQ(ReadWholeFile(dir / "real/picture.bin"), (Bytes{7, 8}));
  EXPECT_EQ(ReadWholeFile(dir / "real/new.bin"), Bytes{5});
  for (const char* link : {"link.bin", "link2.bin", "dangling.bin"}) {
    struct stat st {};
    ASSERT_EQ(lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is still a link";
  }
  // The unchanged listing also shows that no temporary file stayed behind next to the links.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"dangling.bin", "link.bin", "link2.bin", "real"}));
}

TEST(WriteFileAtomically, MissingFolderThrowsNamingThePath) {
  TempDir dir;
  const std::string path = dir / "no/such/out.png";
  try {
    SavePNG(Noise(3, 3), path);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  // Neither the missing folders nor a temporary file may have been created on the way to the
  // error.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(WriteFileAtomically, FailedRenameLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir / "taken";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);  // a folder cannot be replaced by a file
  EXPECT_THROW(WriteFileAtomically(path, {1, 2, 3}), EInOutError);
  // The data can be written and only the last step, the rename, fails, so the temporary file must
  // be removed on that path too.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
}

TEST(WriteFileAtomically, FailedWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir / "keep.png";
  WriteFileAtomically(path, {7, 7, 7});
  // A file-size limit makes the write itself fail half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  // Going over the limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write returns an error that the code under test can handle.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A flag, not an assertion inside the try: the limit is then put back before a failure is
  // reported, and the reads below run under normal conditions.
  bool threw = false;
  try {
    WriteFileAtomically(path, Bytes(5000, 1));
  } catch (const EInOutError&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadWholeFile(path), (Bytes{7, 7, 7}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.png"});
}

TEST(SavePicture, SavedFilesLoadBack) {
  TempDir dir;
  const TBitmap b = Gradient(11, 7);
  SavePNG(b, dir / "a.png");
  SaveJPEG(b, dir / "a.jpg", 95, 150);
  // PNG must return the exact pixels, while the JPEG below is held to the same tolerance of 6 as
  // the round trip in memory.
  EXPECT_TRUE(LoadPicture(dir / "a.png").SamePixels(b));
  PictureInfo info;
  EXPECT_LE(MaxChannelDifference(LoadPicture(dir / "a.jpg", &info), b), 6);
  EXPECT_EQ(info.DpiX, 150);
}
