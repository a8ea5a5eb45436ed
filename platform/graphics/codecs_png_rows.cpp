// The usual PNG layouts (8-bit grey, grey with alpha, RGB, RGBA; not
// interlaced; no tRNS) read without libpng's row machinery: one thread
// inflates the image data while another undoes the row filters, and the
// rest sum it and lay the rows into the bitmap. libpng reads the same files
// the same way, one stage after the other; the pixels and the errors are the
// ones it gives.
#include <tbb/parallel_pipeline.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
namespace {

uint32_t Big32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// The zlib stream of the IDAT chunks that follow one another from `chunk`,
// each chunk's checksum verified before its bytes are inflated. The stream's
// own checksum (Adler-32) is left to the caller, which sums the rows off
// the inflating thread and hands the sum to Finish.
class IdatStream {
 public:
  IdatStream(const uint8_t* data, size_t size, size_t chunk, const std::string& name)
      : data_(data), size_(size), next_(chunk), name_(name) {
    if (inflateInit2(&z_, -15) != Z_OK) throw EOutOfMemory(name + ": out of memory");
  }
  ~IdatStream() { inflateEnd(&z_); }
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  // The next n bytes of filtered rows.
  void Read(uint8_t* out, size_t n) {
    if (!started_) ReadHeader();
    z_.next_out = out;
    z_.avail_out = static_cast<uInt>(n);
    while (z_.avail_out > 0) {
      if (ended_) throw Bad("Not enough image data");
      Inflate();
    }
  }

  // Reads on to the end of the stream and checks its checksum against
  // `adler`, the sum of every byte Read gave. Bytes beyond the rows count
  // in the sum but are otherwise ignored, as libpng ignores them.
  void Finish(uLong adler) {
    uint8_t scratch[4096];
    while (!ended_) {
      z_.next_out = scratch;
      z_.avail_out = sizeof scratch;
      Inflate();
      adler = adler32(adler, scratch, static_cast<uInt>(sizeof scratch - z_.avail_out));
    }
    uint8_t trailer[4];
    Take(trailer, 4);
    if (Big32(trailer) != adler) throw Bad("IDAT: incorrect data check");
  }

 private:
  // The two bytes before the deflate data, checked as zlib checks them.
  void ReadHeader() {
    started_ = true;
    uint8_t head[2];
    Take(head, 2);
    if ((head[0] * 256 + head[1]) % 31 != 0) throw Bad("IDAT: incorrect header check");
    if ((head[0] & 15) != Z_DEFLATED) throw Bad("IDAT: unknown compression method");
    if ((head[0] >> 4) + 8 > 15) throw Bad("IDAT: invalid window size (libpng)");  // its wording
    if (head[1] & 0x20) throw Bad("IDAT: missing LZ dictionary");
  }

  void Inflate() {
    if (z_.avail_in == 0) NextChunk();
    const int result = inflate(&z_, Z_NO_FLUSH);
    if (result == Z_STREAM_END)
      ended_ = true;
    else if (result == Z_MEM_ERROR)
      throw EOutOfMemory(name_ + ": out of memory");
    else if (result != Z_OK && result != Z_BUF_ERROR)
      throw Bad(std::string("IDAT: ") + (z_.msg ? z_.msg : "damaged compressed data"));
  }

  // The next n bytes of the stream as they stand (header and trailer).
  void Take(uint8_t* out, size_t n) {
    while (n > 0) {
      if (z_.avail_in == 0) NextChunk();
      const size_t k = std::min<size_t>(n, z_.avail_in);
      std::memcpy(out, z_.next_in, k);
      out += k, n -= k;
      z_.next_in += k;
      z_.avail_in -= static_cast<uInt>(k);
    }
  }

