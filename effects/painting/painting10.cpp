#include "effects/painting/painting10.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/painting/preview_start.h"
#include "imaging/filters.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

int StrokeMultiplier(int level, int minSize, int current) {
  if (level > 1570) return current;
  int m = (1600 - level) / 40;
  if (level <= 4 * minSize + 500) m *= 3;
  return m;
}

int BatchesPerLevel(int w, int h) { return std::max((w / 20) * (h / 20) / 100, 1); }

class StrokePainter {
 public:
  StrokePainter(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const TBitmap& tip, int minSize,
                int abstraction, int alphaScale)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tipW_(tip.Width()),
        tipH_(tip.Height()),
        halfW_(tip.Width() / 2),
        halfH_(tip.Height() / 2),
        minSize_(minSize),
        abstraction_(abstraction),
        s3_(alphaScale / 3) {
    alpha_.resize(static_cast<size_t>(tipW_) * tipH_);
    shade_.resize(alpha_.size());
    for (int y = 0; y < tipH_; ++y) {
      const uint8_t* row = tip.ScanLine(y);
      for (int x = 0; x < tipW_; ++x) {
        alpha_[static_cast<size_t>(y) * tipW_ + x] = row[x * 4 + 3];
        shade_[static_cast<size_t>(y) * tipW_ + x] = static_cast<uint8_t>(255 - row[x * 4 + 2]);
      }
    }
    for (int y = 0; y < h_; ++y) {
      srcRows_.push_back(src.ScanLine(y));
      dstRows_.push_back(dst.ScanLine(y));
    }
  }

  // One attempt at level `level`; false when the stroke ended over its
  // budget, which ends the batch.
  bool Attempt(int level);

 private:
  const uint8_t* S(int x, int y) const { return srcRows_[y] + x * 3; }

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_, tipW_, tipH_, halfW_, halfH_, minSize_, abstraction_, s3_;
  std::vector<uint8_t> alpha_, shade_;
  std::vector<const uint8_t*> srcRows_;
  std::vector<uint8_t*> dstRows_;
  // The previous stroke's size; none before the first, which draws its
  // alpha divisor from 0 and so gets 1.
  int width_ = 0, length_ = 0;
  std::vector<int> half_;
};

