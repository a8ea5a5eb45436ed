#include "imaging/tone.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/byte_lanes.h"
#include "imaging/parallel.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/hls.h"
#include "platform/graphics/pixel_lanes.h"

namespace {

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Eight bytes a load and a store, the lookups independent of each other.
void TableBytes(uint8_t* p, size_t n, const uint8_t* t) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    uint64_t out = 0;
    for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>(t[(v >> (8 * k)) & 0xFF]) << (8 * k);
    std::memcpy(p + i, &out, 8);
  }
  for (; i < n; ++i) p[i] = t[p[i]];
}

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
// Sixty-four bytes at a time: the table sits in four registers, two
// two-register byte permutes look up the low and the high half, and each
// byte's top bit picks between them.
AM_AVX512 inline __m512i LookUp(__m512i v, __m512i t0, __m512i t1, __m512i t2, __m512i t3) {
  const __m512i low = _mm512_permutex2var_epi8(t0, v, t1), high = _mm512_permutex2var_epi8(t2, v, t3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

AM_AVX512 void TableBytesVbmi(uint8_t* p, size_t n, const uint8_t* t) {
  const __m512i t0 = _mm512_loadu_si512(t), t1 = _mm512_loadu_si512(t + 64);
  const __m512i t2 = _mm512_loadu_si512(t + 128), t3 = _mm512_loadu_si512(t + 192);
  size_t i = 0;
  for (; i + 64 <= n; i += 64)
    _mm512_storeu_si512(p + i, LookUp(_mm512_loadu_si512(p + i), t0, t1, t2, t3));
  if (i < n) {
    const __mmask64 m = ~__mmask64{0} >> (64 - (n - i));
    _mm512_mask_storeu_epi8(p + i, m, LookUp(_mm512_maskz_loadu_epi8(m, p + i), t0, t1, t2, t3));
  }
}

// Thirty-two bytes at a time: sixteen in-lane byte shuffles look up the low
// nibble in each sixteen-byte slice of the table, then a tree of blends
// picks the slice by the high nibble, one bit a level (a blend reads each
// byte's top bit, so each level shifts the next bit up there).
AM_AVX2 void TableBytesAvx2(uint8_t* p, size_t n, const uint8_t* t) {
  __m256i slice[16];
  for (int k = 0; k < 16; ++k)
    slice[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 * k)));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i* at = reinterpret_cast<__m256i*>(p + i);
    const __m256i v = _mm256_loadu_si256(at), index = _mm256_and_si256(v, lowNibble);
    __m256i level[16];
    for (int k = 0; k < 16; ++k) level[k] = _mm256_shuffle_epi8(slice[k], index);
    for (int bit = 4, count = 16; bit < 8; ++bit, count /= 2) {
      // Bit `bit` to the top of its byte; the bits shifted in from the
      // neighbouring byte fall below the top.
      const __m256i pick = _mm256_slli_epi16(v, 7 - bit);
      for (int k = 0; k < count / 2; ++k) level[k] = _mm256_blendv_epi8(level[2 * k], level[2 * k + 1], pick);
    }
    _mm256_storeu_si256(at, level[0]);
  }
  TableBytes(p + i, n - i, t);
}
#pragma GCC diagnostic pop

bool WidestTablesAvailable() { return PixelLanesAvailable(); }
bool WideTablesAvailable() { return __builtin_cpu_supports("avx2"); }
#else
bool WidestTablesAvailable() { return false; }
bool WideTablesAvailable() { return false; }
void TableBytesVbmi(uint8_t* p, size_t n, const uint8_t* t) { TableBytes(p, n, t); }
void TableBytesAvx2(uint8_t* p, size_t n, const uint8_t* t) { TableBytes(p, n, t); }
#endif

TableLanes tableLanes = TableLanes::Widest;

