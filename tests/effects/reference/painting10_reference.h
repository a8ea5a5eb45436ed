/*
 * Paints brush strokes onto a white canvas while the level L falls from about 1800 to 4 * minSize,
 * then sharpens the result. Each attempt picks a place, takes direction and colour from the
 * saturated source, and drags the brush tip along a line, blending into what is already painted.
 * Attempts share the generator, the canvas and the size of the last stroke, so their order fixes
 * the picture. Note that `src` itself is changed.
 */
#pragma once
// Painting 10 as written: every stamp walks its whole window, measures each
// pixel's distance from the stamp's centre with a square root and works out
// the stroke colour, the alpha and the weakening pixel by pixel. The
// reference the renderer must match pixel for pixel (the display and
// progress calls left out: they change no pixel and draw nothing).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/filters.h"
#include "imaging/render_context.h"
#include "imaging/tone.h"
#include "platform/core/arith.h"
#include "platform/core/random.h"

namespace plain {

inline void RenderPainting10(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int iterations,
                             int abstraction, int strength, int saturation) {
  RandSeed = 69006;
  const int w = src.Width(), h = src.Height();
  dst.Assign(src);
  dst.Fill(clWhite);
  // 128 leaves the saturation change at 0; 192 gives 50.
  ChangeSaturation(ctx, src, (saturation - 128) * 100 / 128);
  TBitmap tip;
  tip.Assign(ctx.Picture(Artwork::PaintBrush3D));
  const int A = strength / 2 + 128;
  for (int y = 0; y < tip.Height(); ++y)
    for (int x = 0; x < tip.Width(); ++x) {
      uint8_t& a = tip.ScanLine(y)[x * 4 + 3];
      // Strength sets the tip's overall opacity: alpha 200 with A = 192 becomes 150.
      a = static_cast<uint8_t>(std::min(a * A / 255, 255));
    }
  const int tipW = tip.Width(), tipH = tip.Height(), halfW = tipW / 2, halfH = tipH / 2, S3 = A / 3;
  auto S = [&](int x, int y) { return src.ScanLine(y) + x * 3; };
  auto D = [&](int x, int y) { return dst.ScanLine(y) + x * 3; };
  auto T = [&](int x, int y) { return tip.ScanLine(y) + x * 4; };
  // Without an inner pixel there is no place with all eight neighbours, so only the white canvas
  // is sharpened.
  if (w < 3 || h < 3) {
    for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
    return;
  }

  int prevWidth = 0, prevLength = 0;
  // One attempt; false when the stroke ends over its budget.
  auto attempt = [&](int L) {
    int x = Random(w - 2) + 1, y = Random(h - 2) + 1;
    // High levels look for bare white canvas, redrawing the place up to 249 times, and then take
    // the last one found.
    if (L >= 1500)
      for (int tries = 1; tries < 250 && D(x, y)[0] + D(x, y)[1] + D(x, y)[2] < 765; ++tries) {
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
      }
    int Gx = 0, Gy = 0;
    for (int c = 0; c < 3; ++c) {
      const int gy = 3 * S(x - 1, y - 1)[c] + 10 * S(x, y - 1)[c] + 3 * S(x + 1, y - 1)[c] - 3 * S(x - 1, y + 1)[c] -
                     10 * S(x, y + 1)[c] - 3 * S(x + 1, y + 1)[c];
      const int gx = 3 * S(x - 1, y - 1)[c] + 10 * S(x - 1, y)[c] + 3 * S(x - 1, y + 1)[c] - 3 * S(x + 1, y - 1)[c] -
                     10 * S(x + 1, y)[c] - 3 * S(x + 1, y + 1)[c];
      if (c == 0 || gy > Gy) Gy = gy;
      if (c == 0 || gx > Gx) Gx = gx;
    }
    int mag = std::abs(Gx) + std::abs(Gy);
    const int t = Random(abstraction);
    // Too weak a gradient skips the stroke but returns true, so the batch goes on. With
    // abstraction 20 the sum must reach 181 to 200, depending on t; from L = 1700 up every attempt
    // paints.
    if (!(mag >= abstraction * 10 - t || L >= 1700)) return true;
    mag = (mag >> 7) + 1;
    // i divides the alpha later. After a stroke of width 20 and length 28 with mag 8, the range is
    // 48 / 6 - 2 = 6, so i is 1 to 6, capped at 5.
    const int i = std::min(Random(std::max((prevWidth + prevLength) / 6 - mag / 4, 0)) + 1, 5);
    const int R = S(x, y)[2], G = S(x, y)[1], B = S(x, y)[0];
    const int R2 = std::min(2 * R, 255), G2 = std::min(2 * G, 255), B2 = std::min(2 * B, 255);
    long double theta;
    if (mag > 1)
      theta = std::atan2(static_cast<long double>(static_cast<float>(Gy)),
                         static_cast<long double>(static_cast<float>(Gx))) +
              1.5707L;
    else
      theta = Random(628) / 100.0L;
    int length = Random(L / 80 + mag / 2) + 2;
    int width = Random(L / 65) + 1;
    if (L >= 1700) {
      length = std::max(std::min<int>(tipW, static_cast<int>(Floor(length * 180.0L)) / 100), 20);
      width = std::max(std::min<int>(tipH, static_cast<int>(Floor(width * 220.0L)) / 100), 20);
    }
    if (width >= tipH) width = tipH - 1;
    // Remembered here, so a stroke that later breaks off over its budget still counts for the next
    // one.
    prevWidth = width;
    prevLength = length;
    const int dx = static_cast<int>(Floor(std::cos(theta) * length)),
              dy = static_cast<int>(Floor(std::sin(theta) * length));
    const int x1 = x - dx, y1 = y - dy, x2 = x + dx, y2 = y + dy;
    // Holding the box to half the tip keeps the lookup at halfW + xx - px inside the tip bitmap.
    const int rx = std::min(halfW, width * 143 / 100), ry = std::min(halfH, width * 143 / 100);
    const int budget = L > 1700 ? 3 * width * length : width * length;
    int Z = 0;
    const int Dn =
        static_cast<int>(Floor(std::sqrt(static_cast<long double>((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)))));
    // A line shorter than one pixel has Dn = 0 and lays no stamp, which also keeps the divisions
    // by Dn from running.
    for (int s = 1; s <= Dn; ++s) {
      const int px = (x2 * s + (Dn - s) * x1) / Dn, py = (y2 * s + (Dn - s) * y1) / Dn;
      for (int yy = std::max(py - ry, 0); yy <= std::min(h - 1, py + ry - 1); ++yy)
        for (int xx = std::max(px - rx, 0); xx <= std::min(w - 1, px + rx - 1); ++xx) {
          if (std::sqrt(static_cast<long double>((xx - px) * (xx - px) + (yy - py) * (yy - py))) > width) continue;
          const uint8_t* tp = T(halfW + xx - px, halfH + yy - py);
          int a = tp[3];
          if (a < 15) continue;
          const int shade = 255 - tp[2];
          // Thin alpha leans towards the doubled colour: R = 100 with a = 64 gives (200 * 192 +
          // 100 * 64) >> 8 = 175.
          const int c[3] = {(B2 * (256 - a) + B * a) >> 8, (G2 * (256 - a) + G * a) >> 8,
                            (R2 * (256 - a) + R * a) >> 8};
          a = L > 1700 ? a * 10 / 15 : a / i;
          const uint8_t* sp = S(xx, yy);
          const int diff = std::abs(sp[0] - c[0]) + std::abs(sp[1] - c[1]) + std::abs(sp[2] - c[2]) + 1;
          if (diff >= 500) {
            ++Z;
            // Stopping here leaves the pixels already blended in place, and the false result ends
            // the batch.
            if (L < 1700 && Z > budget) return false;
          }
          // The further the colour is from the source, the more alpha is lost. A diff of 44 costs
          // 20 here, 24 in the second case and 36 in the last.
          if (S3 + 4 * minSize + 50 >= L && width <= 25 && length <= 25 && mag >= 10)
            a = std::max(a - diff * 10 / 22, 0);
          else if (diff < S3 + 1 || (width < 5 && length < 5 && mag > 16))
            a = std::max(a - diff * 10 / 18, 0);
          else
            a = std::max(a - diff * 10 / 12, 0);
          if (a >= 5) {
            uint8_t* dp = D(xx, yy);
            for (int k = 0; k < 3; ++k)
              dp[k] = static_cast<uint8_t>((dp[k] * (256 - a) + ((shade * a * c[k]) >> 8)) >> 8);
          }
        }
    }
    return true;
  };

  const int n = std::max((w / 20) * (h / 20) / 100, 1);
  int m = 0;
  for (int L = 1800 + std::min(iterations / 2, 50); L >= 4 * minSize; --L) {
    // m stays 0 down to L = 1561, giving one attempt a batch. At L = 800 it is 20, and it is
    // tripled over the last 500 levels.
    if (L <= 1570) {
      m = (1600 - L) / 40;
      if (L <= 4 * minSize + 500) m *= 3;
    }
    for (int batch = 0; batch < n; ++batch) {
      // Odd levels draw no numbers at all.
      if (L % 2 != 0) continue;
      for (int k = 0; k < m * iterations / 40 + 1; ++k)
        if (!attempt(L)) break;
    }
  }
  for (int k = 0; k < 3; ++k) SharpenBitmap(dst);
}

}  // namespace plain