bool StrokePainter::Attempt(int level) {
  int x = Random(w_ - 2) + 1, y = Random(h_ - 2) + 1;
  if (level >= 1500) {
    for (int tries = 1; tries < 250; ++tries) {
      const uint8_t* d = dstRows_[y] + x * 3;
      if (d[0] + d[1] + d[2] >= 765) break;
      x = Random(w_ - 2) + 1;
      y = Random(h_ - 2) + 1;
    }
  }

  int gx = 0, gy = 0;
  {
    const uint8_t* up = S(x - 1, y - 1);
    const uint8_t* mid = S(x - 1, y);
    const uint8_t* down = S(x - 1, y + 1);
    for (int c = 0; c < 3; ++c) {
      const int vy = 3 * up[c] + 10 * up[c + 3] + 3 * up[c + 6] - 3 * down[c] - 10 * down[c + 3] - 3 * down[c + 6];
      const int vx = 3 * up[c] + 10 * mid[c] + 3 * down[c] - 3 * up[c + 6] - 10 * mid[c + 6] - 3 * down[c + 6];
      if (c == 0 || vy > gy) gy = vy;
      if (c == 0 || vx > gx) gx = vx;
    }
  }
  int mag = std::abs(gx) + std::abs(gy);

  const int t = Random(abstraction_);
  if (!(mag >= abstraction_ * 10 - t || level >= 1700)) return true;

  mag = (mag >> 7) + 1;
  const int divisor = std::min(Random(std::max((width_ + length_) / 6 - mag / 4, 0)) + 1, 5);

  const uint8_t* seed = S(x, y);
  const int base[3] = {seed[0], seed[1], seed[2]};  // B, G, R
  const int rich[3] = {std::min(2 * base[0], 255), std::min(2 * base[1], 255), std::min(2 * base[2], 255)};

  long double theta;
  if (mag > 1)
    theta = std::atan2(static_cast<long double>(static_cast<float>(gy)), static_cast<long double>(static_cast<float>(gx))) +
            1.5707L;
  else
    theta = Random(628) / 100.0L;

  int length = Random(level / 80 + mag / 2) + 2;
  int width = Random(level / 65) + 1;
  if (level >= 1700) {
    length = std::max(std::min<int>(tipW_, static_cast<int>(Floor(length * 180.0L)) / 100), 20);
    width = std::max(std::min<int>(tipH_, static_cast<int>(Floor(width * 220.0L)) / 100), 20);
  }
  if (width >= tipH_) width = tipH_ - 1;
  width_ = width;
  length_ = length;

  const int dx = static_cast<int>(Floor(std::cos(theta) * length));
  const int dy = static_cast<int>(Floor(std::sin(theta) * length));
  const int x1 = x - dx, y1 = y - dy, x2 = x + dx, y2 = y + dy;
  const int rx = std::min(halfW_, width * 143 / 100), ry = std::min(halfH_, width * 143 / 100);
  const int64_t budget = static_cast<int64_t>(width) * length * (level > 1700 ? 3 : 1);
  int64_t over = 0;

  const int64_t dd = static_cast<int64_t>(x2 - x1) * (x2 - x1) + static_cast<int64_t>(y2 - y1) * (y2 - y1);
  const int steps = static_cast<int>(Floor(std::sqrt(static_cast<long double>(dd))));
  if (steps <= 0) return true;

  // The stroke's colour for each tip alpha, and the alpha after the
  // level's scaling.
  int colour[256][3];
  int scaled[256];
  for (int a = 15; a < 256; ++a) {
    for (int c = 0; c < 3; ++c) colour[a][c] = (rich[c] * (256 - a) + base[c] * a) >> 8;
    scaled[a] = level > 1700 ? a * 10 / 15 : a / divisor;
  }
  // Which of the three weakenings applies depends on the stroke alone,
  // apart from the small-difference case.
  const bool gentle = s3_ + 4 * minSize_ + 50 >= level && width <= 25 && length <= 25 && mag >= 10;
  const bool tiny = width < 5 && length < 5 && mag > 16;
  const bool budgeted = level < 1700;
  const int64_t radius2 = static_cast<int64_t>(width) * width;

  // Half-widths of the disc of radius `width` on each row offset: the
  // stamp's pixels within `width` of its centre.
  std::vector<int>& half = half_;
  half.resize(2 * ry + 1);
  for (int dy = -ry; dy <= ry; ++dy) {
    const int64_t rest = radius2 - static_cast<int64_t>(dy) * dy;
    int hw = -1;
    if (rest >= 0) {
      hw = static_cast<int>(std::sqrt(static_cast<double>(rest)));
      while (static_cast<int64_t>(hw) * hw > rest) --hw;
      while (static_cast<int64_t>(hw + 1) * (hw + 1) <= rest) ++hw;
    }
    half[dy + ry] = hw;
  }

  for (int s = 1; s <= steps; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    const int yy0 = std::max(py - ry, 0), yy1 = std::min(h_ - 1, py + ry - 1);
    for (int yy = yy0; yy <= yy1; ++yy) {
      const int hw = half[yy - py + ry];
      const int xx0 = std::max({px - rx, px - hw, 0}), xx1 = std::min({w_ - 1, px + rx - 1, px + hw});
      if (xx0 > xx1) continue;
      const int ty = halfH_ + yy - py;
      const uint8_t* tipAlpha = &alpha_[static_cast<size_t>(ty) * tipW_];
      const uint8_t* tipShade = &shade_[static_cast<size_t>(ty) * tipW_];
      const int offset = halfW_ - px;
      const uint8_t* srow = srcRows_[yy];
      uint8_t* drow = dstRows_[yy];
      for (int xx = xx0; xx <= xx1; ++xx) {
        int a = tipAlpha[xx + offset];
        if (a < 15) continue;
        const int shade = tipShade[xx + offset];
        const int* c = colour[a];
        a = scaled[a];
        const uint8_t* sp = srow + xx * 3;
        const int diff = std::abs(sp[0] - c[0]) + std::abs(sp[1] - c[1]) + std::abs(sp[2] - c[2]) + 1;
        if (diff >= 500) {
          ++over;
          if (budgeted && over > budget) return false;
        }
        if (gentle)
          a -= diff * 10 / 22;
        else if (diff < s3_ + 1 || tiny)
          a -= diff * 10 / 18;
        else
          a -= diff * 10 / 12;
        if (a < 5) continue;
        uint8_t* dp = drow + xx * 3;
        for (int k = 0; k < 3; ++k) dp[k] = static_cast<uint8_t>((dp[k] * (256 - a) + ((shade * a * c[k]) >> 8)) >> 8);
      }
    }
  }
  return true;
}

}  // namespace

