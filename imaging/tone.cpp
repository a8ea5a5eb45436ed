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
  for (; i + 64 <= n; i += 64) _mm512_storeu_si512(p + i, LookUp(_mm512_loadu_si512(p + i), t0, t1, t2, t3));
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
bool WideTablesAvailable() { return WideBytesAvailable(); }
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
    if (widest)
      TableBytesVbmi(p, n, table.data());
    else if (wide)
      TableBytesAvx2(p, n, table.data());
    else
      TableBytes(p, n, table.data());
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

#if AM_PIXEL_LANES
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace {

// Eight pixels at a time in float lanes: every value is a whole number below
// 2^24, so sums and products are exact, and each division is
// floor((n + 1/2) * (1/d)), one fused multiply-add: (n + 1/2) / d lies at
// least 1/(2d) from any whole number, while rounding 1/d and the result errs
// by under n * 2^-23 / d, less than that for n below 2^21 (every numerator
// here is below 2^17).
AM_AVX2_FMA inline __m256 Splat(float v) { return _mm256_set1_ps(v); }
AM_AVX2_FMA inline __m256 Quotient(__m256 n, __m256 reciprocal) {
  return _mm256_round_ps(_mm256_fmadd_ps(n, reciprocal, _mm256_mul_ps(reciprocal, Splat(0.5f))),
                         _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
AM_AVX2_FMA inline __m256 Quotient(__m256 n, float d) { return Quotient(n, Splat(1.0f / d)); }
AM_AVX2_FMA inline __m256 Half(__m256 n) {
  return _mm256_round_ps(_mm256_mul_ps(n, Splat(0.5f)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// v > 10 becomes min(240, ((255 - v) div step + 100) * v div 100).
AM_AVX2_FMA inline __m256 Boosted(__m256 v, float step) {
  const __m256 factor = _mm256_add_ps(Quotient(_mm256_sub_ps(Splat(255), v), step), Splat(100));
  const __m256 boosted = _mm256_min_ps(Quotient(_mm256_mul_ps(factor, v), 100.f), Splat(240));
  return _mm256_blendv_ps(v, boosted, _mm256_cmp_ps(v, Splat(10), _CMP_GT_OQ));
}

// One channel of the conversion back from its hue in 0..240: the ramp of
// sixths as one clipped slope (0 at and past 160, rising to 40 by 40, falling
// from 120), scaled to 0..255.
AM_AVX2_FMA inline __m256 Channel(__m256 magic1, __m256 spread, __m256 hue) {
  const __m256 slope = _mm256_max_ps(_mm256_setzero_ps(), _mm256_min_ps(_mm256_min_ps(hue, Splat(HLSMAX / 6)),
                                                                        _mm256_sub_ps(Splat(HLSMAX * 2 / 3), hue)));
  const __m256 c = _mm256_add_ps(magic1, Quotient(_mm256_fmadd_ps(spread, slope, Splat(HLSMAX / 12)), HLSMAX / 6));
  return Quotient(_mm256_fmadd_ps(c, Splat(RGBMAX), Splat(HLSMAX / 2)), HLSMAX);
}

// Hue (0..240) shifted by a third either way and wrapped back.
AM_AVX2_FMA inline __m256 HueAbove(__m256 hue) {
  const __m256 h = _mm256_add_ps(hue, Splat(HLSMAX / 3));
  return _mm256_sub_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, Splat(HLSMAX), _CMP_GT_OQ), Splat(HLSMAX)));
}
AM_AVX2_FMA inline __m256 HueBelow(__m256 hue) {
  const __m256 h = _mm256_sub_ps(hue, Splat(HLSMAX / 3));
  return _mm256_add_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, _mm256_setzero_ps(), _CMP_LT_OQ), Splat(HLSMAX)));
}

// A channel's scaled distance from the maximum: ((cmax - c) * 40 + delta div 2) div delta.
AM_AVX2_FMA inline __m256 HueStep(__m256 cmax, __m256 c, __m256 halfDelta, __m256 perDelta) {
  return Quotient(_mm256_fmadd_ps(_mm256_sub_ps(cmax, c), Splat(HLSMAX / 6), halfDelta), perDelta);
}

