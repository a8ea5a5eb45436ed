// BMP read by hand: 1, 4 and 8 bits with a palette, 16 and 32 bits with
// default or explicit channel masks, 24 bits; bottom-up or top-down.
// RLE8 and RLE4 decoded; embedded JPEG/PNG are refused. Written as 24-bit
// bottom-up.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
namespace {

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

enum : uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
  BI_JPEG = 4,
  BI_PNG = 5,
  BI_ALPHABITFIELDS = 6
};

// One channel of a 16- or 32-bit pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  uint8_t Get(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

// Run-length coded indices (RLE8 with 8 bits, RLE4 with 4) from `data`,
// bottom-up, through `palette` into `bitmap`; pixels the code skips take
// palette entry 0. A code that runs out before the end-of-picture mark
// while rows are still missing is a damaged file; runs past the right edge
// are cut.
bool DecodeRle(const uint8_t* data, size_t size, int bpp, const std::vector<uint8_t>& palette, TBitmap& bitmap) {
  const int width = bitmap.Width(), height = bitmap.Height();
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, palette.data(), 3);
  }
  int x = 0, y = 0;  // y counts rows from the bottom
  size_t at = 0;
  auto put = [&](unsigned index) {
    if (x >= width) return;  // cut at the right edge
    std::memcpy(bitmap.ScanLine(height - 1 - y) + 3 * x, &palette[3 * index], 3);
    ++x;
  };
  while (y < height) {
    if (at + 2 > size) return false;
    const unsigned count = data[at], value = data[at + 1];
    at += 2;
    if (count > 0) {  // a run of one index (RLE8) or of two alternating ones (RLE4)
      for (unsigned i = 0; i < count; ++i) put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
      continue;
    }
    switch (value) {
      case 0: x = 0, ++y; break;  // end of row
      case 1: return true;        // end of picture
      case 2:                     // move right and up
        if (at + 2 > size) return false;
        x = std::min(x + data[at], width), y += data[at + 1];
        at += 2;
        break;
      default: {  // `value` literal indices, padded to a 16-bit boundary
        const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
        if (at + bytes > size) return false;
        for (unsigned i = 0; i < value; ++i)
          put(bpp == 8 ? data[at + i] : (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0F));
        at += (bytes + 1) / 2 * 2;
      }
    }
  }
  return true;
}

}  // namespace

