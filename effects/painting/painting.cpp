#include "effects/painting/painting.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mman.h>

#include "effects/captions.h"
#include "effects/painting/brush_strokes.h"
#include "effects/painting/edge_strokes.h"
#include "effects/painting/prefetch.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "imaging/paper_textures.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/hls.h"

namespace {

inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The underpainting: brush strokes in the greys of the picture's edge
// strokes, on white.
void Underpaint(RenderContext& ctx, const TBitmap& src, TBitmap& under) {
  const int edge = Slider(ctx, Painting1Slot::EdgeIntensity);
  TBitmap edges(src.Width(), src.Height());
  DrawEdgeStrokes(ctx, src, edges, 15, edge / 20 + 180, edge / 20 + 15);
  ctx.ProcessMessages();
  EnhanceLocalContrast(ctx, edges, 35);
  ShowProgress(ctx, 100, 100, 2, 4);
  ctx.ProcessMessages();
  PaintBrushStrokes(ctx, edges, under, 10, 100, 100, 2);
  ctx.ProcessMessages();
  EnhanceLocalContrast(ctx, under, 35);
  ctx.ProcessMessages();
}

// The walker: strokes that start at random places and step to the
// neighbour of least colour difference, carrying and blending the colour.
// State carries over from pass to pass as the walk defines it.
// A copy of a picture's pixels in memory backed by large pages where the
// system offers them: the walk reads at random places all over the
// picture, and with small pages nearly every new stroke would miss the
// address cache.
class WalkPixels {
 public:
  explicit WalkPixels(TBitmap& picture) : picture_(picture), bytes_(picture.RowBytes() * picture.Height()) {
    constexpr size_t Large = size_t{2} << 20;
    capacity_ = (bytes_ + Large - 1) / Large * Large;
    memory_ = static_cast<uint8_t*>(std::aligned_alloc(Large, std::max(capacity_, Large)));
    if (!memory_) throw EOutOfMemory("RenderPainting: no memory for the walk's copy of the picture");
#if defined(MADV_HUGEPAGE)
    madvise(memory_, capacity_, MADV_HUGEPAGE);
#endif
    std::memcpy(memory_, picture.Bits(), bytes_);
  }
  ~WalkPixels() { std::free(memory_); }
  WalkPixels(const WalkPixels&) = delete;
  WalkPixels& operator=(const WalkPixels&) = delete;

  uint8_t* Bits() const { return memory_; }
  // Back into the picture, which others show.
  void Store() const { std::memcpy(picture_.Bits(), memory_, bytes_); }

 private:
  TBitmap& picture_;
  size_t bytes_, capacity_ = 0;
  uint8_t* memory_ = nullptr;
};

// best, stepX, stepY = d, dx, dy when bar <= best, without a branch.
inline void TakeIfAtMost(int bar, int d, int dx, int dy, int& best, int& stepX, int& stepY) {
#if defined(__x86_64__)
  // Written out: the compiler turns the choice into branches, and they
  // mispredict about half the time.
  asm("cmp %[best], %[bar]\n\t"
      "cmovle %[d], %[best]\n\t"
      "cmovle %[dx], %[sx]\n\t"
      "cmovle %[dy], %[sy]"
      : [best] "+r"(best), [sx] "+r"(stepX), [sy] "+r"(stepY)
      : [bar] "r"(bar), [d] "r"(d), [dx] "r"(dx), [dy] "r"(dy)
      : "cc");
#else
  const bool take = bar <= best;
  best = take ? d : best;
  stepX = take ? dx : stepX;
  stepY = take ? dy : stepY;
#endif
}

class Walker {
 public:
  Walker(RenderContext& ctx, TBitmap& dst) : ctx_(ctx), dst_(dst), pixels_(dst), w_(dst.Width()), h_(dst.Height()) {
    // The generator's update is affine, so k updates are one: a k s + c k.
    uint32_t fromZero = 0, fromOne = 1;
    for (int k = 0; k < 8 * StrokeSteps; ++k) {
      fromZero = NextRandSeed(fromZero);
      fromOne = NextRandSeed(fromOne);
      if (k < 8) jump_[k] = {fromOne - fromZero, fromZero};
    }
    strokeJump_ = {fromOne - fromZero, fromZero};
  }

