#pragma once
// Painting 1's walking stage as written: every step reads its pixels from
// the picture and draws each number from the generator in turn, one pass
// after another. The reference the walk must match pixel for pixel.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/hls.h"
#include "platform/core/random.h"

namespace plain {

// Passes 0..strength over `dst` with colour blending `blending`; with
// `stopPass` set, the walk ends after step `stopStep` of that pass, as a
// stop seen at the event loop before the step ends it.
inline void WalkPainting1(TBitmap& dst, int blending, int strength, int stopPass = -1, int64_t stopStep = 0) {
  const int w = dst.Width(), h = dst.Height();
  auto at = [&](int x, int y) { return dst.ScanLine(y) + x * 3; };
  int x = 0, y = 0, best = 10000, stepX = -100, stepY = 0, k = 0;
  for (int i = 0; i <= strength; ++i) {
    stepX = -100;
    k = 0;
    for (int64_t j = 0; j <= static_cast<int64_t>(w) * h; ++j) {
      if (blending > best && best > 3 && k <= 10) {
        x += stepX;
        y += stepY;
      } else {
        k = 0;
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
      }
      if (x < 1 || x > w - 2 || y < 1 || y > h - 2) {
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
      }
      const uint8_t* p = at(x, y);
      int cB = p[0], cG = p[1], cR = p[2];
      if (j % ((strength / 2 + 210) - blending / 2) == 0) {
        int hue, light, sat;
        ColorRGBToHLS(cR + cG * 256 + cB * 65536, hue, light, sat);
        sat = std::min(sat * 102 / 100, 240);
        const TColor c = ColorHLSToRGB(hue, light, sat);
        cR = c & 0xFF;
        cG = (c >> 8) & 0xFF;
        cB = (c >> 16) & 0xFF;
      }
      best = 500;
      stepX = -100;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          if (dx == 0 && dy == 0) continue;
          const uint8_t* n = at(x + dx, y + dy);
          const int d = std::abs(n[0] - p[0]) + std::abs(n[1] - p[1]) + std::abs(n[2] - p[2]);
          const int r = Random(3);
          if (d <= best - r && d > 3) {
            best = d;
            stepX = dx;
            stepY = dy;
          }
        }
      ++k;
      if (best <= blending + 15) {
        uint8_t* n = at(x + stepX, y + stepY);
        uint8_t* here = at(x, y);
        if (best <= blending / 5 + 5) {
          n[0] = static_cast<uint8_t>(cB);
          n[1] = static_cast<uint8_t>(cG);
          n[2] = static_cast<uint8_t>(cR);
        } else {
          const int lift = static_cast<int>(j % 8) / 5;
          const int b = std::min(lift + (n[0] + cB) / 2, 255), g = std::min(lift + (n[1] + cG) / 2, 255),
                    r = std::min(lift + (n[2] + cR) / 2, 255);
          here[0] = n[0] = static_cast<uint8_t>(b);
          here[1] = n[1] = static_cast<uint8_t>(g);
          here[2] = n[2] = static_cast<uint8_t>(r);
        }
      }
      if (i == stopPass && j == stopStep) return;
    }
  }
}

}  // namespace plain
