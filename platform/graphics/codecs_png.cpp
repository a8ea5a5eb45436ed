// PNG read through libpng: every colour type and depth is expanded to 8-bit
// BGR (or BGRA when the caller keeps alpha); alpha is laid over white
// otherwise. Written as RGBA by the banded encoder at the end of the file.
#include <png.h>
#include <tbb/parallel_for.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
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
};

[[noreturn]] void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng's memory goes through here so the tests can see how large a block
// a file's claimed chunk lengths made it ask for.
thread_local size_t largestAllocation = 0;

png_voidp PngMalloc(png_structp, png_alloc_size_t size) {
  largestAllocation = std::max<size_t>(largestAllocation, size);
  return std::malloc(size);
}

void PngFree(png_structp, png_voidp block) { std::free(block); }

void PngRead(png_structp png, png_bytep dest, png_size_t length) {
  auto* state = static_cast<PngState*>(png_get_io_ptr(png));
  if (length > state->size - state->pos) png_error(png, "the file is cut short");
  std::memcpy(dest, state->data + state->pos, length);
  state->pos += length;
}

struct ReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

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

size_t LargestPngAllocation() { return largestAllocation; }

TBitmap DecodePNG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info, LoadOptions options,
                  PngRowReader reader) {
  PngState state;
  state.data = data;
  state.size = size;
  std::strcpy(state.message, "out of memory");
  ReadGuard guard;
  largestAllocation = 0;
  guard.png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning, nullptr, PngMalloc, PngFree);
  if (guard.png) guard.info = png_create_info_struct(guard.png);
  if (!guard.png || !guard.info) throw EOutOfMemory(name + ": out of memory");
  png_structp png = guard.png;
  png_infop pinfo = guard.info;
  auto fail = [&] { return EPictureFile(name, EPictureFile::TKind::Unreadable, state.message); };

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  bool hasAlpha = false;
  if (!RunGuarded(state.jump, [&] {
        png_set_read_fn(png, &state, PngRead);
        // No chunk can hold more than the file, and the text, profiles and
        // palettes suggested are never used: skipped, they take no memory.
        png_set_chunk_malloc_max(png, std::max<size_t>(size, 1));
        static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, 6);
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
  // libpng stops reading the header just inside the first IDAT chunk; from
  // there the usual layouts take the direct path.
  const bool direct = reader == PngRowReader::Direct && depth == 8 && interlace == PNG_INTERLACE_NONE &&
                      colour != PNG_COLOR_TYPE_PALETTE && !png_get_valid(png, pinfo, PNG_INFO_tRNS) && state.pos >= 8 &&
                      std::memcmp(data + state.pos - 4, "IDAT", 4) == 0;
  if (direct) {
    const int channels = png_get_channels(png, pinfo);
    try {
      ReadPngRows(data, size, state.pos - 8, channels, keepAlpha, bitmap, name);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(name + ": out of memory");
    }
    return bitmap;
  }
  // With alpha but without keeping it, rows come as BGRA and are laid over
  // white; an interlaced file needs all of them at once.
  const bool composite = hasAlpha && !keepAlpha;
  const bool interlaced = interlace != PNG_INTERLACE_NONE;
  TBitmap whole;
  std::vector<uint8_t> row;
  if (composite) {
    if (interlaced)
      whole = TBitmap(bitmap.Width(), bitmap.Height(), pf32bit);
    else
      row.resize(static_cast<size_t>(width) * 4);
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

namespace codecs_detail {
namespace {

// The encoder lays out the file itself: IHDR, the picture as one zlib
// stream in IDAT chunks, IEND. Rows are filtered and deflated in fixed
// bands, each band's deflate primed with the 32 KiB of filtered bytes before
// it and ended on a byte boundary, so the bands run on all cores and the
// file is the same byte for byte whatever the number of threads.
constexpr int BandRows = 32;
constexpr size_t Window = 32768;

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  PutBig32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  PutBig32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(size + 4))));
}

// Row y as RGBA: alpha 255 unless the bitmap defines its own.
void RgbaRow(const TBitmap& bitmap, int y, bool ownAlpha, uint8_t* d) {
  const uint8_t* s = bitmap.ScanLine(y);
  const int bpp = bitmap.BytesPerPixel();
  for (int x = 0; x < bitmap.Width(); ++x, s += bpp, d += 4) {
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = ownAlpha ? s[3] : 255;
  }
}

// One filter over a row: out[i] = row[i] - predict(a, b, c) with a the byte
// one pixel left, b the one above and c above-left (zeros beyond the
// picture); returns the bytes' cost, read as signed, summed in magnitude.
template <class Predict>
uint64_t FilterWith(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out, Predict predict) {
  uint64_t cost = 0;
  auto one = [&](size_t i, int a, int c) {
    const uint8_t v = static_cast<uint8_t>(row[i] - predict(a, int{up[i]}, c));
    out[i] = v;
    cost += v < 128 ? v : 256 - v;
  };
  for (size_t i = 0; i < std::min<size_t>(4, n); ++i) one(i, 0, 0);
  for (size_t i = 4; i < n; ++i) one(i, row[i - 4], up[i - 4]);
  return cost;
}

}  // namespace