  // Returns false when a stop was seen.
  bool Run() {
    const int passes = Slider(ctx_, Painting1Slot::Strength);
    for (int i = 0; i <= passes; ++i) {
      if (ctx_.PanelVisible() && passes > 0) {
        ShowEffectPreview(ctx_, dst_);
        TCanvas& preview = ctx_.PreviewPicture().Canvas();
        const int end = 200 / passes * i;
        preview.MoveTo(0, 198);
        preview.LineTo(end, 198);
        preview.MoveTo(0, 199);
        preview.LineTo(end, 199);
        ctx_.RefreshPreview();
      } else {
        ShowProgress(ctx_, (passes + i) / 2, passes, 4, 4);
      }
      ctx_.ProcessMessages();
      const bool going = Pass();
      pixels_.Store();
      if (!going) return false;
      if (i >= 3 && !ctx_.ManualBrushActive()) {
        if (ctx_.PanelVisible() && !ctx_.Busy()) {
          ShowEffectPreview(ctx_, dst_);
          ctx_.RefreshPreview();
        } else {
          if (ctx_.Busy() && w_ != 200 && h_ != 200) ctx_.ResultPane().Canvas().Draw(0, 0, dst_);
          ctx_.RefreshResultPane();
        }
        ctx_.ProcessMessages();
      }
    }
    return true;
  }

 private:
  uint8_t* At(int x, int y) const { return pixels_.Bits() + (static_cast<size_t>(y) * w_ + x) * 3; }

  // Where a stroke drawn from `state` on starts.
  void StartOf(uint32_t state, int& x, int& y) const {
    state = NextRandSeed(state);
    x = RandomValue(state, w_ - 2) + 1;
    y = RandomValue(NextRandSeed(state), h_ - 2) + 1;
  }

  // The generator's state one short stroke on from `state`: its start's
  // two draws and its one step's eight.
  uint32_t AfterShortStroke(uint32_t state) const { return jump_[7].Apply(jump_[1].Apply(state)); }

  // A new stroke's three rows around its start.
  void FetchStart(uint32_t state) const {
    int x, y;
    StartOf(state, x, y);
    FetchStart(x, y);
  }
  void FetchStart(int x, int y) const {
    const uint8_t* q = At(x, y);
    const ptrdiff_t row = static_cast<ptrdiff_t>(w_) * 3;
    for (int k = -1; k <= 1; ++k) {
      Prefetch(q + k * row - 3);
      Prefetch(q + k * row + 5);
    }
  }

  // The rows a stroke's later steps mostly stay within, four pixels either
  // side of its place.
  void FetchStroke(int x, int y) const {
    const uint8_t* q = At(x, y);
    const ptrdiff_t row = static_cast<ptrdiff_t>(w_) * 3;
    for (int k = std::max(-StrokeReach, -y); k <= std::min(StrokeReach, h_ - 1 - y); ++k) {
      Prefetch(q + k * row - 21);
      Prefetch(q + k * row + 23);
    }
  }

  // A stroke that goes on steps to a neighbour, and the rows beyond its
  // next neighbours are asked for now, so that they arrive while the next
  // steps run rather than when a step needs them.
  void FetchAhead(int x, int y) const {
    const uint8_t* q = At(x, y);
    const ptrdiff_t row = static_cast<ptrdiff_t>(w_) * 3;
    for (int k = 2; k <= 3; ++k) {
      if (y >= k) Prefetch(q - k * row);
      if (y + k < h_) Prefetch(q + k * row);
    }
  }