TBitmap DecodeBMP(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info) {
  auto fail = [&](const std::string& why) { return EPictureFile(name, EPictureFile::TKind::Unreadable, why); };
  if (size < 26) throw fail("the BMP file is cut short");
  const uint32_t offBits = U32(data + 10);
  const uint32_t headerSize = U32(data + 14);
  if (headerSize < 12 || 14 + static_cast<uint64_t>(headerSize) > size) throw fail("the BMP header is damaged");

  int64_t width, height;
  uint32_t bpp, compression = BI_RGB, colorsUsed = 0;
  int32_t ppmX = 0, ppmY = 0;
  uint32_t alphaMask = 0;  // from a version 3+ header
  size_t paletteEntry = 4;
  if (headerSize == 12) {  // the old core header
    width = U16(data + 18);
    height = static_cast<int16_t>(U16(data + 20));
    bpp = U16(data + 24);
    paletteEntry = 3;
  } else {
    // Later headers extend the 40-byte one; fields beyond a short one are 0.
    uint8_t h[124] = {};
    std::memcpy(h, data + 14, std::min<size_t>(headerSize, sizeof h));
    width = I32(h + 4);
    height = I32(h + 8);
    bpp = U16(h + 14);
    compression = U32(h + 16);
    ppmX = I32(h + 24);
    ppmY = I32(h + 28);
    colorsUsed = U32(h + 32);
    if (headerSize >= 56) alphaMask = U32(h + 52);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  CheckPictureSize(width, height, name);

  const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
  if (rle && bpp != (compression == BI_RLE8 ? 8u : 4u))
    throw fail("RLE" + std::to_string(compression == BI_RLE8 ? 8 : 4) + " BMP with " + std::to_string(bpp) +
               " bits per pixel is damaged");
  if (rle && topDown) throw fail("a top-down RLE BMP is damaged");
  // OS/2 gave the numbers of the channel masks and of JPEG to its own codes.
  if (compression == BI_BITFIELDS && bpp == 1) throw fail("Huffman-coded BMP files (an OS/2 format) are not supported");
  if (compression == BI_JPEG && bpp == 24) throw fail("RLE24-coded BMP files (an OS/2 format) are not supported");
  if (compression == BI_JPEG || compression == BI_PNG)
    throw fail("BMP files holding JPEG or PNG data are not supported");
  const bool masked = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
  if (compression != BI_RGB && !masked && !rle) throw fail("unknown BMP compression " + std::to_string(compression));
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    throw fail("BMP with " + std::to_string(bpp) + " bits per pixel is not supported");
  if (masked && bpp != 16 && bpp != 32) throw fail("BMP channel masks need 16 or 32 bits per pixel");

  // Channel masks: inside a version 2+ header, else just after the header
  // (red, green, blue, and alpha with ALPHABITFIELDS).
  uint32_t masks[3] = {0, 0, 0};
  size_t afterHeader = 14 + headerSize;
  if (masked) {
    if (headerSize < 52) {
      const size_t at = afterHeader;
      afterHeader += compression == BI_ALPHABITFIELDS ? 16 : 12;
      if (afterHeader > size) throw fail("the BMP file is cut short");
      for (int i = 0; i < 3; ++i) masks[i] = U32(data + at + 4 * i);
      if (compression == BI_ALPHABITFIELDS) alphaMask = U32(data + at + 12);
    } else {
      for (int i = 0; i < 3; ++i) masks[i] = U32(data + 14 + 40 + 4 * i);
    }
  } else if (bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bpp == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }

  // The palette runs from the end of the header to the pixels; files that
  // claim more entries than fit get those that fit.
  std::vector<uint8_t> palette;  // B,G,R triples, 256 entries
  if (bpp <= 8) {
    const size_t claimed = colorsUsed == 0 || colorsUsed > (1u << bpp) ? (1u << bpp) : colorsUsed;
    const size_t end = offBits > afterHeader ? std::min<size_t>(offBits, size) : size;
    const size_t fit = end > afterHeader ? (end - afterHeader) / paletteEntry : 0;
    const size_t count = std::min(claimed, fit);
    if (count == 0) throw fail("the BMP palette is missing");
    palette.assign(256 * 3, 0);  // indices past the palette are black
    for (size_t i = 0; i < count; ++i) std::memcpy(&palette[3 * i], data + afterHeader + i * paletteEntry, 3);
  }

  const uint64_t stride = (static_cast<uint64_t>(width) * bpp + 31) / 32 * 4;
  const uint64_t lastRow = (static_cast<uint64_t>(width) * bpp + 7) / 8;
  if (offBits >= size || (!rle && (size - offBits) < stride * (height - 1) + lastRow))
    throw fail("the BMP file is cut short");

  info.DpiX = DpiFromPerMetre(ppmX);
  info.DpiY = DpiFromPerMetre(ppmY);

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  TBitmap bitmap(w, h);
  if (rle) {
    if (!DecodeRle(data + offBits, size - offBits, static_cast<int>(bpp), palette, bitmap))
      throw fail("the RLE-coded BMP data is cut short");
    return bitmap;
  }
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  // Alpha only where the masks name it; it is laid over white at the end,
  // unless it is 0 throughout (what writers that leave it unset store).
  const Channel alpha(masked ? alphaMask : 0);
  std::vector<uint8_t> alphas(alpha.max != 0 ? static_cast<size_t>(w) * h : 0);
  EachRowBand(h, w, [&](int y) {
    const uint8_t* src = data + offBits + stride * (topDown ? y : h - 1 - y);
    uint8_t* dst = bitmap.ScanLine(y);
    switch (bpp) {
      case 24: std::memcpy(dst, src, static_cast<size_t>(w) * 3); break;
      case 16:
      case 32:
        for (int x = 0; x < w; ++x, dst += 3) {
          const uint32_t p = bpp == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
          dst[0] = blue.Get(p), dst[1] = green.Get(p), dst[2] = red.Get(p);
          if (!alphas.empty()) alphas[static_cast<size_t>(y) * w + x] = alpha.Get(p);
        }
        break;
      default: {  // 1, 4, 8: indices packed from the high bits
        const int perByte = 8 / bpp;
        const unsigned indexMask = (1u << bpp) - 1;
        for (int x = 0; x < w; ++x, dst += 3) {
          const int shift = 8 - bpp * (x % perByte + 1);
          const unsigned index = (src[x / perByte] >> shift) & indexMask;
          std::memcpy(dst, &palette[3 * index], 3);
        }
      }
    }
  });
  if (std::any_of(alphas.begin(), alphas.end(), [](uint8_t a) { return a != 0; }))
    EachRowBand(h, w, [&](int y) {
      uint8_t* dst = bitmap.ScanLine(y);
      const uint8_t* a = alphas.data() + static_cast<size_t>(y) * w;
      for (int x = 0; x < w; ++x, dst += 3)
        for (int c = 0; c < 3; ++c) dst[c] = OverWhite(dst[c], a[x]);
    });
  return bitmap;
}

}  // namespace codecs_detail

static void PutU16(std::vector<uint8_t>& out, uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); }
static void PutU32(std::vector<uint8_t>& out, uint32_t v) { PutU16(out, v & 0xFFFF), PutU16(out, v >> 16); }

std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap, int dpi) {
  if (bitmap.Empty()) throw EInvalidGraphic("EncodeBMP: the picture is empty");
  if (dpi < 0) throw ERangeError("EncodeBMP: resolution " + std::to_string(dpi) + " dpi is out of range");
  const int w = bitmap.Width(), h = bitmap.Height();
  const uint64_t stride = (static_cast<uint64_t>(w) * 3 + 3) / 4 * 4;
  const uint64_t total = 54 + stride * h;
  if (total > std::numeric_limits<uint32_t>::max())
    throw EInvalidGraphic("EncodeBMP: the picture is too large for BMP");
  const uint32_t ppm = dpi > 0 ? static_cast<uint32_t>(Round(dpi / 0.0254L)) : 0;

  std::vector<uint8_t> out;
  try {
    codecs_detail::ReserveInLargePages(out, total);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("EncodeBMP: out of memory");
  }
  out.push_back('B'), out.push_back('M');
  PutU32(out, static_cast<uint32_t>(total));
  PutU32(out, 0);
  PutU32(out, 54);
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(w));
  PutU32(out, static_cast<uint32_t>(h));  // positive: bottom-up
  PutU16(out, 1);
  PutU16(out, 24);
  PutU32(out, 0);  // BI_RGB
  PutU32(out, static_cast<uint32_t>(stride * h));
  PutU32(out, ppm);
  PutU32(out, ppm);
  PutU32(out, 0);
  PutU32(out, 0);
  out.resize(total, 0);  // row padding stays zero
  const int bpp = bitmap.BytesPerPixel();
  codecs_detail::EachRowBand(h, w, [&](int y) {
    const uint8_t* src = bitmap.ScanLine(y);
    uint8_t* dst = out.data() + 54 + stride * (h - 1 - y);
    if (bpp == 3) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 3);
    } else {
      for (int x = 0; x < w; ++x, src += 4, dst += 3) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
    }
  });
  return out;
}
