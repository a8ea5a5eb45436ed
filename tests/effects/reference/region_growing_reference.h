/*
 * Covers a white canvas with patches of one colour each, grown around random seed pixels, then
 * fills the bare rest from the source and adjusts brightness, edges and saturation. Pure white on
 * the canvas means unpainted, which steers the seed search, the rings and the final fill. Each
 * patch is marked in a separate mask before it is painted. The random draws are taken in a fixed
 * order, so moving one changes what follows.
 */
#pragma once
// Paintings 5 and 6 as written: the rings read the canvas pixel by pixel,
// the region is found with the canvas's flood fill, measured over the whole
// square of the last ring (columns outer), its box painted and gap-filled
// pixel by pixel with the 5 x 5 counts taken anew, the square whitened
// whole; one draw a pixel for the grain, columns outer. The reference the
// renderer must match pixel for pixel (progress and the result pane left
// out: they change no pixel and draw nothing). A stop after an iteration's
// rings returns at once, the regions so far on white.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "imaging/paper_textures.h"
#include "imaging/render_context.h"
#include "imaging/tone.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace plain {

inline void RenderRegionGrowing(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const std::string& kind) {
  const int W = src.Width(), H = src.Height();
  const bool watercolor = kind == "Watercolor";
  EnsurePaperTextures(ctx);
  const PaperTable& P = watercolor ? WatercolorTextureTable : ImpastoTextureTable;
  const int mean = P[1024][768], S = 2 * ctx.Slider(4);
  // With a mean of 128, a table entry of 100 and S = 100, a pixel gains 28 * 100 / 255 = 10.
  auto d = [&](int i, int j) { return (mean - P[i % 1023][j % 767]) * S / 255; };
  TBitmap M(W, H);
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(W, H);
  dst.Fill(clWhite);
  auto Sp = [&](int x, int y) { return src.ScanLine(y) + x * 3; };
  auto Dp = [&](int x, int y) { return dst.ScanLine(y) + x * 3; };
  auto Mp = [&](int x, int y) { return M.ScanLine(y) + x * 3; };
  auto unpainted = [](const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; };
  // The cap of 254 keeps a painted pixel from turning pure white, which unpainted would take for
  // bare canvas.
  auto clamp254 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 254)); };
  auto clamp255 = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };

  int64_t painted = 0;
  const int64_t area = static_cast<int64_t>(W) * H;
  for (int64_t iteration = 0; iteration <= (static_cast<int64_t>(W) + H) * 100; ++iteration) {
    int x = 0, y = 0;
    bool hit = false;
    for (int draw = 0; draw < 151 && !hit; ++draw) {
      x = Random(W - 1);
      y = Random(H - 1);
      const uint8_t* s = Sp(x, y);
      hit = unpainted(Dp(x, y)) && (s[0] < 250 || s[1] < 250 || s[2] < 250);
    }
    if (!hit) break;
    // The share is counted in 140ths of the area: at 1,400,000 pixels and Slider(0) = 50, growing
    // ends once painted reaches 260,000, as 26 > 25.
    if (painted / std::max<int64_t>(area / 140, 1) > ctx.Slider(0) / 2) break;
    const uint8_t sB = Sp(x, y)[0], sG = Sp(x, y)[1], sR = Sp(x, y)[2];

    const int rmax = std::max({x, W - x, y, H - y});
    int r = 1;
    for (; r <= rmax; ++r) {
      const int T = ctx.Slider(1);
      // The tolerance tightens as the ring widens and loosens as iterations pass. With T = 40,
      // iteration 0 gives 40 at r = 1 and 6 from r = 35 on; iteration 64, when not busy, adds 41 *
      // 64 / 32 = 82 to both.
      const int64_t tol =
          std::max(T / 8, T - r) + 1 + (static_cast<int64_t>(T) + 1) * iteration / (ctx.Busy() ? 512 : 32);
      int sum = 0;
      auto side = [&](bool exists, int ax, int ay, int stepX, int stepY) {
        if (!exists) return;
        int run = 0, best = 0;
        for (int k = 0; k <= 2 * r; ++k) {
          const int px = ax + k * stepX, py = ay + k * stepY;
          // Painted or outside pixels are passed over without ending the run, while a colour
          // mismatch resets it, so a run can bridge an older region.
          if (px < 0 || py < 0 || px >= W || py >= H || !unpainted(Dp(px, py))) continue;
          const uint8_t* s = Sp(px, py);
          if (std::abs(s[2] - sR) + std::abs(s[1] - sG) + std::abs(s[0] - sB) >= tol) {
            run = 0;
            continue;
          }
          uint8_t* m = Mp(px, py);
          m[0] = sB;
          m[1] = sG;
          m[2] = sR;
          best = std::max(best, ++run);
        }
        sum += best;
      };
      side(y - r >= 0, x - r, y - r, 1, 0);
      side(y + r <= H - 1, x - r, y + r, 1, 0);
      side(x - r >= 0, x - r, y - r, 0, 1);
      side(x + r <= W - 1, x + r, y - r, 0, 1);
      if ((r < 20 && sum <= 3) || (r >= 20 && sum <= 10)) break;
    }
    if (!ctx.PanelVisible()) {
      ctx.ProcessMessages();
      if (ctx.StopRequested()) return;
    }

    if (r >= 4) {
      // The rings start at distance 1, so they never mark the seed pixel itself, and the flood
      // fill needs it in the seed colour to start.
      Mp(x, y)[0] = sB;
      Mp(x, y)[1] = sG;
      Mp(x, y)[2] = sR;
      const TColor seed = RGB(sR, sG, sB);
      // The marker must differ from the seed, or marked would also accept ring pixels the fill
      // never reached. Both markers have green 127, which the gap count below relies on.
      const TColor region = seed == 0x007FFF ? 0x017FFF : 0x007FFF;
      M.Canvas().Brush.Color = region;
      M.Canvas().FloodFill(x, y, seed, fsSurface);
      auto marked = [&](int i, int j) {
        const uint8_t* m = Mp(i, j);
        return m[0] == GetBValue(region) && m[1] == GetGValue(region) && m[2] == GetRValue(region);
      };
      // Starting count at 1 rules out a division by zero and pulls the mean down slightly: 99
      // pixels of 200 give 19800 / 100 = 198.
      int64_t sumR = 0, sumG = 0, sumB = 0, count = 1;
      int minX = W, maxX = 1, minY = H, maxY = 1;
      for (int i = std::max(x - r, 0); i <= std::min(W - 1, x + r); ++i)
        for (int j = std::max(y - r, 0); j <= std::min(H - 1, y + r); ++j) {
          if (!marked(i, j)) continue;
          sumB += Sp(i, j)[0];
          sumG += Sp(i, j)[1];
          sumR += Sp(i, j)[2];
          ++count;
          if (i < minX)
            minX = i;
          else if (i > maxX)
            maxX = i;
          if (j < minY)
            minY = j;
          else if (j > maxY)
            maxY = j;
        }
      const int k = Random(24) - 8;
      const int mR = std::clamp(static_cast<int>(sumR / count) + k, 0, 255);
      const int mG = std::clamp(static_cast<int>(sumG / count) + k, 0, 255);
      const int mB = std::clamp(static_cast<int>(sumB / count) + k, 0, 255);
      auto paint = [&](int i, int j) {
        const int v = d(x + mR + i, y + mR + j);
        Dp(i, j)[0] = clamp254(mB + v);
        Dp(i, j)[1] = clamp254(mG + v);
        Dp(i, j)[2] = clamp254(mR + v);
      };
      // The box's start values can lie beyond a one-pixel-wide or -high picture.
      maxX = std::min(maxX, W - 1);
      maxY = std::min(maxY, H - 1);
      for (int i = minX; i <= maxX; ++i)
        for (int j = minY; j <= maxY; ++j)
          if (marked(i, j)) {
            paint(i, j);
            ++painted;
          }
      for (int i = minX + 2; i <= maxX - 2; ++i)
        for (int j = minY + 2; j <= maxY - 2; ++j) {
          // Only the mask is asked here, so a gap may repaint a pixel of an earlier region, and it
          // is not added to painted. Staying 2 inside the box keeps the 5 x 5 window within the
          // picture.
          if (!unpainted(Mp(i, j))) continue;
          int n = 0;
          for (int a = -2; a <= 2; ++a)
            for (int b = -2; b <= 2; ++b) n += Mp(i + a, j + b)[1] == 127;
          if (n >= 8) paint(i, j);
        }
      M.Canvas().Brush.Color = clWhite;
      M.Canvas().FillRect(Rect(x - r - 1, y - r - 1, x + r + 1, y + r + 1));
    }
  }

  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y)
      if (unpainted(Dp(x, y)))
        for (int c = 0; c < 3; ++c) Dp(x, y)[c] = clamp254(Sp(x, y)[c] + d(x, y));
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y) {
      uint8_t* p = Dp(x, y);
      int n = watercolor ? (p[0] + p[1] + p[2]) / 32 : 0;
      // A watercolor pixel of 240, 240, 240 gives n = 22 plus 0 to 4; for the other kind n stays
      // 0.
      n += Random(n / 4);
      for (int c = 0; c < 3; ++c) p[c] = clamp255(p[c] + n - (127 - ctx.Slider(3)));
    }
  for (int x = 0; x <= W - 2; ++x)
    for (int y = 0; y <= H - 2; ++y) {
      const uint8_t *s = Sp(x, y), *right = Sp(x + 1, y), *below = Sp(x, y + 1);
      int g = 0;
      for (int c = 0; c < 3; ++c) g += std::abs(s[c] - right[c]) + std::abs(s[c] - below[c]);
      // A mean of 100 and g = 80 darken by 256 * 20 / 256 = 20; at the same contrast dark pixels
      // lose more than bright ones.
      const int e = std::min((356 - (s[0] + s[1] + s[2]) / 3) * (g / 4) / 256, 65);
      if (e >= 5)
        for (int c = 0; c < 3; ++c) Dp(x, y)[c] = clamp255(Dp(x, y)[c] - e);
    }
  ChangeSaturation(ctx, dst, (ctx.Slider(2) - 50) * 2);
  ctx.SetBusy(false);
}

}  // namespace plain
