// JPEG in bands of rows on all cores. A restart marker ends every row of
// blocks in the files we write, and many cameras put them in too: each
// stretch between markers is coded on its own (the DC predictions start
// afresh), so bands of rows can be encoded apart and joined, or cut out of
// a file and decoded apart, giving the bytes and pixels of one pass.
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/core/errors.h"
#include "platform/graphics/codecs_jpeg_internal.h"

namespace codecs_detail {
namespace {

constexpr uint8_t RST0 = 0xD0, EOI = 0xD9;

int Big16(const uint8_t* p) { return p[0] << 8 | p[1]; }

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The scan's entropy-coded bytes from `at`: restart markers in order up to
// the end marker. Data bytes 0xFF are stuffed with 0x00, so any other
// marker (a fill byte run, a second scan, DNL) ends the search unfinished.
bool ScanEntropyData(const uint8_t* data, size_t size, size_t at, JpegLayout& layout) {
  while (true) {
    const void* hit = std::memchr(data + at, 0xFF, size - at);
    if (!hit) return false;
    at = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
    if (at + 1 >= size) return false;
    const uint8_t m = data[at + 1];
    if (m == 0x00) {
      at += 2;
    } else if (m >= RST0 && m < RST0 + 8) {
      if (m - RST0 != static_cast<int>(layout.restarts.size() % 8)) return false;
      layout.restarts.push_back(at);
      at += 2;
    } else if (m == EOI) {
      layout.end = at;
      return true;
    } else {
      return false;
    }
  }
}

}  // namespace

std::optional<JpegLayout> ScanJpegLayout(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  JpegLayout layout;
  int components = 0, hMax = 0, vMax = 0, vMin = 4;
  for (size_t p = 2;;) {
    if (p >= size || data[p] != 0xFF) return std::nullopt;
    while (p < size && data[p] == 0xFF) ++p;
    if (p + 3 > size) return std::nullopt;
    const uint8_t marker = data[p++];
    const size_t length = static_cast<size_t>(Big16(data + p));
    if (length < 2 || length > size - p) return std::nullopt;
    const uint8_t* body = data + p + 2;
    const size_t n = length - 2;
    if (marker == 0xC0 || marker == 0xC1) {  // baseline and extended sequential, Huffman coded
      if (components || n < 6 || body[0] != 8) return std::nullopt;
      layout.heightField = p + 3;
      layout.height = Big16(body + 1);
      layout.width = Big16(body + 3);
      components = body[5];
      if ((components != 1 && components != 3) || n < 6 + 3 * static_cast<size_t>(components) || layout.height == 0 ||
          layout.width == 0)
        return std::nullopt;
      for (int i = 0; i < components; ++i) {
        const int h = body[7 + 3 * i] >> 4, v = body[7 + 3 * i] & 15;
        if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
        hMax = std::max(hMax, h), vMax = std::max(vMax, v), vMin = std::min(vMin, v);
      }
    } else if (marker == 0xDD) {
      if (n < 2) return std::nullopt;
      layout.restartInterval = Big16(body);
    } else if (marker == 0xDA) {
      if (!components || n < 1 || body[0] != components || layout.restartInterval == 0) return std::nullopt;
      layout.scanData = p + length;
      break;
    } else if ((marker >= 0xC2 && marker <= 0xCF && marker != 0xC4) || marker < 0xC0 ||
               (marker >= RST0 && marker <= EOI)) {
      return std::nullopt;  // other frame types, arithmetic coding tables, stray markers
    }
    p += length;
  }
  // A single component is coded in 8 x 8 blocks whatever its factors say.
  layout.mcuWidth = components == 1 ? 8 : 8 * hMax;
  layout.mcuHeight = components == 1 ? 8 : 8 * vMax;
  layout.verticalContext = components > 1 && vMin < vMax;
  if (!ScanEntropyData(data, size, layout.scanData, layout)) return std::nullopt;
  const int64_t blocks =
      static_cast<int64_t>(CeilDiv(layout.width, layout.mcuWidth)) * CeilDiv(layout.height, layout.mcuHeight);
  if (static_cast<int64_t>(layout.restarts.size()) + 1 !=
      (blocks + layout.restartInterval - 1) / layout.restartInterval)
    return std::nullopt;
  return layout;
}

int JpegBandsForThreads() {
  return static_cast<int>(
      std::min<size_t>(tbb::this_task_arena::max_concurrency(),
                       tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism)));
}

