#include "effects/painting/brush_strokes.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/painting/emergence_machine.h"
#include "effects/painting/expressive_painting.h"
#include "effects/painting/painting.h"
#include "effects/painting/tip_pixels.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr int32_t NoStroke = 99999999;
// Tip pixels whose red is at or above this are transparent.
constexpr int Clear = 245;
// The softer stamp of a block's best strokes paints below this red.
constexpr int SoftClear = 240;
constexpr int TipCount = 10;

// One orientation of the brush.
using Tip = TipPixels;

// The best tip of a candidate pixel: the StrokeMap cell of the first phase.
struct Stroke {
  int32_t error;
  uint16_t x, y;
  uint8_t tip, r, g, b;
};

// (|dR| + |dG| + |dB|) x w shr 5, the weighted colour error of one pixel.
inline int32_t PixelError(const uint8_t* p, int mB, int mG, int mR, int w) {
  return ((std::abs(p[0] - mB) + std::abs(p[1] - mG) + std::abs(p[2] - mR)) * w) >> 5;
}

class BrushEngine {
 public:
  BrushEngine(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int count, int range, int pass)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        size_(size),
        half_(size / 2),
        count_(count),
        range_(range),
        pass_(pass) {}

  void Run() {
    TCanvas& preview = ctx_.PreviewPicture().Canvas();
    preview.MoveTo(0, 200);
    preview.Pen.Color = PreviewProgressColour;
    preview.Pen.Width = 1;
    RandSeed = 1969;

    // The local contrast of each pixel, 0 on the border.
    contrast_ = EmergenceDetailMap(src_);
    ctx_.ProcessMessages();
    MakeTips();
    if (!FirstPhase()) return;
    if (!SecondPhase()) return;
    ctx_.ProcessMessages();
  }

 private:
  // The working brush (the custom brush, or the narrow dab of this pass)
  // scaled to the tip and turned ten ways. Tip 0 and tip 5 are the two
  // quarter turns; the others step by 18 degrees.
  void MakeTips() {
    TBitmap& brush = ctx_.Picture(Artwork::BrushImage);
    if (ctx_.UseCustomBrush()) {
      brush.Assign(ctx_.Picture(Artwork::CustomBrush));
    } else {
      brush.SetPixelFormat(pf24bit);
      brush.SetSize(250, 250);
      ExtractTile(ctx_.Picture(Artwork::BrushTips), brush, 250, 250, 1, pass_ == 1 ? 2 : 7);
    }
    pictures_.resize(TipCount);
    tips_.resize(TipCount);
    for (int t = 0; t < TipCount; ++t) {
      TBitmap& tip = pictures_[t];
      tip.SetSize(size_, size_);
      ResampleBilinear16(brush, tip);
      if (t == 0)
        Rotate90Copy(0, tip, tip);
      else if (t == 5)
        Rotate90Copy(90, tip, tip);
      else
        RotateBitmapKeepSize(ctx_, tip, tip, t * 18);
      tips_[t].List(tip, Clear, half_, w_);
    }
    // The darkness threshold: the paint of tip 0, scaled by slot 2.
    int64_t paint = 0;
    for (int k = 0; k < tips_[0].Count(); ++k) paint += 255 - tips_[0].red[k];
    darkness_ = (125 - Slider(ctx_, StrokeEngineSlot::Darkness)) * paint / 5;
  }