namespace painting10 {

int64_t PlannedAttempts(int width, int height, int minSize, int iterations) {
  const int n = BatchesPerLevel(width, height);
  int64_t total = 0;
  int m = 0;
  for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
    m = StrokeMultiplier(level, minSize, m);
    if (level % 2 == 0) total += static_cast<int64_t>(n) * (m * iterations / 40 + 1);
  }
  return total;
}

}  // namespace painting10

void RenderPainting10(RenderContext& ctx, TBitmap& src, TBitmap& dst, int minSize, int iterations, int abstraction,
                      int strength, int saturation) {
  RequireWorkBitmap(src, "RenderPainting10");
  if (&src == &dst) throw EInvalidGraphic("RenderPainting10: source and destination must be two bitmaps");
  RandSeed = 69006;
  const int w = src.Width(), h = src.Height();
  dst.Assign(src);
  dst.Fill(clWhite);

  StartPreview(ctx);
  ShowProgress(ctx, 0, 100, 1, 1);
  ChangeSaturation(ctx, src, (saturation - 128) * 100 / 128);

  const TBitmap& picture = ctx.Picture(Artwork::PaintBrush3D);
  if (picture.PixelFormat() != pf32bit || picture.Width() < 2 || picture.Height() < 2)
    throw EInvalidGraphic("RenderPainting10: the brush tip must be a 32-bit picture with alpha of at least 2 x 2");
  TBitmap tip;
  tip.Assign(picture);
  tip.SetAlphaFormat(afDefined);
  const int alphaScale = strength / 2 + 128;
  for (int y = 0; y < tip.Height(); ++y) {
    uint8_t* row = tip.ScanLine(y);
    for (int x = 0; x < tip.Width(); ++x) row[x * 4 + 3] = static_cast<uint8_t>(std::min(row[x * 4 + 3] * alphaScale / 255, 255));
  }

  // A stroke needs the 3 x 3 neighbourhood of its seed, and its seed lies
  // one pixel in from every edge.
  if (w >= 3 && h >= 3) {
    StrokePainter painter(ctx, src, dst, tip, minSize, abstraction, alphaScale);
    const int n = BatchesPerLevel(w, h);
    int m = 0, completed = 0;
    for (int level = 1800 + std::min(iterations / 2, 50); level >= 4 * minSize; --level) {
      m = StrokeMultiplier(level, minSize, m);
      for (int batch = 0; batch < n; ++batch) {
        if (level % 2 == 0) {
          if (ctx.StopRequested()) {
            ShowProgress(ctx, 101, 100, 1, 1);
            return;
          }
          const int attempts = m * iterations / 40 + 1;
          completed = 0;
          for (int k = 0; k < attempts; ++k) {
            const bool inBudget = painter.Attempt(level);
            ctx.ProcessMessages();
            if (!inBudget) break;
            ++completed;
          }
        }
        if ((level + completed) % (35 - level / 120) == 0) {
          if (ctx.PanelVisible()) {
            ShowEffectPreview(ctx, dst);
            DrawPreviewProgressLine(ctx, 1850 - level, 1850);
          } else {
            ctx.RefreshResultPane();
            ctx.ProcessMessages();
            ShowProgress(ctx, 1850 - level, 1850 - 4 * minSize, 1, 1);
          }
        }
      }
    }
  }
  for (int i = 0; i < 3; ++i) SharpenBitmap(dst);
  ShowProgress(ctx, 101, 100, 1, 1);
}