  // Moves the input on to the next chunk, which must be an IDAT chunk.
  void NextChunk() {
    if (next_ > size_ || size_ - next_ < 8) throw Bad("the file is cut short");
    const uint8_t* head = data_ + next_;
    const uint32_t length = Big32(head);
    if (std::memcmp(head + 4, "IDAT", 4) != 0) throw Bad("Not enough image data");
    if (length > 0x7FFFFFFFu) throw Bad("PNG unsigned integer out of range");
    if (size_ - next_ - 8 < static_cast<size_t>(length) + 4) throw Bad("the file is cut short");
    if (crc32(0, head + 4, length + 4) != Big32(head + 8 + length)) throw Bad("IDAT: CRC error");
    z_.next_in = const_cast<uint8_t*>(head + 8);
    z_.avail_in = length;
    next_ += 12 + static_cast<size_t>(length);
  }

  EPictureFile Bad(const std::string& why) const { return EPictureFile(name_, EPictureFile::TKind::Unreadable, why); }

  const uint8_t* data_;
  size_t size_;
  size_t next_;
  const std::string& name_;
  z_stream z_{};
  bool started_ = false, ended_ = false;
};

// --- undoing the row filters ------------------------------------------------
// Each takes the row (filtered, bytes [0, n)), the row above (unfiltered)
// and bpp, the bytes of one pixel; both rows may be read (not written) a
// few bytes past n.

void UnfilterUp(uint8_t* row, const uint8_t* up, size_t n) {
  for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
}

// Sub, Average and Paeth one byte at a time.
void UnfilterBytes(int type, uint8_t* row, const uint8_t* up, size_t n, int bpp) {
  for (size_t i = 0; i < n; ++i) {
    const int a = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
    const int b = up[i];
    const int c = i >= static_cast<size_t>(bpp) ? up[i - bpp] : 0;
    const int p = type == 1 ? a : type == 3 ? (a + b) >> 1 : PaethPredictor(a, b, c);
    row[i] = static_cast<uint8_t>(row[i] + p);
  }
}

#if defined(__SSE2__)
// Sub, Average and Paeth a pixel at a time for 3 and 4 bytes a pixel: the
// pixel to the left stays in a register. With 3 bytes the fourth lane of
// the prediction is zero, so the 4-byte store puts back the byte it read.
inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}

inline void Store4(uint8_t* p, __m128i v) {
  const int32_t out = _mm_cvtsi128_si32(v);
  std::memcpy(p, &out, 4);
}

// Paeth's prediction for the four bytes in the low lanes.
inline __m128i PaethPixel(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a16 = _mm_unpacklo_epi8(a, zero), b16 = _mm_unpacklo_epi8(b, zero), c16 = _mm_unpacklo_epi8(c, zero);
  const __m128i da = _mm_sub_epi16(b16, c16), db = _mm_sub_epi16(a16, c16), dc = _mm_add_epi16(da, db);
  auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  const __m128i pa = abs16(da), pb = abs16(db), pc = abs16(dc);
  const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
  auto pick = [](__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
  };
  __m128i nearest = pick(_mm_cmpeq_epi16(pb, least), b16, c16);
  nearest = pick(_mm_cmpeq_epi16(pa, least), a16, nearest);
  return _mm_packus_epi16(nearest, zero);
}

// With 3 bytes a pixel the fourth lane of a prediction is zero, so the
// 4-byte store puts back the byte it read.
template <int Bpp>
__m128i PixelMask() {
  return _mm_cvtsi32_si128(Bpp == 4 ? -1 : 0x00FFFFFF);
}

template <int Type, int Bpp>
void UnfilterPixels(uint8_t* row, const uint8_t* up, size_t n) {
  const __m128i keep = PixelMask<Bpp>();
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i x = Load4(row + i), b = Load4(up + i);
    __m128i predict;
    if constexpr (Type == 1) {
      predict = a;
    } else if constexpr (Type == 3) {
      // (a + b) >> 1: the rounded-up mean less the odd bit.
      predict = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    } else {
      predict = PaethPixel(a, b, c);
      c = b;
    }
    a = _mm_add_epi8(x, _mm_and_si128(predict, keep));
    Store4(row + i, a);
  }
}

