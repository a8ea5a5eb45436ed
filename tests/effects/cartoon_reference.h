/*
 * Covers a white drawing with flat patches: random unpainted pixels become seeds, square rings
 * grow around each while enough of their pixels match its colour, and the connected area takes its
 * mean colour. White carries the state, meaning unpainted in the destination and unmarked in the
 * scratch picture, so both must come in white and as large as the source. Each seed depends on
 * what earlier ones left there and on the running generator, so the order of draws and writes is
 * part of the result.
 */
#pragma once
// The patch stage of Cartoon 1 in its plain form, step by step as the
// effect is defined: full ring scans, marks written into the scratch
// picture, the canvas's surface fill, whole-box scans. The renderer's fast
// form must give the same pixels.
#include <algorithm>
#include <cstdlib>

#include "effects/sketch/cartoon.h"
#include "imaging/progress.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace cartoon_reference {

using cartoon::PixelsPer;
using cartoon::RegionMark;
using cartoon::ResultPaneShown;

inline bool IsWhite(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

// Returns false only on a stop, with the patches so far kept in the destination. Running out of
// seeds or reaching the coverage limit returns true.
inline bool PaintPatchesPlain(RenderContext& ctx, const TBitmap& source, TBitmap& destination, TBitmap& scratch,
                              int64_t& painted) {
  const int w = source.Width(), h = source.Height();
  painted = 0;
  if (w == 0 || h == 0) return true;
  const int64_t pixels = static_cast<int64_t>(w) * h;
  const int64_t coverageStep = PixelsPer(pixels, 140), progressStep = PixelsPer(pixels, 100);
  const int64_t lastSeed = static_cast<int64_t>(w + h) * 100;
  TCanvas& marks = scratch.Canvas();

  auto src = [&](int x, int y) { return source.ScanLine(y) + 3 * x; };
  auto dst = [&](int x, int y) { return destination.ScanLine(y) + 3 * x; };
  auto scr = [&](int x, int y) { return scratch.ScanLine(y) + 3 * x; };

  for (int64_t l = 0; l <= lastSeed; ++l) {
    int x = 0, y = 0;
    bool found = false;
    // A failed search costs 151 tries of two draws, 302 in all. Random(w - 1) stays below w - 1,
    // so the last column of a wider picture never seeds, nor does the last row of a taller one.
    for (int miss = 0; miss < 151 && !found; ++miss) {
      x = Random(w - 1);
      y = Random(h - 1);
      const uint8_t* s = src(x, y);
      found = IsWhite(dst(x, y)) && (s[0] < 250 || s[1] < 250 || s[2] < 250);
    }
    if (!found) break;
    // With slider 0 at 225 the limit is 112, so painting ends at 113 steps of a 140th, about four
    // fifths of the picture.
    if (painted / coverageStep > ctx.Slider(0) / 2) break;

    const uint8_t* seed = src(x, y);
    const int b0 = seed[0], g0 = seed[1], r0 = seed[2];
    const int simplification = ctx.Slider(1);
    const int lastRing = std::max(std::max(x, w - x), std::max(y, h - y));
    int n = 1;
    for (; n <= lastRing; ++n) {
      // Tightens as the ring widens and loosens with each seed. With simplification 70 and l 0,
      // ring 1 allows 69 + 1 = 70 and rings from 62 on 8 + 1 = 9; by l 512 a busy run has added
      // 71.
      const int64_t tolerance =
          std::max(simplification - n, simplification / 8) + 1 + ((simplification + 1) * l) / (ctx.Busy() ? 512 : 32);
      int best[4] = {0, 0, 0, 0};
      // Sides: top row, bottom row, left column, right column.
      for (int side = 0; side < 4; ++side) {
        const bool isRow = side < 2;
        const int fixed = side == 0 ? y - n : side == 1 ? y + n : side == 2 ? x - n : x + n;
        if (fixed < 0 || fixed >= (isRow ? h : w)) continue;
        const int centre = isRow ? x : y, limit = isRow ? w : h;
        int run = 0;
        for (int i = std::max(0, centre - n); i <= std::min(limit - 1, centre + n); ++i) {
          const int px = isRow ? i : fixed, py = isRow ? fixed : i;
          // A painted pixel is skipped without resetting the run, so matches on both sides of it
          // count as one run.
          if (!IsWhite(dst(px, py))) continue;
          const uint8_t* s = src(px, py);
          const int d = std::abs(s[0] - b0) + std::abs(s[1] - g0) + std::abs(s[2] - r0);
          if (d < tolerance) {
            uint8_t* m = scr(px, py);
            m[0] = static_cast<uint8_t>(b0);
            m[1] = static_cast<uint8_t>(g0);
            m[2] = static_cast<uint8_t>(r0);
            best[side] = std::max(best[side], ++run);
          } else {
            run = 0;
          }
        }
      }
      const int sum = best[0] + best[1] + best[2] + best[3];
      // Corners count in two sides, and a side outside the picture gives 0. Runs of 2 a side, 8 in
      // all, carry on at ring 19 but stop at ring 20.
      if ((n < 20 && sum < 4) || (n >= 20 && sum < 11)) break;
    }

    if (!ctx.PanelVisible()) ctx.ProcessMessages();
    if (ctx.StopRequested()) return false;

    // n is the ring that failed, so a patch needs three good rings. Smaller growths paint nothing
    // and leave their marks in the scratch picture.
    if (n >= 4) {
      uint8_t* m0 = scr(x, y);
      m0[0] = static_cast<uint8_t>(b0);
      m0[1] = static_cast<uint8_t>(g0);
      m0[2] = static_cast<uint8_t>(r0);
      marks.Brush.Color = RegionMark;
      // Only marks connected to the seed change to the region colour; stray matches keep the
      // seed's colour and stay out of the mean.
      marks.FloodFill(x, y, RGB(r0, g0, b0), fsSurface);

      // Starting at 1 rules out a division by zero and darkens the mean a little: nine pixels of
      // 200 give 1800 / 10 = 180. It also keeps the mean below 255, so a painted pixel never reads
      // as white again.
      int64_t sums[3] = {0, 0, 0}, count = 1;
      int minX = w, maxX = 1, minY = h, maxY = 1;
      for (int cx = std::max(0, x - n); cx <= std::min(w - 1, x + n); ++cx)
        for (int cy = std::max(0, y - n); cy <= std::min(h - 1, y + n); ++cy) {
          const uint8_t* m = scr(cx, cy);
          if (!(m[0] == 0 && m[1] == 127 && m[2] == 255)) continue;
          const uint8_t* s = src(cx, cy);
          for (int c = 0; c < 3; ++c) sums[c] += s[c];
          ++count;
          // A pixel that lowers a minimum is not tried as a maximum. Marks at (3, 8), (4, 2), (5,
          // 6) give rows 2 to 6, leaving row 8 unpainted, and a lone pixel at (5, 7) keeps both
          // maxima at 1, so nothing is painted.
          if (cx < minX)
            minX = cx;
          else if (cx > maxX)
            maxX = cx;
          if (cy < minY)
            minY = cy;
          else if (cy > maxY)
            maxY = cy;
        }
      uint8_t mean[3];
      for (int c = 0; c < 3; ++c) mean[c] = static_cast<uint8_t>(std::min<int64_t>(254, sums[c] / count));
      for (int cx = minX; cx <= maxX; ++cx)
        for (int cy = minY; cy <= maxY; ++cy) {
          const uint8_t* m = scr(cx, cy);
          if (!(m[0] == 0 && m[1] == 127 && m[2] == 255)) continue;
          std::copy(mean, mean + 3, dst(cx, cy));
          ++painted;
        }
      // Fills small holes: an unmarked pixel with at least 8 marks in its 5 x 5 surroundings takes
      // the mean too. It may cover an earlier patch, and it is not added to painted.
      for (int cx = minX + 2; cx <= maxX - 2; ++cx)
        for (int cy = minY + 2; cy <= maxY - 2; ++cy) {
          if (!IsWhite(scr(cx, cy))) continue;
          int marked = 0;
          for (int j = -2; j <= 2; ++j)
            for (int i = -2; i <= 2; ++i) marked += scr(cx + i, cy + j)[1] == 127;
          if (marked >= 8) std::copy(mean, mean + 3, dst(cx, cy));
        }
      marks.Brush.Color = clWhite;
      // The right and bottom edges are exclusive, so + 1 is what takes in ring n itself.
      marks.FillRect(Rect(x - n - 1, y - n - 1, x + n + 1, y + n + 1));
    }

    if (l % 150 == 0 && ResultPaneShown(ctx))
      ctx.ResultPane().Canvas().CopyRect(Rect(0, 0, w, h), destination.Canvas(), Rect(0, 0, w, h));
    if (l % 33 == 0 && !ctx.PanelVisible()) ShowProgress(ctx, static_cast<int>(painted / progressStep), 85, 1, 3);
  }
  return true;
}

}  // namespace cartoon_reference