// Applies a per-value table to every channel byte of a pf24bit picture. Its
// rows lie end to end, so a band is one run of bytes.
void ApplyTable(TBitmap& bmp, const std::array<uint8_t, 256>& table) {
  const size_t rowBytes = bmp.RowBytes();
  const bool widest = tableLanes == TableLanes::Widest && WidestTablesAvailable();
  const bool wide = tableLanes != TableLanes::Eight && WideTablesAvailable();
  uint8_t* const bits = bmp.Bits();
  ParallelRows(bmp.Height(), BandRows(bmp.Width(), 64), [&](int first, int end) {
    uint8_t* p = bits + first * rowBytes;
    const size_t n = (end - first) * rowBytes;
    if (widest) TableBytesVbmi(p, n, table.data());
    else if (wide) TableBytesAvx2(p, n, table.data());
    else TableBytes(p, n, table.data());
  });
}

}  // namespace

void UseTableLanes(TableLanes lanes) { tableLanes = lanes; }

void InvertBitmap(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "InvertBitmap");
  const size_t rowBytes = bmp.RowBytes();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (size_t i = 0; i < rowBytes; ++i) p[i] = static_cast<uint8_t>(~p[i]);
  }
}

void ChangeBrightness(TBitmap& bmp, int percent) {
  RequirePictureLimits(bmp, "ChangeBrightness");
  bmp.SetPixelFormat(pf24bit);
  // The new value depends on the old one alone: one table serves all bytes.
  std::array<uint8_t, 256> table;
  for (int c = 0; c < 256; ++c)
    table[c] = ClampByte(percent > 0 ? c + (int64_t{255 - c} * percent) / 100 : c + (int64_t{percent} * c) / 100);
  ApplyTable(bmp, table);
}

void ChangeSaturation(RenderContext& ctx, TBitmap& bmp, int percent) {
  RequireWorkBitmap(bmp, "ChangeSaturation");
  // Shift by distance from grey, -255..255, looked up rather than divided.
  std::array<int, 511> shift;
  for (int d = -255; d <= 255; ++d)
    shift[d + 255] = static_cast<int>(std::clamp<int64_t>((int64_t{d} * percent) / 100, -1024, 1024));
  // Each pixel depends on itself alone, so rows go to the threads in bands.
  // The event loop runs and the stop is tested after each row (before the
  // next, and once after the last), a round ahead of the rows' change, so a
  // stop still leaves the rows after it untouched.
  const int w = bmp.Width(), h = bmp.Height();
  auto afterRow = [&] {
    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    return ctx.StopRequested();
  };
  const int done = ParallelRowsAhead(
      h, BandRows(w, 16),
      [&](int first, int end) {
        for (int r = first; r < end; ++r) {
          uint8_t* p = bmp.ScanLine(r);
          for (int x = 0; x < w; ++x, p += 3) {
            const int grey = (p[0] + p[1] + p[2]) / 3;
            p[0] = ClampByte(p[0] + shift[p[0] - grey + 255]);
            p[1] = ClampByte(p[1] + shift[p[1] - grey + 255]);
            p[2] = ClampByte(p[2] + shift[p[2] - grey + 255]);
          }
        }
      },
      [&](int y) { return y > 0 && afterRow(); });
  if (done == h && h > 0) afterRow();
}

std::array<uint8_t, 256> ContrastAroundTable(int level, int percent) {
  std::array<uint8_t, 256> table;
  for (int c = 0; c < 256; ++c) table[c] = ClampByte(c + ((int64_t{c} - level) * percent) / 100);
  return table;
}

void ChangeContrastAround(TBitmap& bmp, int level, int percent) {
  RequireWorkBitmap(bmp, "ChangeContrastAround");
  ApplyTable(bmp, ContrastAroundTable(level, percent));
}

namespace {

int BoostSaturation(int s) { return s > 10 ? std::min(240, ((255 - s) / 7 + 100) * s / 100) : s; }
int BoostLuminance(int l) { return l > 10 ? std::min(240, ((255 - l) / 28 + 100) * l / 100) : l; }

// The colour model's conversion to hue, luminance and saturation divides by
// the pixel's extremes; these tables hold those quotients, boost included,
// so a pixel costs lookups and the conversion back.
struct BoostTables {
  // Index cmax * 256 + cmin (cmax > cmin): boosted luminance and saturation.
  std::array<uint8_t, 65536> luminance, saturation;
  // Index n * 256 + delta: (n * (HLSMAX / 6) + delta / 2) / delta.
  std::array<uint8_t, 65536> hueStep;
  // Boosted luminance of a grey of value v.
  std::array<uint8_t, 256> greyLuminance;