namespace {

// Rows of blocks [from, to) of the file as a JPEG of their own: the same
// header with the band's height, the stretches between the markers that
// bound it, the markers renumbered from 0.
std::vector<uint8_t> CutBand(const uint8_t* data, const JpegLayout& layout, int perRow, int from, int to) {
  const int rows = std::min(layout.height, to * layout.mcuHeight) - from * layout.mcuHeight;
  const size_t interval = static_cast<size_t>(layout.restartInterval);
  const size_t first = static_cast<size_t>(from) * perRow / interval;
  const size_t segments = layout.restarts.size() + 1;
  const size_t last = to * layout.mcuHeight >= layout.height ? segments : static_cast<size_t>(to) * perRow / interval;
  auto start = [&](size_t k) { return k == 0 ? layout.scanData : layout.restarts[k - 1] + 2; };
  auto stop = [&](size_t k) { return k + 1 < segments ? layout.restarts[k] : layout.end; };
  std::vector<uint8_t> band(data, data + layout.scanData);
  band.reserve(layout.scanData + (stop(last - 1) - start(first)) + 2);
  band[layout.heightField] = static_cast<uint8_t>(rows >> 8);
  band[layout.heightField + 1] = static_cast<uint8_t>(rows);
  for (size_t k = first; k < last; ++k) {
    if (k > first) band.insert(band.end(), {0xFF, static_cast<uint8_t>(RST0 + (k - first - 1) % 8)});
    band.insert(band.end(), data + start(k), data + stop(k));
  }
  band.insert(band.end(), {0xFF, EOI});
  return band;
}

struct DecompressGuard {
  jpeg_decompress_struct* cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

// Decodes `band`, whose first row is the picture's row `top`, down to the
// picture's row `end`, and keeps the rows from `keep` on.
bool DecodeBand(const std::vector<uint8_t>& band, int top, int keep, int end, TBitmap& bitmap) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  InstallErrors(errors);
  cinfo.err = &errors.pub;
  DecompressGuard guard{&cinfo};
  std::vector<uint8_t> spare(bitmap.RowBytes());
  bool whole = true;
  return RunGuarded(errors.jump,
                    [&] {
                      jpeg_create_decompress(&cinfo);
                      jpeg_mem_src(&cinfo, band.data(), static_cast<unsigned long>(band.size()));
                      jpeg_read_header(&cinfo, TRUE);
                      cinfo.out_color_space = JCS_EXT_BGR;
                      jpeg_start_decompress(&cinfo);
                      for (int y = top; y < end;) {
                        JSAMPROW rows[16];
                        const int n = std::min(16, end - y);
                        for (int i = 0; i < n; ++i) rows[i] = y + i >= keep ? bitmap.ScanLine(y + i) : spare.data();
                        const int read =
                            static_cast<int>(jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)));
                        if (read == 0) {
                          whole = false;
                          break;
                        }
                        y += read;
                      }
                      jpeg_abort_decompress(&cinfo);
                    }) &&
         whole;
}

}  // namespace

bool DecodeJpegBands(const uint8_t* data, const JpegLayout& layout, int bands, TBitmap& bitmap) {
  const int perRow = CeilDiv(layout.width, layout.mcuWidth), blockRows = CeilDiv(layout.height, layout.mcuHeight);
  // Bands start where a marker and a row of blocks start together.
  const int step = layout.restartInterval / std::gcd(layout.restartInterval, perRow);
  if (step > 4) return false;
  const int overlap = layout.verticalContext ? step : 0;
  const int steps = CeilDiv(blockRows, step);
  bands = std::min(bands, steps / 2);
  if (bands < 2) return false;
  std::vector<char> ok(bands, 0);
  try {
    tbb::parallel_for(0, bands, [&](int b) {
      const int from = steps * b / bands * step, to = std::min(blockRows, steps * (b + 1) / bands * step);
      const int top = std::max(0, from - overlap), bottom = std::min(blockRows, to + overlap);
      ok[b] = DecodeBand(CutBand(data, layout, perRow, top, bottom), top * layout.mcuHeight, from * layout.mcuHeight,
                         std::min(layout.height, to * layout.mcuHeight), bitmap);
    });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

std::vector<uint8_t> EncodeJpegBands(const TBitmap& bitmap, int quality, int dpi) {
  // jpeg_set_defaults samples the colour 2 x 2: blocks of 16 rows, and a
  // band of eight of them starts with marker 0 as in one pass.
  constexpr int BandRows = 8 * 16;
  const int height = bitmap.Height();
  const int bands = CeilDiv(height, BandRows);
  if (bands < 2 || JpegBandsForThreads() < 2) return EncodeJpegRows(bitmap, 0, height, quality, dpi, true);
  std::vector<std::vector<uint8_t>> parts(bands);
  try {
    tbb::parallel_for(0, bands, [&](int b) {
      parts[b] = EncodeJpegRows(bitmap, b * BandRows, std::min(height, (b + 1) * BandRows), quality, dpi, true);
    });
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("EncodeJPEG: out of memory");
  }
  std::vector<JpegLayout> layouts;
  size_t total = 0;
  for (const auto& part : parts) {
    std::optional<JpegLayout> layout = ScanJpegLayout(part.data(), part.size());
    if (!layout) return EncodeJpegRows(bitmap, 0, height, quality, dpi, true);  // never expected
    total += layout->end - layout->scanData + 2;
    layouts.push_back(std::move(*layout));
  }
  std::vector<uint8_t> out(parts[0].begin(), parts[0].begin() + static_cast<std::ptrdiff_t>(layouts[0].scanData));
  out.reserve(out.size() + total);
  out[layouts[0].heightField] = static_cast<uint8_t>(height >> 8);
  out[layouts[0].heightField + 1] = static_cast<uint8_t>(height);
  for (int b = 0; b < bands; ++b) {
    if (b > 0) out.insert(out.end(), {0xFF, RST0 + 7});
    out.insert(out.end(), parts[b].begin() + static_cast<std::ptrdiff_t>(layouts[b].scanData),
               parts[b].begin() + static_cast<std::ptrdiff_t>(layouts[b].end));
  }
  out.insert(out.end(), {0xFF, EOI});
  return out;
}

}  // namespace codecs_detail
