/*
 * Covers a white canvas with irregular one-colour blobs, then lightens it and darkens it along the
 * edges. Each blob looks for a spot where canvas and source differ, sends out 150 rays that stop
 * as the source colour drifts away, and joins their ends into a polygon on `layer`. The polygon
 * gets a paper relief and is mixed into `dst`, which later blobs read again. The paper table must
 * be ready before its entries are read, and the single generator makes the order of blobs and
 * pixels part of the result.
 */
#pragma once
// Painting 9 as written: every blob copies its box into the layer, draws
// the polygon, lays the relief and blends the whole box, one draw a pixel.
// The reference the renderer must match pixel for pixel.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effects/painting/edge_strokes.h"
#include "imaging/paper_textures.h"
#include "platform/core/arith.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/hls.h"

namespace plain {

// With `stopAfterBlobs`, the run ends after that many blobs, as a stop
// request then ends it: without the lightening and the edge pass.
inline void RenderPainting9(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int iterations, int brushSize,
                            int brushPrecision, int edgeIntensity, int lightness, int stopAfterBlobs = -1) {
  const int w = src.Width(), h = src.Height();
  // Scales the cost of each ray step, so small brushes give small blobs: brushSize 255 gives 1, 55
  // gives 11.
  const int k = (255 - brushSize) / 20 + 1;
  dst.Fill(clWhite);
  RandSeed = 1969;
  EnsurePaperTextures(ctx);
  const int mean = WatercolorTextureTable[1024][768];
  float cs[150], sn[150];
  // 150 steps of 0.0419 make 6.285, just about a full turn. The rounding to float carries into the
  // ray pixels and polygon corners.
  for (int i = 0; i < 150; ++i) {
    cs[i] = static_cast<float>(std::cos(i * 0.0419L));
    sn[i] = static_cast<float>(std::sin(i * 0.0419L));
  }
  TBitmap layer(dst);
  TBitmap edges(w, h);
  if (edgeIntensity > 0) DrawEdgeStrokes(ctx, src, edges, 50 - edgeIntensity / 8, 210, 15);
  auto S = [&](int x, int y) { return src.ScanLine(y) + x * 3; };
  auto D = [&](int x, int y) { return dst.ScanLine(y) + x * 3; };
  auto Lp = [&](int x, int y) { return layer.ScanLine(y) + x * 3; };
  const int n = std::clamp(static_cast<int>(static_cast<int64_t>(w) * h / 40000), 1, 100);
  const int p = 105 - brushPrecision;
  int blobsDone = 0;
  for (int it = 0; it <= 75 * iterations; ++it) {
    for (int blob = 0; blob <= n; ++blob) {
      // The count starts at 0, so the default of -1 does not match, and 0 stops before the first
      // blob. Blobs that are given up count too.
      if (blobsDone++ == stopAfterBlobs) return;
      int d = 0, tries = 0, cx = 0, cy = 0, R = 0, G = 0, B = 0;
      const int tol = Random(p * 6) + p * 2;
      bool given = false;
      while (d <= tol) {
        cx = Random(w - 1);
        cy = Random(h - 1);
        // Early rounds favour bare canvas, with up to four redraws for each try.
        if (it < 12 * iterations)
          for (int i = 0; i < 4 && D(cx, cy)[0] + D(cx, cy)[1] + D(cx, cy)[2] < 765; ++i) {
            cx = Random(w - 1);
            cy = Random(h - 1);
          }
        B = S(cx, cy)[0];
        G = S(cx, cy)[1];
        R = S(cx, cy)[2];
        const uint8_t* c = D(cx, cy);
        d = std::abs(c[0] - B) + std::abs(c[1] - G) + std::abs(c[2] - R);
        // Bare canvas over a source that is not near white is taken at once, whatever the
        // tolerance.
        if (c[0] + c[1] + c[2] == 765 && R + G + B < 700) break;
        // The tenth try gives up even if its own d is above the tolerance, since this comes before
        // the loop test.
        if (++tries == 10) {
          given = true;
          break;
        }
      }
      if (given) continue;
      int minX = w, minY = h, maxX = 0, maxY = 0, prevR = 0;
      std::vector<TPoint> pts(150);
      for (int v = 0; v < 150; ++v) {
        int r = 1;
        // Starts at 1850 and loses one every 50 rounds, so later blobs tend to be slightly
        // smaller.
        int budget = (185000 - 2 * it) / 100;
        while (budget > 0) {
          const int px = static_cast<int>(Floor(r * static_cast<long double>(cs[v]))) + cx;
          const int py = static_cast<int>(Floor(r * static_cast<long double>(sn[v]))) + cy;
          if (px < 0 || px >= w || py < 0 || py >= h) break;
          minX = std::min(minX, px);
          maxX = std::max(maxX, px);
          minY = std::min(minY, py);
          maxY = std::max(maxY, py);
          const uint8_t* s = S(px, py);
          const uint8_t* c = D(px, py);
          const int e1 = std::abs(s[0] - B) + std::abs(s[1] - G) + std::abs(s[2] - R);
          const int e2 = std::abs(c[0] - B) + std::abs(c[1] - G) + std::abs(c[2] - R);
          // A badly matching canvas makes a step cheaper: e1 = 140 and e2 = 190 cost 130, doubled
          // to 260. The cost can be zero or negative, and then only the picture's border ends the
          // ray.
          int cost = e1 - e2 / 19;
          if (cost > 300)
            cost *= 4;
          else if (cost > 120)
            cost *= 2;
          budget -= cost * k;
          ++r;
        }
        // Leans on the previous ray to smooth the outline: r = 50 after 28 becomes (200 + 196) /
        // 11 = 36. The next line trims up to 5 percent.
        if (prevR > 0) r = (4 * r + 7 * prevR) / 11;
        r = r * (100 - Random(6)) / 100;
        prevR = r;
        pts[v] = {static_cast<int>(Floor(r * static_cast<long double>(cs[v]))) + cx,
                  static_cast<int>(Floor(r * static_cast<long double>(sn[v]))) + cy};
      }
      // Box pixels outside the polygon then equal the canvas, so the blend below leaves them as
      // they are. The + 1 is there because a rectangle's right and bottom edges are exclusive.
      layer.Canvas().CopyRect(Rect(minX, minY, maxX + 1, maxY + 1), dst.Canvas(), Rect(minX, minY, maxX + 1, maxY + 1));
      layer.Canvas().Pen.Color = RGB(R, G, B);
      layer.Canvas().Brush.Color = RGB(R, G, B);
      layer.Canvas().Polygon(pts);
      if (std::abs(minX - maxX) + std::abs(minY - maxY) >= 20)
        for (int x = minX; x <= maxX; ++x)
          for (int y = minY; y <= maxY; ++y) {
            uint8_t* l = Lp(x, y);
            // Only pixels of exactly the fill colour take the relief, which leaves out canvas of
            // other colours inside the box.
            if (l[0] != B || l[1] != G || l[2] != R) continue;
            const int t = WatercolorTextureTable[(x + R) % 1023][y % 767];
            const int off = (mean - t) * 64 / 255;
            l[0] = static_cast<uint8_t>(std::clamp(B + off, 0, 255));
            l[1] = static_cast<uint8_t>(std::clamp(G + off, 0, 255));
            l[2] = static_cast<uint8_t>(std::clamp(R + off, 0, 255));
          }
      const int base = Random(30 - d * 30 / 765) + 5;
      for (int x = minX; x <= maxX; ++x)
        for (int y = minY; y <= maxY; ++y) {
          const long double dist = std::sqrt(static_cast<long double>((y - cy) * (y - cy) + (x - cx) * (x - cx)));
          // a is the percentage of old canvas kept, growing with distance: 60 pixels out with base
          // 20 and a draw of 3 it is 33. One number is drawn for each box pixel, column by column,
          // so swapping the loops would change the result.
          const int a = std::min(static_cast<int>(Floor(dist)) / 6 + base + Random(5), 90);
          uint8_t* c = D(x, y);
          const uint8_t* l = Lp(x, y);
          for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<uint8_t>((c[ch] * a + l[ch] * (100 - a)) / 100);
        }
    }
  }
  // Catches a stop that falls exactly after the last blob.
  if (blobsDone == stopAfterBlobs) return;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* c = D(x, y);
      int hue, lum, sat;
      ColorRGBToHLS(RGB(c[2], c[1], c[0]), hue, lum, sat);
      if (lightness > 0) {
        // Pale colours gain most: lum 188, sat 200 and lightness 55 give (20 + 80) * 255 / 3202 =
        // 7.
        const int inc = std::max(((lum - 128) / 3 + (240 - sat) * 2) * 255 / ((255 - lightness) * 16 + 2), 0);
        lum = std::min(lum + inc, 240);
      }
      const TColor o = ColorHLSToRGB(hue, lum, sat);
      c[2] = static_cast<uint8_t>(std::min(GetRValue(o) + lightness / 5, 255));
      c[1] = static_cast<uint8_t>(std::min(GetGValue(o) + lightness / 5, 255));
      c[0] = static_cast<uint8_t>(std::min(GetBValue(o) + lightness / 5, 255));
    }
  for (int x = 0; x <= w - 2; ++x)
    for (int y = 0; y <= h - 2; ++y) {
      const uint8_t* e = edges.ScanLine(y) + x * 3;
      const int m = (std::max<int>(e[2], 20) + std::max<int>(e[1], 20) + std::max<int>(e[0], 20)) / 3;
      uint8_t* c = D(x, y);
      // At full edgeIntensity, c = 200 with m = 51 becomes 40. At 0 the pixel is unchanged, so
      // `edges` need not have been drawn.
      for (int ch = 0; ch < 3; ++ch)
        c[ch] = static_cast<uint8_t>(((c[ch] * m / 255) * edgeIntensity + c[ch] * (255 - edgeIntensity)) / 255);
    }
}

}  // namespace plain
