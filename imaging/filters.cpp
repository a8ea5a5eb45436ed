#include "imaging/filters.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imaging/parallel.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"

// The three 3 x 3 filters compute every value from the unchanged input.
// They write each row in place once its input rows are saved: the row above
// and the row itself are kept as copies, the row below is not yet changed.

namespace {

// Calls fn(y, above, row, below, out) for every row y, the three input rows
// unchanged (above is null on the top row, below on the bottom row) and out
// the picture's row y, which holds the input until fn writes it. Bands of
// rows run on all threads; the rows just outside each band, which its
// neighbours change, are saved before any band starts.
template <class Fn>
void ForEachRowWithInput(TBitmap& bmp, Fn fn) {
  const int h = bmp.Height();
  if (h == 0) return;
  const size_t rowBytes = bmp.RowBytes();
  const int bands = std::clamp(h / BandRows(bmp.Width(), 32), 1, WorkerThreads() * 4);
  auto bandStart = [&](int b) { return static_cast<int>(static_cast<int64_t>(h) * b / bands); };
  // Band b's row above and row below, as they are before anything changes.
  std::vector<uint8_t> edges(static_cast<size_t>(bands) * 2 * rowBytes);
  auto edge = [&](int b, int side) { return edges.data() + (static_cast<size_t>(b) * 2 + side) * rowBytes; };
  for (int b = 0; b < bands; ++b) {
    if (b > 0) std::copy_n(bmp.ScanLine(bandStart(b) - 1), rowBytes, edge(b, 0));
    if (b + 1 < bands) std::copy_n(bmp.ScanLine(bandStart(b + 1)), rowBytes, edge(b, 1));
  }
  ParallelRows(bands, 1, [&](int firstBand, int endBand) {
    for (int b = firstBand; b < endBand; ++b) {
      const int y0 = bandStart(b), y1 = bandStart(b + 1);
      std::vector<uint8_t> above(rowBytes), here(bmp.ScanLine(y0), bmp.ScanLine(y0) + rowBytes);
      if (b > 0) std::copy_n(edge(b, 0), rowBytes, above.data());
      for (int y = y0; y < y1; ++y) {
        const uint8_t* below = y + 1 >= h ? nullptr : y + 1 < y1 ? bmp.ScanLine(y + 1) : edge(b, 1);
        fn(y, y > 0 ? above.data() : nullptr, here.data(), below, bmp.ScanLine(y));
        std::swap(above, here);
        if (below) std::copy_n(below, rowBytes, here.data());
      }
    }
  });
}

// out[i] = value(a, m, b, i) for the channel bytes i of the interior pixels
// (rows 1..H-2, columns 1..W-2); the neighbours of byte i are at i - 3 and
// i + 3.
template <class Fn>
void ForEachInterior(TBitmap& bmp, Fn value) {
  const int stride = bmp.Width() * 3;
  ForEachRowWithInput(bmp, [&](int, const uint8_t* a, const uint8_t* m, const uint8_t* b, uint8_t* __restrict d) {
    if (!a || !b) return;
    for (int i = 3; i < stride - 3; ++i) d[i] = static_cast<uint8_t>(value(a, m, b, i));
  });
}

int Sum3x3(const uint8_t* a, const uint8_t* m, const uint8_t* b, int i) {
  return a[i - 3] + a[i] + a[i + 3] + m[i - 3] + m[i] + m[i + 3] + b[i - 3] + b[i] + b[i + 3];
}

}  // namespace

void SoftenBitmap(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "SoftenBitmap");
  const int w = bmp.Width(), stride = w * 3;
  ForEachRowWithInput(bmp, [&](int, const uint8_t* a, const uint8_t* m, const uint8_t* b, uint8_t* __restrict d) {
    if (!a || !b) {
      // Top and bottom rows: along the row; the corners stay.
      for (int i = 3; i < stride - 3; ++i) d[i] = static_cast<uint8_t>((m[i - 3] + m[i] + m[i + 3]) / 3);
      return;
    }
    // Interior: a third of the pixel and two thirds of its 3 x 3 mean.
    for (int i = 3; i < stride - 3; ++i) d[i] = static_cast<uint8_t>((m[i] + 2 * (Sum3x3(a, m, b, i) / 9)) / 3);
    // Left and right columns: along the column.
    for (const int x : {0, w - 1})
      for (int c = 0; c < 3; ++c) {
        const int i = x * 3 + c;
        d[i] = static_cast<uint8_t>((a[i] + m[i] + b[i]) / 3);
      }
  });
}

void BoxBlur3x3(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "BoxBlur3x3");
  ForEachInterior(bmp,
                  [](const uint8_t* a, const uint8_t* m, const uint8_t* b, int i) { return Sum3x3(a, m, b, i) / 9; });
}

void SharpenBitmap(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "SharpenBitmap");
  ForEachInterior(bmp, [](const uint8_t* a, const uint8_t* m, const uint8_t* b, int i) {
    const int n = (Sum3x3(a, m, b, i) - m[i]) >> 3;
    const int t = std::max(0, 5 * m[i] - n);
    return t < 1024 ? t / 4 : 255;
  });
}

void SharpenAdaptive(const TBitmap& src, TBitmap& dst, int amount) {
  RequireWorkBitmap(src, "SharpenAdaptive");
  RequireWorkBitmap(dst, "SharpenAdaptive");
  if (amount >= 256) throw ERangeError("SharpenAdaptive: the amount must be below 256");
  if (dst.Width() < src.Width() || dst.Height() < src.Height())
    throw ERangeError("SharpenAdaptive: the destination is smaller than the source");
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 5) return;
  // Src and Dst may be one bitmap: samples are read through `src` as the
  // scan goes, so the pixels above and to the left are already sharpened.
  std::vector<const uint8_t*> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = src.ScanLine(y);
  const int divisor = 256 - amount;
  for (int y = 2; y < h - 2; ++y) {
    uint8_t* d = dst.ScanLine(y);
    for (int x = 2; x < w - 2; ++x) {
      int mean[3] = {0, 0, 0};
      // The four columns beside the centre one, each without the sample on
      // the main diagonal (row offset equal to column offset).
      for (int i = -2; i <= 2; ++i) {
        if (i == 0) continue;
        for (int j = -2; j <= 2; ++j) {
          if (j == i) continue;
          const uint8_t* p = rows[y + j] + (x + i) * 3;
          mean[0] += p[0];
          mean[1] += p[1];
          mean[2] += p[2];
        }
      }
      const uint8_t* own = rows[y] + x * 3;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        mean[c] /= 24;
        v[c] = own[c];
      }
      const int dev = std::abs((v[2] - mean[2]) + (v[1] - mean[1]) + (v[0] - mean[0])) / 3;
      for (int c = 0; c < 3; ++c)
        d[x * 3 + c] = static_cast<uint8_t>(std::clamp(v[c] + ((v[c] - mean[c]) * dev) / divisor, 0, 255));
    }
  }
}