  // Fills `best` with the tip whose footprint at (x, y) is most even in
  // source colour, and its mean colour there.
  void FitTips(int x, int y, Stroke& best) const {
    best.error = NoStroke;
    best.tip = 0;
    best.r = best.g = best.b = 0;
    const bool inside = x >= half_ && y >= half_ && x + half_ <= w_ && y + half_ <= h_;
    const uint8_t* centre = src_.Bits() + (static_cast<size_t>(y) * w_ + x) * 3;
    for (int t = 0; t < TipCount; ++t) {
      const Tip& tip = tips_[t];
      const int n = tip.Count();
      int sumB = 0, sumG = 0, sumR = 0, inPicture = 0;
      if (inside) {
        for (int k = 0; k < n; ++k) {
          const uint8_t* p = centre + tip.offset[k];
          sumB += p[0];
          sumG += p[1];
          sumR += p[2];
        }
        inPicture = n;
      } else {
        for (int k = 0; k < n; ++k) {
          if (!Covers(tip, k, x, y)) continue;
          const uint8_t* p = centre + tip.offset[k];
          sumB += p[0];
          sumG += p[1];
          sumR += p[2];
          ++inPicture;
        }
      }
      int mB = 0, mG = 0, mR = 0;
      if (inPicture > 0) {
        mB = sumB / inPicture;
        mG = sumG / inPicture;
        mR = sumR / inPicture;
      }
      // Errors only grow: a tip stops counting once it can no longer beat
      // the best so far (on a tie the lower tip stays).
      int32_t error = 0;
      for (int j = 0; j < size_ && error < best.error; ++j) {
        const int end = tip.rowStart[j + 1];
        if (inside) {
          for (int k = tip.rowStart[j]; k < end; ++k)
            error += PixelError(centre + tip.offset[k], mB, mG, mR, 255 - tip.red[k]);
        } else {
          for (int k = tip.rowStart[j]; k < end; ++k)
            if (Covers(tip, k, x, y)) error += PixelError(centre + tip.offset[k], mB, mG, mR, 255 - tip.red[k]);
        }
      }
      if (error < best.error) {
        best.error = error;
        best.tip = static_cast<uint8_t>(t);
        best.r = static_cast<uint8_t>(mR);
        best.g = static_cast<uint8_t>(mG);
        best.b = static_cast<uint8_t>(mB);
      }
    }
  }

  bool Covers(const Tip& tip, int k, int x, int y) const {
    const int u = x + tip.col[k] - half_, v = y + tip.row[k] - half_;
    return u >= 0 && v >= 0 && u < w_ && v < h_;
  }

  // The first-phase stamp: the tip shifted by (dx, dy), its square cut by
  // |dx| and |dy| on both sides.
  void StampJittered(const Stroke& s, int x, int y, int dx, int dy) {
    const Tip& tip = tips_[s.tip];
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int iLow = adx - dx, iHigh = size_ - 1 - adx - dx;
    const int jLow = ady - dy, jHigh = size_ - 1 - ady - dy;
    for (int k = 0; k < tip.Count(); ++k) {
      const int i = tip.col[k], j = tip.row[k];
      if (i < iLow || i > iHigh || j < jLow || j > jHigh) continue;
      const int u = x - half_ + dx + i, v = y - half_ + dy + j;
      if (u < 0 || v < 0 || u >= w_ || v >= h_) continue;
      uint8_t* p = dst_.Bits() + (static_cast<size_t>(v) * w_ + u) * 3;
      const int a = tip.red[k], rest = 255 - a;
      p[0] = static_cast<uint8_t>((p[0] * a + s.b * rest) >> 8);
      p[1] = static_cast<uint8_t>((p[1] * a + s.g * rest) >> 8);
      p[2] = static_cast<uint8_t>((p[2] * a + s.r * rest) >> 8);
    }
  }

