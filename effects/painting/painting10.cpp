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
    constexpr int kMaxDiff = 3 * 255 + 1;
    weakGentle_.resize(kMaxDiff + 1);
    weakSmall_.resize(kMaxDiff + 1);
    weakNormal_.resize(kMaxDiff + 1);
    for (int d = 0; d <= kMaxDiff; ++d) {
      weakGentle_[d] = static_cast<int16_t>(d * 10 / 22);
      weakSmall_[d] = static_cast<int16_t>(d * 10 / 18);
      weakNormal_[d] = static_cast<int16_t>(d < s3_ + 1 ? d * 10 / 18 : d * 10 / 12);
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
  // The weakening by the colour difference (1..766): strokes of the gentle
  // kind, small strokes and all others (where small differences weaken as
  // little as the small strokes).
  std::vector<int16_t> weakGentle_, weakSmall_, weakNormal_;
  struct StampPixel {
    int16_t dx;
    uint8_t alpha, shade;
    uint8_t colour[3];  // B, G, R
  };
  std::vector<StampPixel> kernel_;
  std::vector<int> rowStart_;  // kernel_ index of each window row, and the end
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

  // The stamp as a list of its pixels, row by row: those of the window
  // within `width` of the centre whose tip alpha is at least 15, each with
  // the stroke colour and the level's alpha its tip alpha gives.
  const int64_t radius2 = static_cast<int64_t>(width) * width;
  kernel_.clear();
  rowStart_.assign(2 * ry + 1, 0);
  for (int oy = -ry; oy < ry; ++oy) {
    rowStart_[oy + ry] = static_cast<int>(kernel_.size());
    const int64_t rest = radius2 - static_cast<int64_t>(oy) * oy;
    if (rest < 0) continue;
    int hw = static_cast<int>(std::sqrt(static_cast<double>(rest)));
    while (static_cast<int64_t>(hw) * hw > rest) --hw;
    while (static_cast<int64_t>(hw + 1) * (hw + 1) <= rest) ++hw;
    const size_t tipRow = static_cast<size_t>(halfH_ + oy) * tipW_;
    for (int ox = std::max(-rx, -hw); ox <= std::min(rx - 1, hw); ++ox) {
      const int a = alpha_[tipRow + halfW_ + ox];
      if (a < 15) continue;
      StampPixel e;
      e.dx = static_cast<int16_t>(ox);
      e.alpha = static_cast<uint8_t>(level > 1700 ? a * 10 / 15 : a / divisor);
      e.shade = shade_[tipRow + halfW_ + ox];
      for (int c = 0; c < 3; ++c) e.colour[c] = static_cast<uint8_t>((rich[c] * (256 - a) + base[c] * a) >> 8);
      kernel_.push_back(e);
    }
  }
  rowStart_[2 * ry] = static_cast<int>(kernel_.size());

  // Which of the three weakenings applies depends on the stroke alone,
  // apart from the small-difference case, which the table holds.
  const bool gentle = s3_ + 4 * minSize_ + 50 >= level && width <= 25 && length <= 25 && mag >= 10;
  const bool tiny = width < 5 && length < 5 && mag > 16;
  const int16_t* weakening = gentle ? weakGentle_.data() : (tiny ? weakSmall_.data() : weakNormal_.data());
  const bool budgeted = level < 1700;
  const StampPixel* kernel = kernel_.data();

  for (int s = 1; s <= steps; ++s) {
    const int px = (x2 * s + (steps - s) * x1) / steps;
    const int py = (y2 * s + (steps - s) * y1) / steps;
    const int yy0 = std::max(py - ry, 0), yy1 = std::min(h_ - 1, py + ry - 1);
    // Stamps clear of the side edges need no test per pixel.
    const bool inside = px - rx >= 0 && px + rx - 1 <= w_ - 1;
    for (int yy = yy0; yy <= yy1; ++yy) {
      const StampPixel* e = kernel + rowStart_[yy - py + ry];
      const StampPixel* end = kernel + rowStart_[yy - py + ry + 1];
      if (!inside) {
        while (e < end && px + e->dx < 0) ++e;
        while (end > e && px + end[-1].dx > w_ - 1) --end;
      }
      const uint8_t* srow = srcRows_[yy];
      uint8_t* drow = dstRows_[yy];
      for (; e < end; ++e) {
        const int at = (px + e->dx) * 3;
        const uint8_t* sp = srow + at;
        const int diff = std::abs(sp[0] - e->colour[0]) + std::abs(sp[1] - e->colour[1]) + std::abs(sp[2] - e->colour[2]) + 1;
        if (diff >= 500) {
          ++over;
          if (budgeted && over > budget) return false;
        }
        int a = e->alpha - weakening[diff];
        // Below 5 the pixel is left as it is, which the blend with 0 gives.
        a = a >= 5 ? a : 0;
        const int shade = e->shade;
        uint8_t* dp = drow + at;
        for (int k = 0; k < 3; ++k)
          dp[k] = static_cast<uint8_t>((dp[k] * (256 - a) + ((shade * a * e->colour[k]) >> 8)) >> 8);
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