// Two Paeth rows at once, the second a pixel behind the first: its pixel
// above and above-left are the first row's pixels just done, held in
// registers, and the two chains of left pixels run side by side.
template <int Bpp>
void UnfilterPaethPair(uint8_t* first, uint8_t* second, const uint8_t* up, size_t n) {
  const __m128i keep = PixelMask<Bpp>();
  const __m128i zero = _mm_setzero_si128();
  __m128i a0 = zero, c0 = zero, a1 = zero, c1 = zero;
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i b0 = Load4(up + i);
    const __m128i done = _mm_add_epi8(Load4(first + i), _mm_and_si128(PaethPixel(a0, b0, c0), keep));
    if (i > 0) {
      // Pixel i - Bpp of the second row: above it a0, above-left c1.
      a1 = _mm_add_epi8(Load4(second + i - Bpp), _mm_and_si128(PaethPixel(a1, a0, c1), keep));
      Store4(second + i - Bpp, a1);
      c1 = a0;
    }
    Store4(first + i, done);
    c0 = b0;
    a0 = done;
  }
  a1 = _mm_add_epi8(Load4(second + n - Bpp), _mm_and_si128(PaethPixel(a1, a0, c1), keep));
  Store4(second + n - Bpp, a1);
}
#endif

void Unfilter(int type, uint8_t* row, const uint8_t* up, size_t n, int bpp) {
  switch (type) {
    case 0: return;
    case 2: return UnfilterUp(row, up, n);
  }
#if defined(__SSE2__)
  if (bpp == 3 || bpp == 4) {
    using Fn = void (*)(uint8_t*, const uint8_t*, size_t);
    static constexpr Fn fns[2][3] = {
        {UnfilterPixels<1, 3>, UnfilterPixels<3, 3>, UnfilterPixels<4, 3>},
        {UnfilterPixels<1, 4>, UnfilterPixels<3, 4>, UnfilterPixels<4, 4>},
    };
    return fns[bpp - 3][type == 1 ? 0 : type == 3 ? 1 : 2](row, up, n);
  }
#endif
  UnfilterBytes(type, row, up, n, bpp);
}

// Undoes two rows (each a filter byte and its bytes) where both are Paeth
// rows of 3 or 4 bytes a pixel; false, touching nothing, otherwise.
bool UnfilterPaethPair(uint8_t* first, uint8_t* second, const uint8_t* up, size_t n, int bpp) {
#if defined(__SSE2__)
  if (first[0] != 4 || second[0] != 4 || (bpp != 3 && bpp != 4)) return false;
  if (bpp == 3)
    UnfilterPaethPair<3>(first + 1, second + 1, up, n);
  else
    UnfilterPaethPair<4>(first + 1, second + 1, up, n);
  return true;
#else
  return false;
#endif
}

// --- laying rows into the bitmap -------------------------------------------

