// The effect "Vintage photo".
#include "effects/painting/sepia.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "effects/captions.h"
#include "effects/chains.h"
#include "imaging/blocks.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace {

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One softening pass in place: inner pixels first, then the top and bottom
// rows, then the left and right columns, each reading what the pass has
// already changed. The corners stay. An edge pixel averages the neighbours
// that lie inside the picture (five, except on pictures one pixel thin).
class Softener {
 public:
  Softener(TBitmap& bmp, int k) : bmp_(bmp), k_(k), w_(bmp.Width()), h_(bmp.Height()), quotient_(255 * (k + 8) + 1) {
    // Quotients by k + 8 from a table: the numerator is at most 255 x (k + 8).
    for (size_t n = 0; n < quotient_.size(); ++n) quotient_[n] = static_cast<uint8_t>(n / (k + 8));
  }

  void Pass() {
    for (int y = 1; y < h_ - 1; ++y) Inner(y);
    Top();
    Bottom();
    for (int y = 1; y < h_ - 1; ++y) Left(y);
    for (int y = 1; y < h_ - 1; ++y) Right(y);
  }

  // The same pass as steps 1 .. h - 2, each once the one before is done:
  // step s does the inner row s and the edge pixels that nothing later in
  // the pass reads before they change. Every pixel reads what it reads in
  // Pass(), and a step leaves the rows below s + 1 alone, so the next pass
  // may run step s as soon as this one has done step s + 2 (for pictures at
  // least 4 x 4).
  int Steps() const { return h_ - 2; }
  void Step(int s) {
    Inner(s);
    if (s == 1) Top();
    if (s >= 2) {
      Left(s - 1);
      Right(s - 1);
    }
    if (s == h_ - 2) {
      Bottom();
      Left(s);
      Right(s);
    }
  }