// The model's round trip with the boost between, for eight pixels' channels.
AM_AVX2_FMA inline void BoostLanes8(__m256& r, __m256& g, __m256& b) {
  const __m256 cmax = _mm256_max_ps(r, _mm256_max_ps(g, b)), cmin = _mm256_min_ps(r, _mm256_min_ps(g, b));
  const __m256 sum = _mm256_add_ps(cmax, cmin), delta = _mm256_sub_ps(cmax, cmin);
  const __m256 l = Quotient(_mm256_fmadd_ps(sum, Splat(HLSMAX), Splat(RGBMAX)), 2 * RGBMAX);
  // Greys divide by nothing: their lanes divide by 1 and are replaced below.
  const __m256 den = _mm256_max_ps(
      _mm256_blendv_ps(_mm256_sub_ps(Splat(2 * RGBMAX), sum), sum, _mm256_cmp_ps(l, Splat(HLSMAX / 2), _CMP_LE_OQ)),
      Splat(1));
  const __m256 s = Quotient(_mm256_fmadd_ps(delta, Splat(HLSMAX), Half(den)), _mm256_div_ps(Splat(1), den));
  const __m256 perDelta = _mm256_div_ps(Splat(1), _mm256_max_ps(delta, Splat(1))), halfDelta = Half(delta);
  const __m256 rdelta = HueStep(cmax, r, halfDelta, perDelta), gdelta = HueStep(cmax, g, halfDelta, perDelta);
  const __m256 bdelta = HueStep(cmax, b, halfDelta, perDelta);
  __m256 hue = _mm256_add_ps(Splat(2 * HLSMAX / 3), _mm256_sub_ps(gdelta, rdelta));
  hue = _mm256_blendv_ps(hue, _mm256_add_ps(Splat(HLSMAX / 3), _mm256_sub_ps(rdelta, bdelta)),
                         _mm256_cmp_ps(g, cmax, _CMP_EQ_OQ));
  hue = _mm256_blendv_ps(hue, _mm256_sub_ps(bdelta, gdelta), _mm256_cmp_ps(r, cmax, _CMP_EQ_OQ));
  hue = _mm256_add_ps(hue, _mm256_and_ps(_mm256_cmp_ps(hue, _mm256_setzero_ps(), _CMP_LT_OQ), Splat(HLSMAX)));
  hue = _mm256_sub_ps(hue, _mm256_and_ps(_mm256_cmp_ps(hue, Splat(HLSMAX), _CMP_GT_OQ), Splat(HLSMAX)));
  const __m256 lb = Boosted(l, 28), sb = Boosted(s, 7);
  const __m256 darkMagic2 = Quotient(_mm256_fmadd_ps(lb, _mm256_add_ps(Splat(HLSMAX), sb), Splat(HLSMAX / 2)), HLSMAX);
  const __m256 lightMagic2 =
      _mm256_sub_ps(_mm256_add_ps(lb, sb), Quotient(_mm256_fmadd_ps(lb, sb, Splat(HLSMAX / 2)), HLSMAX));
  const __m256 magic2 = _mm256_blendv_ps(lightMagic2, darkMagic2, _mm256_cmp_ps(lb, Splat(HLSMAX / 2), _CMP_LE_OQ));
  const __m256 magic1 = _mm256_sub_ps(_mm256_add_ps(lb, lb), magic2), spread = _mm256_sub_ps(magic2, magic1);
  // A grey keeps no saturation and is scaled without rounding.
  const __m256 grey = _mm256_cmp_ps(delta, _mm256_setzero_ps(), _CMP_EQ_OQ);
  const __m256 v = Quotient(_mm256_mul_ps(lb, Splat(RGBMAX)), HLSMAX);
  r = _mm256_blendv_ps(Channel(magic1, spread, HueAbove(hue)), v, grey);
  g = _mm256_blendv_ps(Channel(magic1, spread, hue), v, grey);
  b = _mm256_blendv_ps(Channel(magic1, spread, HueBelow(hue)), v, grey);
}