// One unfiltered row of `channels` samples a pixel (grey, grey and alpha,
// RGB or RGBA) to B,G,R or B,G,R,A; alpha laid over white unless kept.
void StoreRow(const uint8_t* s, uint8_t* d, int width, int channels, bool keepAlpha) {
  switch (channels) {
    case 1:
      for (int x = 0; x < width; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
      break;
    case 2:
      for (int x = 0; x < width; ++x, s += 2) {
        if (keepAlpha) {
          d[0] = d[1] = d[2] = s[0], d[3] = s[1], d += 4;
        } else {
          d[0] = d[1] = d[2] = OverWhite(s[0], s[1]), d += 3;
        }
      }
      break;
    case 3:
      for (int x = 0; x < width; ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
      break;
    default:
      if (keepAlpha) {
        for (int x = 0; x < width; ++x, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
        break;
      }
      for (int x = 0; x < width; ++x, s += 4, d += 3) {
        const int a = s[3];
        if (a == 255) {
          d[0] = s[2], d[1] = s[1], d[2] = s[0];
        } else {
          d[0] = OverWhite(s[2], a), d[1] = OverWhite(s[1], a), d[2] = OverWhite(s[0], a);
        }
      }
  }
}

}  // namespace

void ReadPngRows(const uint8_t* data, size_t size, size_t firstIdat, int channels, bool keepAlpha, TBitmap& bitmap,
                 const std::string& name) {
  const int width = bitmap.Width(), height = bitmap.Height();
  const size_t n = static_cast<size_t>(width) * channels, stride = n + 1;
  constexpr size_t Slack = 8;  // the pixel-wise filters read a few bytes past a row
  // Rows go through in batches of about 128 KiB: inflated in order, summed
  // in any order, unfiltered in order, laid into the bitmap in any order.
  const int batchRows = static_cast<int>(std::clamp<size_t>((128 << 10) / stride, 1, height));
  const int batches = (height + batchRows - 1) / batchRows;
  constexpr int InFlight = 8;
  std::vector<std::vector<uint8_t>> buffers(InFlight, std::vector<uint8_t>(stride * batchRows + Slack));
  // Buffers not in flight; there are as many as batches can be.
  std::vector<uint8_t*> idle;
  for (auto& b : buffers) idle.push_back(b.data());
  std::mutex idleLock;
  std::vector<uLong> sums(batches);
  std::vector<uint8_t> above(n + Slack, 0);  // the row before the batch, unfiltered
  IdatStream stream(data, size, firstIdat, name);

  struct Batch {
    uint8_t* rows;
    int index, first, count;
  };
  int nextBatch = 0;
  tbb::parallel_pipeline(
      InFlight,
      tbb::make_filter<void, Batch>(tbb::filter_mode::serial_in_order, [&](tbb::flow_control& flow) -> Batch {
        if (nextBatch == batches) {
          flow.stop();
          return {};
        }
        Batch batch{nullptr, nextBatch, nextBatch * batchRows, std::min(batchRows, height - nextBatch * batchRows)};
        ++nextBatch;
        {
          std::lock_guard lock(idleLock);
          batch.rows = idle.back();
          idle.pop_back();
        }
        stream.Read(batch.rows, stride * batch.count);
        return batch;
      }) & tbb::make_filter<Batch, Batch>(tbb::filter_mode::parallel, [&](Batch batch) {
        sums[batch.index] = adler32(adler32(0, nullptr, 0), batch.rows, static_cast<uInt>(stride * batch.count));
        return batch;
      }) & tbb::make_filter<Batch, Batch>(tbb::filter_mode::serial_in_order, [&](Batch batch) {
        const uint8_t* up = above.data();
        for (int i = 0; i < batch.count;) {
          uint8_t* line = batch.rows + stride * i;
          if (line[0] > 4) throw EPictureFile(name, EPictureFile::TKind::Unreadable, "bad adaptive filter value");
          if (i + 1 < batch.count && UnfilterPaethPair(line, line + stride, up, n, channels)) {
            up = line + stride + 1;
            i += 2;
            continue;
          }
          Unfilter(line[0], line + 1, up, n, channels);
          up = line + 1;
          ++i;
        }
        std::memcpy(above.data(), up, n);
        return batch;
      }) & tbb::make_filter<Batch, void>(tbb::filter_mode::parallel, [&](Batch batch) {
        for (int i = 0; i < batch.count; ++i)
          StoreRow(batch.rows + stride * i + 1, bitmap.ScanLine(batch.first + i), width, channels, keepAlpha);
        std::lock_guard lock(idleLock);
        idle.push_back(batch.rows);
      }));
  uLong adler = adler32(0, nullptr, 0);
  for (int b = 0; b < batches; ++b)
    adler = adler32_combine(adler, sums[b], static_cast<z_off_t>(stride * std::min(batchRows, height - b * batchRows)));
  stream.Finish(adler);
}

}  // namespace codecs_detail