  // Strokes with jitter, tried pixel by pixel. Returns false on a stop.
  bool FirstPhase() {
    const int32_t d2 = static_cast<int32_t>(darkness_ * 100 / 250);
    blocksX_ = w_ / size_;
    blocksY_ = h_ / size_;
    int cooldown = 0;
    for (int y = 0; y < h_; ++y) {
      const int effect = ctx_.CurrentEffect();
      if (!ctx_.PanelVisible() && y % 10 == 0 && effect == Painting8Effect.Number)
        ShowProgress(ctx_, y, h_, 2 * pass_ - 1, 4);
      const uint8_t* contrastRow = &contrast_[static_cast<size_t>(y) * w_];
      for (int x = 0; x < w_; ++x) {
        const int64_t threshold = darkness_ + Random(static_cast<int>(darkness_ >> 3));
        const int e = contrastRow[x];
        if (e >= 5) cooldown = 0;
        if (cooldown > 0) --cooldown;
        const int r = Random(range_);
        if (r < 97 - e || cooldown != 0) continue;
        if (ctx_.StopRequested()) return false;
        Stroke best;
        FitTips(x, y, best);
        if (best.error <= d2 && best.error < NoStroke) Keep(best, x, y);
        if (best.error > threshold) continue;
        if (best.error <= (threshold >> 3)) cooldown = 33 - (Slider(ctx_, StrokeEngineSlot::Pace) >> 3);
        const int j = 14 - std::min(e, 12);
        const int dx = Random(j) - j / 2;
        const int dy = Random(j) - j / 2;
        StampJittered(best, x, y, dx, dy);
      }
      if (y % 15 == 0) {
        if (y % 45 == 0) ctx_.RefreshResultPane();
        ctx_.ProcessMessages();
      }
      if (ctx_.PanelVisible() && y % 10 == 0 && ctx_.CurrentEffect() == Painting8Effect.Number) {
        const bool shown = pace_.Due();
        if (shown) ShowEffectPreview(ctx_, dst_);
        ctx_.ProcessMessages();
        if (shown) {
          if (pass_ == 1) DrawPreviewProgressLine(ctx_, 3 * static_cast<int64_t>(y), 4 * static_cast<int64_t>(h_));
          if (!ctx_.ManualBrushActive()) ctx_.RefreshPreview();
        }
      }
    }
    return true;
  }

  // Only strokes that the second phase can accept are kept: those at or
  // below 0.4 of the darkness threshold whose pixel lies in a block.
  void Keep(Stroke s, int x, int y) {
    const int bx = (x + half_) / size_, by = (y + half_) / size_;
    if (bx < 1 || by < 1 || bx >= blocksX_ || by >= blocksY_) return;
    s.x = static_cast<uint16_t>(x);
    s.y = static_cast<uint16_t>(y);
    kept_.push_back(s);
  }

  // Block by block from the bottom right, the best strokes of each block
  // again, the worst accepted first. Returns false on a stop.
  bool SecondPhase() {
    if (blocksX_ < 2 || blocksY_ < 2) {
      // No block, but the block loop's progress is still owed nothing.
      return true;
    }
    // The kept strokes sorted into their blocks, each block by error, then
    // column, then row: the order the block scan picks them in.
    const int blocks = blocksX_ * blocksY_;
    std::vector<int> start(blocks + 1, 0);
    auto blockOf = [&](const Stroke& s) { return ((s.y + half_) / size_) * blocksX_ + (s.x + half_) / size_; };
    for (const Stroke& s : kept_) ++start[blockOf(s) + 1];
    for (int b = 0; b < blocks; ++b) start[b + 1] += start[b];
    std::vector<Stroke> sorted(kept_.size());
    {
      std::vector<int> fill(start.begin(), start.end() - 1);
      for (const Stroke& s : kept_) sorted[fill[blockOf(s)]++] = s;
    }
    kept_.clear();
    kept_.shrink_to_fit();

    for (int by = blocksY_ - 1; by >= 1; --by) {
      for (int bx = blocksX_ - 1; bx >= 1; --bx) {
        const int b = by * blocksX_ + bx;
        Stroke* first = sorted.data() + start[b];
        Stroke* last = sorted.data() + start[b + 1];
        const int accepted = static_cast<int>(std::min<int64_t>(last - first, static_cast<int64_t>(count_) + 1));
        std::partial_sort(first, first + accepted, last, [](const Stroke& a, const Stroke& c) {
          if (a.error != c.error) return a.error < c.error;
          if (a.x != c.x) return a.x < c.x;
          return a.y < c.y;
        });
        for (int rank = accepted - 1; rank >= 0; --rank) StampBest(first[rank], rank);

        if (ctx_.PanelVisible() && ctx_.CurrentEffect() == Painting8Effect.Number && pace_.Due()) {
          ShowEffectPreview(ctx_, dst_);
          if (pass_ == 1)
            DrawPreviewProgressLine(ctx_, 150 * static_cast<int64_t>(h_) + 50 * static_cast<int64_t>(h_ - by * size_),
                                    200 * static_cast<int64_t>(h_));
          if (!ctx_.ManualBrushActive()) ctx_.RefreshPreview();
        }
        if (bx == 1) ctx_.ProcessMessages();
        if (ctx_.StopRequested()) {
          ShowProgress(ctx_, 101, 100, 1, 1);
          return false;
        }
        if (!ctx_.PanelVisible()) {
          const int effect = ctx_.CurrentEffect();
          if (effect == Painting8Effect.Number)
            ShowProgress(ctx_, h_ - by * size_, h_, 2 * pass_, 4);
          else if (effect == Painting1Effect.Number)
            ShowProgress(ctx_, h_ - by * size_, h_, 3, 4);
        }
      }
    }
    return true;
  }