// Eight pixels' channels as float lanes from exactly their 24 bytes, and back.
AM_AVX2_FMA inline __m256 ChannelOf(__m256i pixels, int c) {
  const __m256i order = _mm256_setr_epi8(c, -1, -1, -1, c + 3, -1, -1, -1, c + 6, -1, -1, -1, c + 9, -1, -1, -1, c, -1,
                                         -1, -1, c + 3, -1, -1, -1, c + 6, -1, -1, -1, c + 9, -1, -1, -1);
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, order));
}

struct Lanes8 {
  __m256 r, g, b;
};

AM_AVX2_FMA inline Lanes8 LoadPixels8(const uint8_t* s) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i high = _mm_alignr_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 16)), low, 12);
  const __m256i pixels = _mm256_set_m128i(high, low);
  return {ChannelOf(pixels, 2), ChannelOf(pixels, 1), ChannelOf(pixels, 0)};
}

AM_AVX2_FMA inline void StorePixels8(uint8_t* d, const Lanes8& p) {
  const __m256i packed = _mm256_or_si256(
      _mm256_cvttps_epi32(p.b),
      _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(p.g), 8), _mm256_slli_epi32(_mm256_cvttps_epi32(p.r), 16)));
  const __m256i bytes =
      _mm256_shuffle_epi8(packed, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                                   5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m128i first = _mm256_castsi256_si128(bytes), second = _mm256_extracti128_si256(bytes, 1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(first, _mm_slli_si128(second, 12)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm_srli_si128(second, 4));
}

// Two runs of eight side by side: one run's chain of dependent steps is long,
// and the other's fills its waits.
AM_AVX2_FMA void BoostRowAvx2(const BoostTables& t, const uint8_t* s, uint8_t* d, int width) {
  int x = 0;
  for (; x + 16 <= width; x += 16, s += 48, d += 48) {
    Lanes8 p = LoadPixels8(s), q = LoadPixels8(s + 24);
    BoostLanes8(p.r, p.g, p.b);
    BoostLanes8(q.r, q.g, q.b);
    StorePixels8(d, p);
    StorePixels8(d + 24, q);
  }
  for (; x + 8 <= width; x += 8, s += 24, d += 24) {
    Lanes8 p = LoadPixels8(s);
    BoostLanes8(p.r, p.g, p.b);
    StorePixels8(d, p);
  }
  for (; x < width; ++x, s += 3, d += 3) {
    const TColor boosted = BoostedColour(t, s[2], s[1], s[0]);
    d[0] = static_cast<uint8_t>(GetBValue(boosted));
    d[1] = static_cast<uint8_t>(GetGValue(boosted));
    d[2] = static_cast<uint8_t>(GetRValue(boosted));
  }
}

bool WideBoostAvailable() { return WideFmaAvailable(); }

}  // namespace
#pragma GCC diagnostic pop
#else
namespace {
bool WideBoostAvailable() { return false; }
void BoostRowAvx2(const BoostTables&, const uint8_t*, uint8_t*, int) {}
}  // namespace
#endif

namespace {
BoostLanes boostLanes = BoostLanes::Widest;
}  // namespace

void UseBoostLanes(BoostLanes lanes) { boostLanes = lanes; }

void BoostSaturationAndLight(const TBitmap& src, TBitmap& dst) {
  RequireWorkBitmap(src, "BoostSaturationAndLight");
  RequireWorkBitmap(dst, "BoostSaturationAndLight");
  if (dst.Width() < src.Width() || dst.Height() < src.Height())
    throw ERangeError("BoostSaturationAndLight: the destination is smaller than the source");
  const BoostTables& t = GetBoostTables();
  if (boostLanes == BoostLanes::Widest && WideBoostAvailable()) {
    ParallelRows(src.Height(), BandRows(src.Width(), 64), [&](int first, int end) {
      for (int y = first; y < end; ++y) BoostRowAvx2(t, src.ScanLine(y), dst.ScanLine(y), src.Width());
    });
    return;
  }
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