void FilterPngRowPlain(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out, std::vector<uint8_t>& trial) {
  trial.resize(5 * n);
  const uint64_t cost[5] = {
      FilterWith(row, up, n, trial.data(), [](int, int, int) { return 0; }),
      FilterWith(row, up, n, trial.data() + n, [](int a, int, int) { return a; }),
      FilterWith(row, up, n, trial.data() + 2 * n, [](int, int b, int) { return b; }),
      FilterWith(row, up, n, trial.data() + 3 * n, [](int a, int b, int) { return (a + b) / 2; }),
      FilterWith(row, up, n, trial.data() + 4 * n, PaethPredictor),
  };
  const int best = static_cast<int>(std::min_element(cost, cost + 5) - cost);
  out[0] = static_cast<uint8_t>(best);
  std::copy_n(trial.data() + best * n, n, out + 1);
}

#if defined(__SSE2__)
namespace {

// The magnitudes of 16 filtered bytes read as signed, summed into two lanes.
inline __m128i Cost(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}

inline __m128i Pick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Paeth's prediction for 16 bytes in byte lanes: with pa = |b - c| and
// pb = |a - c|, pc = |a + b - 2c| is pa + pb when b - c and a - c have one
// sign and |pa - pb| otherwise; saturating at 255 leaves every comparison
// as it was, since pa and pb never pass 255.
inline __m128i PaethBytes(__m128i a, __m128i b, __m128i c) {
  auto absDiff = [](__m128i x, __m128i y) { return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)); };
  auto atMost = [](__m128i x, __m128i y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); };  // x <= y
  const __m128i pa = absDiff(b, c), pb = absDiff(a, c);
  const __m128i sameSign = _mm_cmpeq_epi8(atMost(c, b), atMost(c, a));
  const __m128i pc = Pick(sameSign, _mm_adds_epu8(pa, pb), absDiff(pa, pb));
  const __m128i takeA = _mm_and_si128(atMost(pa, pb), atMost(pa, pc));
  return Pick(takeA, a, Pick(atMost(pb, pc), b, c));
}

}  // namespace
#endif

// The five filters' costs at once, 16 bytes a step, then the chosen one
// written; the bytes and the choice of FilterPngRowPlain.
void FilterPngRow(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
  auto scalar = [&](size_t i, int k) {
    const int a = i >= 4 ? row[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
    const int predict = k == 0 ? 0 : k == 1 ? a : k == 2 ? b : k == 3 ? (a + b) / 2 : PaethPredictor(a, b, c);
    return static_cast<uint8_t>(row[i] - predict);
  };
  uint64_t cost[5] = {};
  size_t i = 0;
#if defined(__SSE2__)
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Block i of filter k (k < 0: all five into v).
  auto block = [&](size_t at, int k, __m128i* v) {
    const __m128i x = load(row + at), b = load(up + at);
    // The pixel to the left: zeros before the first.
    const __m128i a = at == 0 ? _mm_slli_si128(x, 4) : load(row + at - 4);
    const __m128i c = at == 0 ? _mm_slli_si128(b, 4) : load(up + at - 4);
    auto mean = [&] { return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1))); };
    if (k < 0 || k == 0) v[0] = x;
    if (k < 0 || k == 1) v[1] = _mm_sub_epi8(x, a);
    if (k < 0 || k == 2) v[2] = _mm_sub_epi8(x, b);
    if (k < 0 || k == 3) v[3] = _mm_sub_epi8(x, mean());
    if (k < 0 || k == 4) v[4] = _mm_sub_epi8(x, PaethBytes(a, b, c));
  };
  __m128i sums[5];
  for (__m128i& v : sums) v = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i v[5];
    block(i, -1, v);
    for (int k = 0; k < 5; ++k) sums[k] = _mm_add_epi64(sums[k], Cost(v[k]));
  }
  for (int k = 0; k < 5; ++k) {
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums[k]);
    cost[k] = lanes[0] + lanes[1];
  }
#endif
  const size_t tail = i;
  for (; i < n; ++i)
    for (int k = 0; k < 5; ++k) {
      const uint8_t v = scalar(i, k);
      cost[k] += v < 128 ? v : 256 - v;
    }
  const int best = static_cast<int>(std::min_element(cost, cost + 5) - cost);
  out[0] = static_cast<uint8_t>(best);
  i = 0;
#if defined(__SSE2__)
  for (; i < tail; i += 16) {
    __m128i v[5];
    block(i, best, v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i), v[best]);
  }
#endif
  for (; i < n; ++i) out[1 + i] = scalar(i, best);
}