 private:
  void Inner(int y) {
    const uint8_t* up = bmp_.ScanLine(y - 1);
    uint8_t* row = bmp_.ScanLine(y);
    const uint8_t* down = bmp_.ScanLine(y + 1);
    const uint8_t* quotient = quotient_.data();
    const int k = k_;
    for (int x = 1; x < w_ - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
        const int sum = up[l] + up[m] + up[r] + row[l] + row[r] + down[l] + down[m] + down[r];
        row[m] = quotient[sum + row[m] * k];
      }
  }
  void Edge(int x, int y, const int (*offsets)[2]) {
    uint8_t* p = bmp_.ScanLine(y) + x * 3;
    for (int c = 0; c < 3; ++c) {
      int sum = 0, count = 0;
      for (int i = 0; i < 5; ++i) {
        const int nx = x + offsets[i][0], ny = y + offsets[i][1];
        if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
        sum += bmp_.ScanLine(ny)[nx * 3 + c];
        ++count;
      }
      p[c] = static_cast<uint8_t>((sum + p[c] * k_) / (k_ + count));
    }
  }
  void Top() {
    static const int top[5][2] = {{-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int x = 1; x < w_ - 1; ++x) Edge(x, 0, top);
  }
  void Bottom() {
    static const int bottom[5][2] = {{-1, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    if (h_ > 1)
      for (int x = 1; x < w_ - 1; ++x) Edge(x, h_ - 1, bottom);
  }
  void Left(int y) {
    static const int left[5][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    Edge(0, y, left);
  }
  void Right(int y) {
    static const int right[5][2] = {{0, -1}, {0, 1}, {-1, -1}, {-1, 0}, {-1, 1}};
    if (w_ > 1) Edge(w_ - 1, y, right);
  }

  TBitmap& bmp_;
  const int k_, w_, h_;
  std::vector<uint8_t> quotient_;
};

// `passes` softening passes, pipelined over the threads: pass p runs its
// step s once pass p - 1 has done step s + 2. A thread takes whichever pass
// can go on, so one thread alone still finishes them all.
void SoftenPasses(TBitmap& bmp, int k, int passes) {
  Softener soft(bmp, k);
  if (passes < 2 || bmp.Width() < 4 || bmp.Height() < 4 || WorkerThreads() == 1) {
    for (int p = 0; p < passes; ++p) soft.Pass();
    return;
  }
  const int last = soft.Steps();
  std::vector<std::atomic<int>> done(passes);
  std::vector<std::atomic<bool>> taken(passes);
  for (int p = 0; p < passes; ++p) {
    done[p] = 0;
    taken[p] = false;
  }
  std::atomic<int> finished{0};
  auto ready = [&](int p, int step) {
    return p == 0 || done[p - 1].load(std::memory_order_acquire) >= std::min(step + 2, last);
  };
  auto work = [&] {
    while (finished.load(std::memory_order_acquire) < passes) {
      bool moved = false;
      for (int p = 0; p < passes; ++p) {
        if (done[p].load(std::memory_order_acquire) >= last || !ready(p, done[p].load() + 1)) continue;
        bool expected = false;
        if (!taken[p].compare_exchange_strong(expected, true)) continue;
        int step = done[p].load() + 1;
        for (; step <= last && ready(p, step); ++step) {
          soft.Step(step);
          done[p].store(step, std::memory_order_release);
          moved = true;
        }
        if (step > last) finished.fetch_add(1);
        taken[p].store(false, std::memory_order_release);
      }
      if (!moved) std::this_thread::yield();
    }
  };
  ParallelRows(WorkerThreads(), 1, [&](int first, int end) {
    for (int i = first; i < end; ++i) work();
  });
}

// Whether ring i of the vignette of a w x h picture (the ellipse in the box
// (-i, -i)-(w + i, h + i), drawn with a pen two pixels wide and no brush)
// sets any pixel of rows [first, end). The canvas takes pixel (x, y) into
// the ellipse of an n x m box when X^2 m^2 + Y^2 n^2 <= n^2 m^2, for X and Y
// its centre's doubled offsets from the box's centre; the pen sets the
// pixels of that ellipse but for those whose four neighbours lie in the
// next smaller one, the box of ring i - 1. Those sets only grow from ring
// to ring and the band's pixels are connected, so the ring misses the band
// exactly when the band's pixel nearest the centre is outside the ring, or
// the band and its neighbours are all inside ring i - 1.
bool RingMeetsRows(int w, int h, int i, int first, int end) {
  using Wide = __int128;
  auto inside = [](Wide n, Wide m, Wide X, Wide Y) {
    return n > 0 && m > 0 && X * X * m * m + Y * Y * n * n <= n * n * m * m;
  };
  const Wide n = Wide{w} + 2 * i, m = Wide{h} + 2 * i;
  const int top = 2 * first + 1 - h, bottom = 2 * end - 1 - h;
  const int nearY = top <= 0 && bottom >= 0 ? (h + 1) % 2 : std::min(std::abs(top), std::abs(bottom));
  const int farY = std::max(std::abs(top), std::abs(bottom));
  if (!inside(n, m, (w + 1) % 2, nearY)) return false;
  return !(inside(n - 2, m - 2, w + 1, farY) && inside(n - 2, m - 2, w - 1, farY + 2));
}

}  // namespace

void ApplyVignette(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "ApplyVignette");
  const int w = bmp.Width(), h2 = bmp.Height();
  if (bmp.Empty()) return;
  const int m = std::max(w, h2), h = m / 2;
  // Each band of rows draws the rings that reach it, in order, on a mask of
  // its own rows alone: a ring's rows are the same wherever it is drawn, so
  // each pixel ends with the colour of the last ring that reaches it, as on
  // one mask. A band of a tall picture meets few of the rings.
  ParallelRows(h2, BandRows(w, 64), [&](int first, int end) {
    TBitmap mask(w, end - first);
    mask.Fill(clWhite);
    TCanvas& canvas = mask.Canvas();
    canvas.Brush.Style = bsClear;
    canvas.Pen.Style = psSolid;
    canvas.Pen.Width = 2;
    for (int i = 0; i <= h; ++i) {
      if (!RingMeetsRows(w, h2, i, first, end)) continue;
      // A one-pixel picture has h = 0: its only ring, like ring 0 of any
      // picture, is white.
      const int g = h == 0 ? 255 : (h - i * 16 / 10) * 255 / h;
      canvas.Pen.Color = g < 0 ? clBlack : static_cast<TColor>(g) * 0x010101u;
      canvas.Ellipse(-i, -i - first, w + i, h2 + i - first);
    }
    for (int y = first; y < end; ++y) {
      uint8_t* row = bmp.ScanLine(y);
      const uint8_t* f = mask.ScanLine(y - first);
      for (int i = 0; i < w * 3; ++i) row[i] = static_cast<uint8_t>((row[i] * f[i]) >> 8);
    }
  });
}

void RenderSepia(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  RequireWorkBitmap(src, "RenderSepia");
  ctx.SetBusy(true);
  if (!ctx.PanelVisible()) ApplyVignette(src);

  // The grain control takes its picture's size, so the grain bitmap is the
  // whole picture.
  TBitmap grain;
  grain.Assign(ctx.Picture(Artwork::PaperGrain));
  grain.SetPixelFormat(pf24bit);
  if (grain.Width() < 2 || grain.Height() < 2)
    throw EInvalidGraphic("RenderSepia: the paper grain picture is smaller than 2 x 2 pixels");
  const int gw = grain.Width() - 1, gh = grain.Height() - 1;

  const int w = src.Width(), h = src.Height();
  MakeWhiteDestination(dst, w, h);

  const int blur = Slider(ctx, VintagePhotoSlot::BlurStrength);
  const int k = 255 - blur, passes = blur / 10 + 1;
  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, passes, 1, 2);
  // The passes overlap on the threads; their progress and event-loop calls
  // come first (nothing they do reaches the softening).
  for (int pass = 0; pass < passes; ++pass) {
    if (!ctx.PanelVisible()) ShowProgress(ctx, pass, passes, 1, 2);
    ctx.ProcessMessages();
  }
  SoftenPasses(src, k, passes);

  if (!ctx.PanelVisible()) ShowProgress(ctx, 0, w - 1, 2, 2);
  std::vector<const uint8_t*> grainRows(h), srcRows(h);
  std::vector<uint8_t*> dstRows(h);
  for (int y = 0; y < h; ++y) {
    grainRows[y] = grain.ScanLine(y % gh);
    srcRows[y] = src.ScanLine(y);
    dstRows[y] = dst.ScanLine(y);
  }
  // The step runs column by column, reading the sliders at each column and
  // letting the event loop run after it. Columns are computed ahead in
  // blocks, row by row, with the sliders of the block's first column; when
  // the event loop has moved a slider, the rest of the block is computed
  // again with the new values, so every column gets the values it would
  // have read.
  struct Sliders {
    int strength, defects, sepia, offset;
    bool operator==(const Sliders&) const = default;
  };
  auto read = [&] {
    return Sliders{Slider(ctx, VintagePhotoSlot::Strength), Slider(ctx, VintagePhotoSlot::PaperDefects),
                   Slider(ctx, VintagePhotoSlot::SepiaColoring), Slider(ctx, VintagePhotoSlot::DarkenLighten) - 127};
  };
  // Each pixel depends on itself alone: a block's rows go to all threads.
  auto colour = [&](const Sliders& v, int x0, int x1) {
    ParallelRows(h, BandRows(x1 - x0, 16), [&](int firstRow, int endRow) {
      for (int y = firstRow; y < endRow; ++y) {
        const uint8_t* grainRow = grainRows[y];
        int gx = x0 % gw;
        for (int x = x0; x < x1; ++x, gx = gx + 1 == gw ? 0 : gx + 1) {
          const uint8_t* s = srcRows[y] + x * 3;
          uint8_t* d = dstRows[y] + x * 3;
          const int grainShift = v.defects * (190 - grainRow[gx * 3 + 2]) / 50;
          const int b = Clamp255(s[0] + grainShift), g = Clamp255(s[1] + grainShift), r = Clamp255(s[2] + grainShift);
          const int sr = Clamp255((420 * r + 769 * g + 189 * b) / 1000);
          const int sg = Clamp255((349 * r + 686 * g + 168 * b) / 1000);
          const int sb = Clamp255((272 * r + 534 * g + 131 * b) / 1000);
          const int grey = (r + g + b) / 3, greyPart = (255 - v.sepia) * grey / 255;
          const int toned[3] = {(255 - v.strength) * s[0] / 255 + v.strength * sb / 255,
                                (255 - v.strength) * s[1] / 255 + v.strength * sg / 255,
                                (255 - v.strength) * s[2] / 255 + v.strength * sr / 255};
          for (int c = 0; c < 3; ++c) d[c] = Clamp255(toned[c] * v.sepia / 255 + v.offset + greyPart);
        }
      }
    });
  };
  constexpr int Block = 64;
  Sliders current = read();
  int computedTo = 0;
  for (int x = 0; x < w; ++x) {
    if (x == computedTo) {
      computedTo = std::min(w, x + Block);
      colour(current, x, computedTo);
    }
    ctx.ProcessMessages();
    if (!ctx.PanelVisible()) ShowProgress(ctx, x, w - 1, 2, 2);
    const Sliders next = read();
    if (!(next == current)) {
      current = next;
      computedTo = x + 1;
    }
  }
  if (!ctx.PanelVisible()) ShowProgress(ctx, 100, 100, 2, 2);
  ctx.SetBusy(false);
}

extern const EffectDescriptor VintagePhotoEffect = {
    .Number = 19,
    .ListText = "Vintage photo",
    .ListEntry = {.Entry = 103},
    .Defaults = {255, 127, 50, 220, 140},
    .Captions = {caption::StrengthOfEffect, caption::BlurStrength, caption::OldPaperDefects, caption::SepiaColoring,
                 caption::DarkenLighten},
    .FullSize = FinishedFromWorkingCopy<RenderSepia>,
    .Preview = FinishedInPlace<RenderSepia>,
    .PreviewExtras = {.SetsBusy = true, .StoredSlots = {0, 1}},
    // The panel is hidden while a stroke renders, so the vignette is laid
    // over the region.
    .Brush = FinishedOverSource<RenderSepia>,
};
