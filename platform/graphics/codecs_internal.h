#pragma once
// Shared pieces of the format readers and writers (codecs*.cpp only).
#include <tbb/parallel_for.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/codecs.h"

namespace codecs_detail {

// Refuses empty pictures and those beyond the row and column limits; called
// with the header's figures before any pixel memory is taken.
void CheckPictureSize(int64_t width, int64_t height, const std::string& name);
// Resolution in dots per inch from dots per metre or per centimetre.
int DpiFromPerMetre(int64_t perMetre);
int DpiFromPerCentimetre(int64_t perCentimetre);

// `bands` 1 reads the rows in one pass, the reference; 0 splits them over
// the threads where the file's restart markers allow, n into n bands.
TBitmap DecodeJPEG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info, int bands = 0);
// Rows [first, end) as a JPEG of their own in one libjpeg pass, with a
// restart marker after every row of blocks or none; no argument checks.
std::vector<uint8_t> EncodeJpegRows(const TBitmap& bitmap, int first, int end, int quality, int dpi, bool restarts);
// Direct reads the usual layouts itself (the same pixels, in a pipeline);
// Libpng leaves every row to libpng, as the reference.
enum class PngRowReader { Direct, Libpng };
TBitmap DecodePNG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info, LoadOptions options,
                  PngRowReader reader = PngRowReader::Direct);
// The largest single block libpng asked for in this thread's last
// DecodePNG: what the lengths a damaged file claims made it allocate.
size_t LargestPngAllocation();
// The rows of an 8-bit, non-interlaced grey, grey-and-alpha, RGB or RGBA
// PNG without tRNS, from the IDAT chunk at `firstIdat` into `bitmap` (made
// at the picture's size and format); EInvalidGraphic when they are damaged.
void ReadPngRows(const uint8_t* data, size_t size, size_t firstIdat, int channels, bool keepAlpha, TBitmap& bitmap,
                 const std::string& name);
TBitmap DecodeBMP(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info);
TBitmap DecodeGIF(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info);

// Filters an RGBA row of n bytes (the row above `up`, zeros above the
// first) into out[0] (the filter type) and out[1 ..]: of the five filters
// the one whose bytes, read as signed, sum smallest in magnitude, the first
// of equals, as libpng chooses. The plain form (`trial` its scratch space)
// is the reference of the fast one.
void FilterPngRow(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out);
void FilterPngRowPlain(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out, std::vector<uint8_t>& trial);

// Fresh memory costs a page fault when first written, and the buffers of
// large pictures' files run to thousands of small pages: from 1 MiB they
// are asked for in large pages (2 MiB), where the system gives them.
constexpr size_t LargeBufferFrom = size_t{1} << 20;
constexpr uintptr_t LargePageBytes = uintptr_t{2} << 20;
// Reserves room for `size` bytes, backed by large pages where it can.
void ReserveInLargePages(std::vector<uint8_t>& bytes, size_t size);

// row(y) for every row of a picture `width` pixels wide, in bands on all
// threads; rows of small pictures stay on the calling one.
template <class Row>
void EachRowBand(int height, int width, const Row& row) {
  const int grain = std::max(1, (1 << 16) / std::max(width, 1));
  tbb::parallel_for(tbb::blocked_range<int>(0, height, grain), [&](const tbb::blocked_range<int>& r) {
    for (int y = r.begin(); y != r.end(); ++y) row(y);
  });
}

// Straight alpha laid over white, rounded.
inline uint8_t OverWhite(int c, int a) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); }
// PNG's Paeth predictor: of the byte to the left (a), above (b) and above
// left (c), the one nearest a + b - c, a before b before c on ties.
inline int PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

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