  // W x H + 1 steps. The walker's state lives in locals for the pass, so
  // that the picture's byte stores do not force it through memory.
  bool Pass() {
    int x = x_, y = y_, best = best_, stepX = -100, stepY = stepY_, k = 0;
    int afterX = 1, afterY = 1;
    uint32_t afterShort = 0;
    // The generator's state in a local for the pass (the picture's byte
    // stores would otherwise send it through memory at every draw); it goes
    // back to RandSeed before anything else can draw.
    uint32_t seed = RandSeed;
    auto draw = [&seed](int n) {
      seed = NextRandSeed(seed);
      return RandomValue(seed, n);
    };
    const int64_t steps = static_cast<int64_t>(w_) * h_;
    int blending = Slider(ctx_, Painting1Slot::ColorBlending), strength = Slider(ctx_, Painting1Slot::Strength);
    // j mod the boost's period, and j mod 100, kept by counting.
    int period = (strength / 2 + 210) - blending / 2;
    int sinceBoost = 0, sinceEvents = 0;
    bool stop = ctx_.StopRequested();
    const ptrdiff_t row = static_cast<ptrdiff_t>(w_) * 3;
    for (int64_t j = 0; j <= steps; ++j) {
      if (blending > best && best > 3 && k <= 10) {
        x += stepX;
        y += stepY;
      } else {
        k = 0;
        x = draw(w_ - 2) + 1;
        y = draw(h_ - 2) + 1;
        // Strokes nearly always end after their first step or their last
        // one, and either way where the next one starts is known now, from
        // the draws in between: both places are asked for, so that the
        // next start does not wait for memory on its own.
        const uint32_t afterOneStep = jump_[7].Apply(seed), afterFull = strokeJump_.Apply(seed);
        FetchStart(afterOneStep);
        FetchStart(AfterShortStroke(afterOneStep));
        StartOf(afterFull, afterX, afterY);
        FetchStart(afterX, afterY);
        afterShort = AfterShortStroke(afterFull);
      }
      if (x < 1 || x > w_ - 2 || y < 1 || y > h_ - 2) {
        x = draw(w_ - 2) + 1;
        y = draw(h_ - 2) + 1;
      }
      FetchAhead(x, y);
      // A stroke that takes its second step nearly always goes on to its
      // last: the rows it can reach in them are asked for at once, and so
      // are those of the stroke after it, whose start is known already.
      if (k == 1) {
        FetchStroke(x, y);
        FetchStroke(afterX, afterY);
        FetchStart(afterShort);
        FetchStart(AfterShortStroke(afterShort));
      }
      uint8_t* here = At(x, y);
      int cB = here[0], cG = here[1], cR = here[2];
      if (sinceBoost == 0) {
        int hue, light, sat;
        ColorRGBToHLS(RGB(cR, cG, cB), hue, light, sat);
        sat = std::min(sat * 102 / 100, 240);
        const TColor c = ColorHLSToRGB(hue, light, sat);
        cR = GetRValue(c);
        cG = GetGValue(c);
        cB = GetBValue(c);
      }
      best = 500;
      stepX = -100;
      // The eight neighbours column by column, each with its draw; a later
      // one replaces an earlier when it is at most best minus the draw.
      const int hB = here[0], hG = here[1], hR = here[2];
      // The eight states of the draws come each straight from the step's
      // state rather than one from another, so they need not wait in turn.
      int draws[8];
      for (int i = 0; i < 8; ++i) draws[i] = RandomValue(jump_[i].Apply(seed), 3);
      seed = jump_[7].Apply(seed);
      // A neighbour replaces the best so far when d + r <= best and d > 3:
      // each neighbour's side of that is known before the scan, so the scan
      // itself is a compare and three moves a neighbour, its longest chain
      // two instructions a neighbour. (The outcome is a coin toss, so it
      // must not be a branch.)
      constexpr int Never = 1 << 20;
      int next = 0;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
          if (dx == 0 && dy == 0) continue;
          const uint8_t* n = here + dy * row + dx * 3;
          const int d = std::abs(n[0] - hB) + std::abs(n[1] - hG) + std::abs(n[2] - hR);
          const int bar = (d + draws[next]) | (((d - 4) >> 31) & Never);
          ++next;
          TakeIfAtMost(bar, d, dx, dy, best, stepX, stepY);
        }
      ++k;
      if (best <= blending + 15) {
        uint8_t* n = here + stepY * row + stepX * 3;
        if (best <= blending / 5 + 5) {
          n[0] = static_cast<uint8_t>(cB);
          n[1] = static_cast<uint8_t>(cG);
          n[2] = static_cast<uint8_t>(cR);
        } else {
          const int lift = static_cast<int>(j % 8) / 5;
          const uint8_t b = static_cast<uint8_t>(std::min(lift + (n[0] + cB) / 2, 255));
          const uint8_t g = static_cast<uint8_t>(std::min(lift + (n[1] + cG) / 2, 255));
          const uint8_t r = static_cast<uint8_t>(std::min(lift + (n[2] + cR) / 2, 255));
          here[0] = n[0] = b;
          here[1] = n[1] = g;
          here[2] = n[2] = r;
        }
      }
      // The flag changes only while the event loop runs.
      if (stop) break;
      if (++sinceBoost == period) sinceBoost = 0;
      if (++sinceEvents == 100) {
        sinceEvents = 0;
        RandSeed = seed;
        ctx_.ProcessMessages();
        seed = RandSeed;
        stop = ctx_.StopRequested();
        blending = Slider(ctx_, Painting1Slot::ColorBlending);
        strength = Slider(ctx_, Painting1Slot::Strength);
        const int now = (strength / 2 + 210) - blending / 2;
        if (now != period) {
          period = now;
          sinceBoost = static_cast<int>((j + 1) % period);
        }
      }
    }
    RandSeed = seed;
    x_ = x;
    y_ = y;
    best_ = best;
    stepY_ = stepY;
    return !stop;
  }