namespace {

// Filtered bytes of rows [first, end). The buffers are left unfilled until
// written (PixelStore), as the encoder writes every byte it reads.
PixelStore FilteredRows(const TBitmap& bitmap, bool ownAlpha, int first, int end) {
  const size_t n = static_cast<size_t>(bitmap.Width()) * 4;
  PixelStore out((n + 1) * (end - first));
  std::vector<uint8_t> up(n, 0), row(n);
  if (first > 0) RgbaRow(bitmap, first - 1, ownAlpha, up.data());
  for (int y = first; y < end; ++y) {
    RgbaRow(bitmap, y, ownAlpha, row.data());
    FilterPngRow(row.data(), up.data(), n, out.data() + (n + 1) * (y - first));
    std::swap(up, row);
  }
  return out;
}

struct Band {
  PixelStore packed;
  uLong adler = 1;
  size_t size = 0;  // filtered bytes
  bool failed = false;
};

void DeflateBand(const TBitmap& bitmap, bool ownAlpha, int level, int b, int bands, Band& band) {
  const int h = bitmap.Height();
  const size_t stride = static_cast<size_t>(bitmap.Width()) * 4 + 1;
  const int first = b * BandRows, end = std::min(h, first + BandRows);
  const PixelStore data = FilteredRows(bitmap, ownAlpha, first, end);
  band.size = data.size();
  band.adler = adler32(1, data.data(), static_cast<uInt>(data.size()));
  // The window the decoder holds when this band starts: the filtered bytes
  // of the rows just before it.
  const int before = std::min<int>(first, static_cast<int>((Window + stride - 1) / stride));
  const PixelStore previous = FilteredRows(bitmap, ownAlpha, first - before, first);
  const size_t dictionary = std::min(previous.size(), Window);

  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    band.failed = true;
    return;
  }
  if (dictionary > 0)
    deflateSetDictionary(&z, previous.data() + previous.size() - dictionary, static_cast<uInt>(dictionary));
  band.packed.resize(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = band.packed.data();
  z.avail_out = static_cast<uInt>(band.packed.size());
  const int result = deflate(&z, b + 1 == bands ? Z_FINISH : Z_SYNC_FLUSH);
  band.failed = z.avail_in != 0 || (b + 1 == bands ? result != Z_STREAM_END : result != Z_OK);
  band.packed.resize(z.total_out);
  deflateEnd(&z);
}

}  // namespace
}  // namespace codecs_detail

std::vector<uint8_t> EncodePNG(const TBitmap& bitmap, int compressionLevel) {
  using namespace codecs_detail;
  if (bitmap.Empty()) throw EInvalidGraphic("EncodePNG: the picture is empty");
  if (compressionLevel < 0 || compressionLevel > 9)
    throw ERangeError("EncodePNG: compression level " + std::to_string(compressionLevel) + " is outside 0..9");
  const bool ownAlpha = bitmap.PixelFormat() == pf32bit && bitmap.AlphaFormat() == afDefined;
  const int w = bitmap.Width(), h = bitmap.Height();
  const int bands = (h + BandRows - 1) / BandRows;
  std::vector<Band> packed(bands);
  try {
    tbb::parallel_for(0, bands, [&](int b) { DeflateBand(bitmap, ownAlpha, compressionLevel, b, bands, packed[b]); });
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("EncodePNG: out of memory");
  }

  // The zlib header names the level band the way zlib itself does.
  const int flevel = compressionLevel < 2 ? 0 : compressionLevel < 6 ? 1 : compressionLevel == 6 ? 2 : 3;
  const int cmf = 0x78, flg = flevel << 6;
  const uint8_t zlibHeader[2] = {static_cast<uint8_t>(cmf),
                                 static_cast<uint8_t>(flg + (31 - (cmf * 256 + flg) % 31) % 31)};
  uLong adler = 1;
  size_t streamSize = sizeof zlibHeader + 4;
  for (const Band& band : packed) {
    if (band.failed) throw EInvalidGraphic("EncodePNG: the compressor failed");
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.size));
    streamSize += band.packed.size();
  }
  uint8_t zlibTrailer[4];
  for (int i = 0; i < 4; ++i) zlibTrailer[i] = static_cast<uint8_t>(adler >> (24 - 8 * i));

  // The stream goes straight into IDAT chunks of 1 MiB, the last one the rest.
  constexpr size_t IdatSize = 1 << 20;
  const size_t chunks = (streamSize + IdatSize - 1) / IdatSize;
  std::vector<uint8_t> out;
  ReserveInLargePages(out, 8 + 25 + streamSize + 12 * chunks + 12);
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(header, static_cast<uint32_t>(w));
  PutBig32(header, static_cast<uint32_t>(h));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", header.data(), header.size());
  size_t left = streamSize, room = 0, chunkStart = 0;
  auto put = [&](const uint8_t* p, size_t n) {
    while (n > 0) {
      if (room == 0) {
        room = std::min(IdatSize, left);
        PutBig32(out, static_cast<uint32_t>(room));
        chunkStart = out.size();
        out.insert(out.end(), {'I', 'D', 'A', 'T'});
      }
      const size_t take = std::min(n, room);
      out.insert(out.end(), p, p + take);
      p += take, n -= take, room -= take, left -= take;
      if (room == 0)
        PutBig32(out,
                 static_cast<uint32_t>(crc32(0, out.data() + chunkStart, static_cast<uInt>(out.size() - chunkStart))));
    }
  };
  put(zlibHeader, sizeof zlibHeader);
  for (const Band& band : packed) put(band.packed.data(), band.packed.size());
  put(zlibTrailer, sizeof zlibTrailer);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}