  BoostTables() {
    for (int cmax = 0; cmax < 256; ++cmax)
      for (int cmin = 0; cmin < cmax; ++cmin) {
        int h, l, s;
        ColorRGBToHLS(RGB(cmax, cmin, cmin), h, l, s);
        luminance[cmax * 256 + cmin] = static_cast<uint8_t>(BoostLuminance(l));
        saturation[cmax * 256 + cmin] = static_cast<uint8_t>(BoostSaturation(s));
      }
    for (int n = 0; n < 256; ++n)
      for (int delta = 1; delta < 256; ++delta)
        hueStep[n * 256 + delta] = static_cast<uint8_t>((n * (HLSMAX / 6) + delta / 2) / delta);
    for (int v = 0; v < 256; ++v) {
      int h, l, s;
      ColorRGBToHLS(RGB(v, v, v), h, l, s);
      greyLuminance[v] = static_cast<uint8_t>(BoostLuminance(l));
    }
  }
};

const BoostTables& GetBoostTables() {
  static const BoostTables tables;
  return tables;
}

}  // namespace

namespace {

// One pixel's boost through the tables.
TColor BoostedColour(const BoostTables& t, int r, int g, int b) {
  const int cmax = std::max({r, g, b}), cmin = std::min({r, g, b});
  if (cmax == cmin) return ColorHLSToRGB(HLS_UNDEFINED_HUE, t.greyLuminance[cmax], 0);
  const int delta = cmax - cmin;
  const int rdelta = t.hueStep[(cmax - r) * 256 + delta];
  const int gdelta = t.hueStep[(cmax - g) * 256 + delta];
  const int bdelta = t.hueStep[(cmax - b) * 256 + delta];
  const int hue = HueFromDeltas(r, g, cmax, rdelta, gdelta, bdelta);
  const int k = cmax * 256 + cmin;
  return ColorHLSToRGB(hue, t.luminance[k], t.saturation[k]);
}

}  // namespace

void BoostSaturationAndLight(const TBitmap& src, TBitmap& dst) {
  RequireWorkBitmap(src, "BoostSaturationAndLight");
  RequireWorkBitmap(dst, "BoostSaturationAndLight");
  if (dst.Width() < src.Width() || dst.Height() < src.Height())
    throw ERangeError("BoostSaturationAndLight: the destination is smaller than the source");
  const BoostTables& t = GetBoostTables();
  // Photographs repeat colours nearby: a cache of recent colours (key:
  // colour + 1 in the high half, 0 = empty; the boosted colour in the low
  // half, so a hit reads one entry) spares most conversions. Each thread
  // keeps its own 2 MB across bands and calls (a colour's boost never
  // changes); a pixel's result never depends on it.
  constexpr int CacheBits = 18;
  ParallelRows(src.Height(), BandRows(src.Width(), 64), [&](int first, int end) {
    thread_local std::vector<uint64_t> cache(size_t{1} << CacheBits, 0);
    for (int y = first; y < end; ++y) {
      const uint8_t* s = src.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < src.Width(); ++x, s += 3, d += 3) {
        const uint32_t colour = s[0] | s[1] << 8 | s[2] << 16;
        const uint32_t slot = (colour * 2654435761u) >> (32 - CacheBits);
        uint32_t boosted;
        const uint64_t entry = cache[slot];
        if (entry >> 32 == colour + 1) {
          boosted = static_cast<uint32_t>(entry);
        } else {
          boosted = BoostedColour(t, s[2], s[1], s[0]);
          cache[slot] = uint64_t{colour + 1} << 32 | boosted;
        }
        d[0] = static_cast<uint8_t>(GetBValue(boosted));
        d[1] = static_cast<uint8_t>(GetGValue(boosted));
        d[2] = static_cast<uint8_t>(GetRValue(boosted));
      }
    }
  });
}