  // A block's stroke of the given rank (0 the best): the plain stamp, or for
  // the three best on a contrasty pixel a softer one mixed half and half
  // with a colour one step off the stroke's.
  void StampBest(const Stroke& s, int rank) {
    const Tip& tip = tips_[s.tip];
    const bool soft = rank <= 2 && contrast_[static_cast<size_t>(s.y) * w_ + s.x] >= 10;
    uint8_t* centre = dst_.Bits() + (static_cast<size_t>(s.y) * w_ + s.x) * 3;
    const int m[3] = {s.b, s.g, s.r};
    int q[3];
    for (int c = 0; c < 3; ++c) q[c] = std::clamp(rank + m[c] - 1, 0, 255);
    for (int k = 0; k < tip.Count(); ++k) {
      const int a = tip.red[k];
      if (soft && a >= SoftClear) continue;
      uint8_t* p = centre + tip.offset[k];
      for (int c = 0; c < 3; ++c) {
        const int mixed = (p[c] * a + m[c] * (255 - a)) >> 8;
        p[c] = static_cast<uint8_t>(soft ? ((p[c] * 50 + q[c] * 50) / 100 + mixed) >> 1 : mixed);
      }
    }
  }

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const int w_, h_, size_, half_, count_, range_, pass_;
  std::vector<uint8_t> contrast_;
  std::vector<TBitmap> pictures_;
  std::vector<Tip> tips_;
  int64_t darkness_ = 0;
  int blocksX_ = 0, blocksY_ = 0;
  std::vector<Stroke> kept_;
  // The panel's preview would otherwise show the work after every block.
  PreviewPace pace_;
};

}  // namespace

void PaintBrushStrokes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, int size, int count, int range, int pass) {
  static const char* const routine = "PaintBrushStrokes";
  RequireWorkBitmap(src, routine);
  RequireWorkBitmap(dst, routine);
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw ERangeError(std::string(routine) + ": the pictures differ in size (" + std::to_string(src.Width()) + " x " +
                      std::to_string(src.Height()) + " and " + std::to_string(dst.Width()) + " x " +
                      std::to_string(dst.Height()) + ")");
  if (size < 1 || size > 256)
    throw ERangeError(std::string(routine) + ": a tip of " + std::to_string(size) + " pixels is outside 1..256");
  if (count < 0 || count > 2500)
    throw ERangeError(std::string(routine) + ": a count of " + std::to_string(count) + " is outside 0..2500");
  if (range < 0) throw ERangeError(std::string(routine) + ": the range " + std::to_string(range) + " is negative");
  if (pass != 1 && pass != 2)
    throw ERangeError(std::string(routine) + ": pass " + std::to_string(pass) + " is neither 1 nor 2");
  if (ctx.StopRequested()) return;
  if (size % 2 != 0) ++size;
  BrushEngine(ctx, src, dst, size, count, range, pass).Run();
}