  RenderContext& ctx_;
  TBitmap& dst_;
  WalkPixels pixels_;
  const int w_, h_;
  int x_ = 0, y_ = 0, stepY_ = 0;
  // The generator's state k + 1 updates on.
  struct Jump {
    uint32_t a, c;
    uint32_t Apply(uint32_t state) const { return a * state + c; }
  };
  Jump jump_[8];
  // The longest stroke's steps, and the generator's state a whole such
  // stroke on.
  static constexpr int StrokeSteps = 11;
  // The rows either side of a stroke's second place that its later steps
  // mostly stay within.
  static constexpr int StrokeReach = 6;
  Jump strokeJump_;
  int best_ = 10000;
};

// Each channel pushed 12 % away from the pixel's grey; each pixel on its
// own, so the rows go to all threads.
void LiftSaturation(TBitmap& bmp) {
  const int w = bmp.Width();
  ParallelRows(bmp.Height(), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int m = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c) p[c] = ClampByte(p[c] + (p[c] - m) * 12 / 100);
      }
    }
  });
}

// The underpainting multiplied in with weight `edge` of 255, where it has
// paint.
void Overlay(const TBitmap& under, TBitmap& dst, int edge) {
  const int w = dst.Width();
  ParallelRows(dst.Height(), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* u = under.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < w; ++x, u += 3, d += 3) {
        if (u[2] >= 254) continue;
        for (int c = 0; c < 3; ++c) {
          const int multiplied = d[c] * u[c] / 255;
          d[c] = static_cast<uint8_t>((d[c] * (255 - edge) + edge * multiplied) / 255);
        }
      }
    }
  });
}

