// PNG through libpng: every colour type and depth is expanded to 8-bit BGR
// (or BGRA when the caller keeps alpha); alpha is laid over white otherwise.
#include <png.h>

#include <cstring>

#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
namespace {

struct PngState {
  std::jmp_buf jump;
  char message[256];
  // Reading: the encoded bytes and how far we are.
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // Writing: where the bytes go; growth happens outside libpng's frames.
  std::vector<uint8_t>* out = nullptr;
  bool outOfMemory = false;
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep dest, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->size - state->pos) png_error(png, "the file is cut short");
  std::memcpy(dest, state->data + state->pos, length);
  state->pos += length;
}

void PngWrite(png_structp png, png_bytep source, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  std::vector<uint8_t>& out = *state->out;
  // No C++ exception may cross libpng, so an allocation failure is turned
  // into a libpng error.
  try {
    out.insert(out.end(), source, source + length);
  } catch (...) {
    state->outOfMemory = true;
  }
  if (state->outOfMemory) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

struct ReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteGuard() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Straight alpha over white, rounded.
inline uint8_t OverWhite(int c, int a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }

void BgraRowOverWhite(const uint8_t* bgra, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
    const int a = bgra[3];
    if (a == 255) {  // the usual case; the formula gives the same
      bgr[0] = bgra[0], bgr[1] = bgra[1], bgr[2] = bgra[2];
      continue;
    }
    bgr[0] = OverWhite(bgra[0], a);
    bgr[1] = OverWhite(bgra[1], a);
    bgr[2] = OverWhite(bgra[2], a);
  }
}

}  // namespace

TBitmap DecodePNG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info,
                  LoadOptions options) {
  PngState state;
  state.data = data;
  state.size = size;
  std::strcpy(state.message, "out of memory");
  ReadGuard guard;
  guard.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (guard.png) guard.info = png_create_info_struct(guard.png);
  if (!guard.png || !guard.info) throw EOutOfMemory(name + ": out of memory");
  png_structp png = guard.png;
  png_infop pinfo = guard.info;
  auto fail = [&] { return EInvalidGraphic(name + ": " + state.message); };

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  bool hasAlpha = false;
  if (!RunGuarded(state.jump, [&] {
        png_set_read_fn(png, &state, PngRead);
        png_read_info(png, pinfo);
        png_get_IHDR(png, pinfo, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
        hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, pinfo, PNG_INFO_tRNS) != 0;
      }))
    throw fail();
  CheckPictureSize(width, height, name);

  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, pinfo, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
    info.DpiX = DpiFromPerMetre(resX);
    info.DpiY = DpiFromPerMetre(resY);
  }

  const bool keepAlpha = options.KeepAlpha && hasAlpha;
  TBitmap bitmap(static_cast<int>(width), static_cast<int>(height), keepAlpha ? pf32bit : pf24bit);
  if (keepAlpha) bitmap.SetAlphaFormat(afDefined);
  // With alpha but without keeping it, rows come as BGRA and are laid over
  // white; an interlaced file needs all of them at once.
  const bool composite = hasAlpha && !keepAlpha;
  const bool interlaced = interlace != PNG_INTERLACE_NONE;
  TBitmap whole;
  std::vector<uint8_t> row;
  if (composite) {
    if (interlaced) whole = TBitmap(bitmap.Width(), bitmap.Height(), pf32bit);
    else row.resize(static_cast<size_t>(width) * 4);
  }
  std::vector<png_bytep> rows;
  if (interlaced) {
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
      rows[y] = composite ? whole.ScanLine(static_cast<int>(y)) : bitmap.ScanLine(static_cast<int>(y));
  }

  if (!RunGuarded(state.jump, [&] {
        if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, pinfo, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (depth == 16) png_set_scale_16(png);
        if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (interlaced) png_set_interlace_handling(png);
        png_read_update_info(png, pinfo);
        if (png_get_rowbytes(png, pinfo) != static_cast<size_t>(width) * (hasAlpha ? 4 : 3))
          png_error(png, "unexpected pixel layout");
        if (interlaced) {
          png_read_image(png, rows.data());
        } else {
          for (png_uint_32 y = 0; y < height; ++y) {
            uint8_t* line = bitmap.ScanLine(static_cast<int>(y));
            png_read_row(png, composite ? row.data() : line, nullptr);
            if (composite) BgraRowOverWhite(row.data(), line, static_cast<int>(width));
          }
        }
      }))
    throw fail();
  if (composite && interlaced)
    for (int y = 0; y < bitmap.Height(); ++y) BgraRowOverWhite(whole.ScanLine(y), bitmap.ScanLine(y), bitmap.Width());
  return bitmap;
}

}  // namespace codecs_detail

std::vector<uint8_t> EncodePNG(const TBitmap& bitmap, int compressionLevel) {
  using namespace codecs_detail;
  if (bitmap.Empty()) throw EInvalidGraphic("EncodePNG: the picture is empty");
  if (compressionLevel < 0 || compressionLevel > 9)
    throw ERangeError("EncodePNG: compression level " + std::to_string(compressionLevel) + " is outside 0..9");

  std::vector<uint8_t> out;
  PngState state;
  state.out = &out;
  std::strcpy(state.message, "out of memory");
  WriteGuard guard;
  guard.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  if (guard.png) guard.info = png_create_info_struct(guard.png);
  if (!guard.png || !guard.info) throw EOutOfMemory("EncodePNG: out of memory");
  png_structp png = guard.png;
  png_infop pinfo = guard.info;

  // Rows go out as BGRA; alpha is 255 unless the bitmap defines its own.
  const bool ownAlpha = bitmap.PixelFormat() == pf32bit && bitmap.AlphaFormat() == afDefined;
  std::vector<uint8_t> row(ownAlpha ? 0 : static_cast<size_t>(bitmap.Width()) * 4);
  try {
    out.reserve(bitmap.RowBytes() * bitmap.Height() / 2 + 1024);
  } catch (const std::bad_alloc&) {
  }
  const int width = bitmap.Width();
  const int bpp = bitmap.BytesPerPixel();
  if (!RunGuarded(state.jump, [&] {
        png_set_write_fn(png, &state, PngWrite, PngFlush);
        png_set_IHDR(png, pinfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(bitmap.Height()), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, compressionLevel);
        png_write_info(png, pinfo);
        png_set_bgr(png);
        for (int y = 0; y < bitmap.Height(); ++y) {
          const uint8_t* src = bitmap.ScanLine(y);
          if (ownAlpha) {
            png_write_row(png, src);
            continue;
          }
          uint8_t* d = row.data();
          for (int x = 0; x < width; ++x, src += bpp, d += 4) {
            d[0] = src[0];
            d[1] = src[1];
            d[2] = src[2];
            d[3] = 255;
          }
          png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
      }))
    throw EInvalidGraphic(std::string("EncodePNG: ") + state.message);
  return out;
}
