/*
 * Paints a picture with brush stamps in two stages. The first scans the pixels in rows, fits ten
 * turned copies of the brush tip at chosen places, keeps the best fit in a map and stamps it if
 * its error is low enough. The second goes through the map block by block and stamps the
 * best-fitting places again on top. RandSeed is fixed at the start and every draw moves it on, so
 * the order and number of Random calls are part of the result.
 */
#pragma once
// The brush-stamp engine as its definition gives it: a map cell for every
// pixel, the contrast map as a picture, every footprint visited whole, each
// block scanned afresh for every selected stroke. Pixels only (no progress,
// preview or stop). Tests and benchmarks compare the fast engine with it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imaging/render_context.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"

namespace plain {

// The canvas must be at least as large as the source, whose width and height bound all the writes,
// and count may be at most 2500 because of the lists in the second stage. A stop returns at once
// and leaves the canvas as far as it was painted.
inline void PaintBrushStrokes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int count, int range,
                              int pass) {
  if (ctx.StopRequested()) return;
  if (size % 2 != 0) ++size;
  const int half = size / 2;
  const int W = src.Width(), H = src.Height();
  RandSeed = 1969;

  struct Cell {
    int tip = 0;
    int32_t error = 99999999;
    int r = 0, g = 0, b = 0;
  };
  std::vector<Cell> map(static_cast<size_t>(W) * H);
  // The map runs column by column, unlike the bitmaps, which run row by row.
  auto cell = [&](int x, int y) -> Cell& { return map[static_cast<size_t>(x) * H + y]; };

  TBitmap contrast(W, H);
  contrast.Fill(clBlack);
  // The outermost ring lacks a full set of eight neighbours and stays 0, so it counts as flat.
  for (int y = 1; y <= H - 2; ++y)
    for (int x = 1; x <= W - 2; ++x) {
      int own[3], mean[3];
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int v = -1; v <= 1; ++v)
          for (int u = -1; u <= 1; ++u)
            if (u != 0 || v != 0) sum += src.ScanLine(y + v)[(x + u) * 3 + c];
        mean[c] = sum >> 3;
        own[c] = src.ScanLine(y)[x * 3 + c];
      }
      const int value = (std::abs(own[2] - mean[2]) + std::abs(own[1] - mean[1]) + std::abs(own[0] - mean[0])) / 3;
      uint8_t* p = contrast.ScanLine(y) + x * 3;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(value);
    }
  auto E = [&](int x, int y) { return static_cast<int>(contrast.Bits()[(static_cast<size_t>(y) * W + x) * 3 + 2]); };

  TBitmap& brush = ctx.Picture(Artwork::BrushImage);
  if (ctx.UseCustomBrush()) {
    brush.Assign(ctx.Picture(Artwork::CustomBrush));
  } else {
    brush.SetPixelFormat(pf24bit);
    brush.SetSize(250, 250);
    ExtractTile(ctx.Picture(Artwork::BrushTips), brush, 250, 250, 1, pass == 1 ? 2 : 7);
  }
  std::vector<TBitmap> tips(10);
  // The tips are 18 degrees apart, so ten cover a half turn; 0 and 90 degrees go through the
  // right-angle copy instead of the general rotation.
  for (int t = 0; t < 10; ++t) {
    tips[t].SetSize(size, size);
    ResampleBilinear16(brush, tips[t]);
    if (t == 0)
      Rotate90Copy(0, tips[t], tips[t]);
    else if (t == 5)
      Rotate90Copy(90, tips[t], tips[t]);
    else
      RotateBitmapKeepSize(ctx, tips[t], tips[t], t * 18);
  }
  auto red = [&](int t, int i, int j) { return static_cast<int>(tips[t].Bits()[(j * size + i) * 3 + 2]); };

  int64_t D = 0;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i)
      if (red(0, i, j) < 245) D += 255 - red(0, i, j);
  // The allowance grows with the ink in the tip, since a stroke's error is summed over its inked
  // pixels. Slider 2 at 50 gives 75 / 5 = 15 times the ink, and a higher setting makes it
  // stricter.
  D = (125 - ctx.Slider(2)) * D / 5;

  auto at = [](const TBitmap& b, int x, int y) { return b.Bits() + (static_cast<size_t>(y) * b.Width() + x) * 3; };
  auto at_mut = [](TBitmap& b, int x, int y) { return b.Bits() + (static_cast<size_t>(y) * b.Width() + x) * 3; };

  int C = 0;
  for (int y = 0; y <= H - 1; ++y) {
    for (int x = 0; x <= W - 1; ++x) {
      // Drawn for each pixel, even one skipped below; moving it after the test would shift every
      // later random number.
      const int64_t T = D + Random(static_cast<int>(D >> 3));
      if (E(x, y) >= 5) C = 0;
      if (C > 0) C = C - 1;
      const int r = Random(range);
      // With range 100 a flat pixel passes only on 97, 98 or 99, while contrast 50 passes from 47
      // up, so strokes gather on detail.
      if (r < 97 - E(x, y) || C != 0) continue;
      if (ctx.StopRequested()) return;
      Cell& m = cell(x, y);
      for (int t = 0; t < 10; ++t) {
        int64_t sR = 0, sG = 0, sB = 0, n = 0;
        for (int j = 0; j < size; ++j)
          for (int i = 0; i < size; ++i) {
            const int u = x + i - half, v = y + j - half;
            if (red(t, i, j) < 245 && u >= 0 && u <= W - 1 && v >= 0 && v <= H - 1) {
              const uint8_t* p = at(src, u, v);
              sB += p[0];
              sG += p[1];
              sR += p[2];
              ++n;
            }
          }
        int mR = 0, mG = 0, mB = 0;
        if (n > 0) {
          mR = static_cast<int>(sR / n);
          mG = static_cast<int>(sG / n);
          mB = static_cast<int>(sB / n);
        }
        // Errors are weighted by ink, and w above 10 picks the same pixels as red below 245 in the
        // averages.
        int32_t error = 0;
        for (int v = std::max(0, y - half); v < std::min(H, y + half); ++v)
          for (int u = std::max(0, x - half); u < std::min(W, x + half); ++u) {
            const int w = 255 - red(t, u - x + half, v - y + half);
            if (w <= 10) continue;
            const uint8_t* p = at(src, u, v);
            error += ((std::abs(p[2] - mR) + std::abs(p[1] - mG) + std::abs(p[0] - mB)) * w) >> 5;
          }
        // The strict comparison lets the earlier tip win a tie. The cell keeps its fit even if the
        // stroke is rejected next.
        if (m.error > error) m = {t, error, mR, mG, mB};
      }
      if (m.error > T) continue;
      // A very good fit thins out the strokes after it: slider 1 at 100 gives 33 - 12 = 21, which
      // skips the next 20 pixels unless contrast of 5 or more clears the count.
      if (m.error <= (T >> 3)) C = 33 - (ctx.Slider(1) >> 3);
      const int e = std::min(E(x, y), 12), J = 14 - e;
      // Flat places have J = 14 and shift by -7 to 6, sharp ones J = 2 and shift by -1 or 0.
      const int dx = Random(J) - J / 2;
      const int dy = Random(J) - J / 2;
      // Trimming both sides by the shift keeps the tip indices within 0 to size - 1.
      for (int v = y - half + std::abs(dy); v <= y + half - 1 - std::abs(dy); ++v)
        for (int u = x - half + std::abs(dx); u <= x + half - 1 - std::abs(dx); ++u) {
          if (u < 0 || v < 0 || u >= W || v >= H) continue;
          const int a = red(m.tip, u - x + half - dx, v - y + half - dy);
          if (a >= 245) continue;
          uint8_t* p = at_mut(dst, u, v);
          // The weights add up to 255 but the shift divides by 256, so white on white becomes 254.
          p[0] = static_cast<uint8_t>((p[0] * a + m.b * (255 - a)) >> 8);
          p[1] = static_cast<uint8_t>((p[1] * a + m.g * (255 - a)) >> 8);
          p[2] = static_cast<uint8_t>((p[2] * a + m.r * (255 - a)) >> 8);
        }
    }
  }

  std::vector<int> listX(2501, 0), listY(2501, 0);
  // This limit is 0.4 of D, below any T, so the strokes chosen here were already stamped once with
  // a shift.
  const int64_t D2 = D * 100 / 250;
  TBitmap buffer(size, size);
  // Blocks are centred on multiples of size and the outer ones are left out. With W = 100 and size
  // = 20 the last block spans 70 to 89, so footprints end by 98 and need no clipping.
  for (int by = H / size - 1; by >= 1; --by)
    for (int bx = W / size - 1; bx >= 1; --bx) {
      int k = count;
      bool stopped = false;
      for (; k >= 0; --k) {
        int32_t smallest = 99999999;
        int px = 0, py = 0;
        for (int u = bx * size - half; u <= bx * size + half - 1; ++u)
          for (int v = by * size - half; v <= by * size + half - 1; ++v)
            if (cell(u, v).error < smallest) {
              smallest = cell(u, v).error;
              px = u;
              py = v;
            }
        listX[k] = px;
        listY[k] = py;
        // Voiding only the error lets the next round find the next best cell; tip and colour stay
        // for the stamping.
        cell(px, py).error = 99999999;
        if (smallest > D2) {
          stopped = true;
          break;
        }
      }
      // The list fills from the top down, so drawing upwards puts the best fit last, on top. If
      // the first pick is refused, this is count + 1 and nothing is drawn.
      const int firstAccepted = stopped ? k + 1 : 0;
      for (int s = firstAccepted; s <= count; ++s) {
        const int px = listX[s], py = listY[s];
        if (px == 0 || py == 0) continue;
        const Cell& m = cell(px, py);
        for (int j = 0; j < size; ++j)
          for (int i = 0; i < size; ++i) {
            const uint8_t* p = at(dst, px - half + i, py - half + j);
            std::copy(p, p + 3, at_mut(buffer, i, j));
          }
        const int M[3] = {m.b, m.g, m.r};
        const bool plainStamp = count - s > 2 || E(px, py) < 10;
        for (int j = 0; j < size; ++j)
          for (int i = 0; i < size; ++i) {
            const int a = red(m.tip, i, j);
            uint8_t* p = at_mut(buffer, i, j);
            if (plainStamp) {
              if (a >= 245) continue;
              for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + M[c] * (255 - a)) >> 8);
            } else {
              if (a >= 240) continue;
              for (int c = 0; c < 3; ++c) {
                // The clamp is needed at both ends: M = 0 on the last stroke gives -1, and M = 255
                // two strokes earlier gives 256.
                const int q = std::clamp(std::abs(count - s) + M[c] - 1, 0, 255);
                p[c] = static_cast<uint8_t>(((p[c] * 50 + q * 50) / 100 + ((p[c] * a + M[c] * (255 - a)) >> 8)) >> 1);
              }
            }
          }
        for (int j = 0; j < size; ++j)
          for (int i = 0; i < size; ++i) {
            const uint8_t* p = at(buffer, i, j);
            std::copy(p, p + 3, at_mut(dst, px - half + i, py - half + j));
          }
      }
      if (ctx.StopRequested()) return;
    }
}

}  // namespace plain