// The watercolour paper pressed in with strength `strength` of 255, the
// table repeating every 1023 columns and 767 rows. The walk of the paper
// draws six numbers a pixel, all from Random(1): none changes a value, but
// the generator's state moves on as it always has.
void PressPaper(TBitmap& dst, int strength) {
  const int mean = WatercolorTextureTable[PaperTableColumns - 1][PaperTableRows - 1];
  const int w = dst.Width(), h = dst.Height();
  // Each pixel's change depends on its place alone: the rows go to all
  // threads.
  ParallelRows(h, BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int shift = (mean - WatercolorTextureTable[x % 1023][y % 767]) * strength / 255;
        for (int c = 0; c < 3; ++c) p[c] = ClampByte(p[c] + shift);
      }
    }
  });
  RandSeed = RandSeedAfter(RandSeed, 6 * static_cast<uint64_t>(w) * h);
}

}  // namespace

bool painting1::Walk(RenderContext& ctx, TBitmap& dst) { return Walker(ctx, dst).Run(); }

void RenderPainting(RenderContext& ctx, const TBitmap& src, TBitmap& dst) {
  static const char* const routine = "RenderPainting";
  RequireWorkBitmap(src, routine);
  RequireWorkBitmap(dst, routine);
  if (src.Width() != dst.Width() || src.Height() != dst.Height())
    throw ERangeError(std::string(routine) + ": the picture to paint is not of the source's size");

  TCanvas& preview = ctx.PreviewPicture().Canvas();
  preview.MoveTo(0, 200);
  preview.Pen.Color = PreviewProgressColour;
  try {
    ShowProgress(ctx, 0, 100, 1, 4);
    TBitmap under(src.Width(), src.Height());
    if (Slider(ctx, Painting1Slot::EdgeIntensity) > 10) Underpaint(ctx, src, under);
    dst.Canvas().Draw(0, 0, src);

    // No inner position on a picture under 3 x 3: no walk.
    if (src.Width() >= 3 && src.Height() >= 3 && !painting1::Walk(ctx, dst)) {
      ShowProgress(ctx, 101, 100, 4, 4);
      return;
    }
    ChangeBrightness(dst, (Slider(ctx, Painting1Slot::DarkenLighten) - 127) / 3);
    LiftSaturation(dst);
    EnhanceLocalContrast(ctx, dst, 25);
    const int edge = Slider(ctx, Painting1Slot::EdgeIntensity);
    if (edge > 10) Overlay(under, dst, edge);
    EnsurePaperTextures(ctx);
    PressPaper(dst, Slider(ctx, Painting1Slot::BrushstrokesIntensity));
    ShowProgress(ctx, 101, 100, 4, 4);
    ctx.SetBusy(false);
  } catch (...) {
    ShowProgress(ctx, 101, 100, 4, 4);
    ctx.ProcessMessages();
    ctx.ShowMessage(NotEnoughMemoryNotice);
  }
}

namespace {

// Painted from a copy into a new picture, then finished into the result.
FullSizeOutcome Painting1FullSize(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  const TBitmap work = WorkingCopy(ctx.SourcePane());
  TBitmap drawing(work.Width(), work.Height());
  RenderPainting(ctx, work, drawing);
  ApplyFinishOptions(ctx, drawing, ctx.ResultPane());
  return {};
}

void Painting1Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RenderPainting(ctx, src, dst);
  ApplyFinishOptions(ctx, dst, dst);
}

void Painting1Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  RenderPainting(ctx, crop, preview);
  ApplyFinishOptions(ctx, preview, preview);
}

}  // namespace

extern const EffectDescriptor Painting1Effect = {
    .Number = 4,
    .ListRow = 11,
    .ListText = "Painting 1 (watercolor)",
    .Defaults = {90, 110, 25, 140, 50},
    .Captions = {caption::ColorBlending, caption::EdgeIntensity, caption::StrengthOfEffect, caption::DarkenLighten,
                 caption::BrushstrokesIntensity},
    .FullSize = Painting1FullSize,
    .Preview = Painting1Preview,
    .Brush = Painting1Brush,
};
