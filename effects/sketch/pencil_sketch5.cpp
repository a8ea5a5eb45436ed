#include "effects/sketch/pencil_sketch5.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "effects/captions.h"
#include "effects/sketch/sketch_finish.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/histogram.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/arith.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace pencil5 {

// Subtracts t from each channel, not below 0.
inline void Darken(uint8_t* p, int t) {
  for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(p[c] > t ? p[c] - t : 0);
}

namespace {

// Floor of a value known to within far less than 1e-9, or of the exact
// value when it lies that close to a whole number.
template <class Exact>
int FloorChecked(double approx, Exact exact) {
  const double f = std::floor(approx);
  if (approx - f > 1e-9 && f + 1 - approx > 1e-9) return static_cast<int>(f);
  return static_cast<int>(Floor(exact()));
}

// Darkening subtracts with a floor at 0, so strokes that only darken give
// the same drawing in any order: the strokes of rows [begin, end) are drawn
// in bands on all threads, each band darkening its own rows of `drawing` at
// once and keeping what lands on others, which the calling thread lays down
// between the rounds of bands. rowStrokes(y, darken) draws row y's strokes
// through darken(x, r, t) (a clamped column and row); ahead(y) runs on the
// calling thread before row y as a one-thread loop would run it, and a true
// return ends the pass before row y. Returns that row, or `end`.
template <class RowStrokes>
int DarkenInBands(TBitmap& drawing, int begin, int end, RowStrokes rowStrokes, const std::function<bool(int)>& ahead) {
  struct Spill {
    uint8_t* p;
    int t;
  };
  std::vector<uint8_t*> rows(drawing.Height());
  for (int r = 0; r < drawing.Height(); ++r) rows[r] = drawing.ScanLine(r);
  std::mutex spillLock;
  std::vector<Spill> spills;
  auto laySpills = [&] {
    for (const Spill& sp : spills) Darken(sp.p, sp.t);
    spills.clear();
  };
  const int done = ParallelRowsAhead(
      std::max(end - begin, 0), BandRows(drawing.Width(), 64),
      [&](int first, int last) {
        const int from = begin + first, to = begin + last;
        std::vector<Spill> outside;
        auto darken = [&](int x, int r, int t) {
          uint8_t* p = rows[r] + x * 3;
          if (r >= from && r < to)
            Darken(p, t);
          else
            outside.push_back({p, t});
        };
        for (int y = from; y < to; ++y) rowStrokes(y, darken);
        std::lock_guard lock(spillLock);
        spills.insert(spills.end(), outside.begin(), outside.end());
      },
      [&](int i) {
        laySpills();  // the bands of the rounds before are done
        return ahead(begin + i);
      });
  laySpills();
  return begin + done;
}

}  // namespace

void StepOffsets(double a, int k, int* cosines, int* sines) {
  const double ca = std::cos(a), sa = std::sin(a);
  double c = 1, s = 0;
  for (int o = 0; o <= k; ++o) {
    // a x o is exact in extended precision (53 + 6 bits).
    const long double angle = static_cast<long double>(a) * o;
    cosines[o] = FloorChecked(c, [&] { return std::cos(angle); });
    sines[o] = FloorChecked(s, [&] { return std::sin(angle); });
    const double nc = c * ca - s * sa;
    s = s * ca + c * sa;
    c = nc;
  }
}

bool ContourPass(const TBitmap& source, TBitmap& drawing, int threshold, int inkLevel, int strengthDivisor,
                 int lengthDivisor, const std::function<bool(int)>& rowDone) {
  const int w = source.Width(), h = source.Height();
  const int lessen = (inkLevel - 120) / 8;
  auto strokes = [&](int y, auto& darken) {
    thread_local std::vector<int> cosines, sines;
    const uint8_t* up = source.ScanLine(y - 1);
    const uint8_t* mid = source.ScanLine(y);
    const uint8_t* down = source.ScanLine(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      const int l = (x - 1) * 3, m = x * 3, r = (x + 1) * 3;
      int vm = INT32_MIN, hm = INT32_MIN;
      for (int c = 0; c < 3; ++c) {
        const int v =
            3 * up[l + c] + 10 * up[m + c] + 3 * up[r + c] - 3 * down[l + c] - 10 * down[m + c] - 3 * down[r + c];
        const int hz =
            3 * up[l + c] + 10 * mid[l + c] + 3 * down[l + c] - 3 * up[r + c] - 10 * mid[r + c] - 3 * down[r + c];
        vm = std::max(vm, v);
        hm = std::max(hm, hz);
      }
      vm /= 4;
      hm /= 4;
      const int strength = (std::abs(hm) + std::abs(vm)) / strengthDivisor;
      if (strength < threshold) continue;
      const double a = static_cast<double>(std::atan2(static_cast<long double>(static_cast<float>(vm)),
                                                      static_cast<long double>(static_cast<float>(hm))) +
                                           1.5707L);
      const int k = strength / lengthDivisor;
      cosines.resize(k + 1);
      sines.resize(k + 1);
      StepOffsets(a, k, cosines.data(), sines.data());
      const int d = 255 - (mid[m] + mid[m + 1] + mid[m + 2]) / 3;
      for (int o = 0; o <= k; ++o) {
        const int s = std::min(d / 20 + (k - o) / 8, 255);
        const int t = std::max(s - lessen, 1);
        darken(std::clamp(x + cosines[o], 0, w - 1), std::clamp(y + sines[o], 0, h - 1), t);
        darken(std::clamp(x - cosines[o], 0, w - 1), std::clamp(y - sines[o], 0, h - 1), t);
      }
    }
  };
  // No draws: the rows are strokes of the source alone.
  const int end = std::max(h - 1, 1);
  const int done = DarkenInBands(drawing, 1, end, strokes, [&](int y) { return y > 1 && !rowDone(y - 1); });
  return done == end && (end == 1 || rowDone(end - 1));
}

}  // namespace pencil5

namespace {

// The hatching's step offsets floor(sin(a x o)), floor(cos(a x o)) for
// every angle the pass can draw: the 100 slants -(700 + r) / 1000, the same
// plus 1.8, and -0.65; o up to 7 (at most d div 35 + 1 = 8 steps).
struct HatchOffsets {
  static constexpr int Steps = 8;
  std::array<std::array<int8_t, Steps>, 201> sine, cosine;
  HatchOffsets() {
    for (int i = 0; i < 201; ++i) {
      const double a = Angle(i);
      for (int o = 0; o < Steps; ++o) {
        const long double angle = static_cast<long double>(a) * o;
        sine[i][o] = static_cast<int8_t>(Floor(std::sin(angle)));
        cosine[i][o] = static_cast<int8_t>(Floor(std::cos(angle)));
      }
    }
  }
  // Index r < 100: the slant; 100 + r: the slant turned by 1.8; 200: -0.65.
  static double Angle(int i) {
    if (i == 200) return -0.65;
    const double a = static_cast<double>(-(700 + (i % 100)) / 1000.0L);
    return i < 100 ? a : static_cast<double>(a + 1.8L);
  }
};

const HatchOffsets& Hatch() {
  static const HatchOffsets offsets;
  return offsets;
}

// The effect's own texture strengths: 128, 200 or 400 for items 0, 1, 2;
// the normal one, as in the finishing pass, when no item is selected.
int TextureStrength(const RenderContext& ctx) {
  switch (ctx.TextureStrengthIndex()) {
    case 0: return 128;
    case 2: return 400;
    default: return 200;
  }
}

}  // namespace

bool pencil5::HatchPass(const TBitmap& source, TBitmap& drawing, int lighten, const std::function<bool(int)>& rowDone) {
  // The draws depend only on the source, so the calling thread walks the
  // generator over each row ahead of the bands (the draws alone) and notes
  // where the row starts; each band then draws its rows from their starts.
  const int w = source.Width(), h = source.Height();
  const HatchOffsets& hatch = Hatch();
  std::vector<uint32_t> rowSeed(h);
  uint32_t seed = RandSeed;
  auto walk = [&](int y) {
    const uint8_t* s = source.ScanLine(y);
    uint32_t st = seed;
    auto draw = [&](int n) {
      st = NextRandSeed(st);
      return RandomValue(st, n);
    };
    for (int x = 0; x < w; ++x) {
      const int d = 255 - (s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3;
      st = NextRandSeed(NextRandSeed(st));  // the angle and its turn
      for (int stroke = 0; stroke < 2; ++stroke) {
        if (stroke == 1) st = NextRandSeed(st);  // the last slant
        const int t = d / 6 - draw(10) - lighten;
        if (t < 1 || draw(256 - d / 2) > 150) continue;
        st = NextRandSeed(st);  // the stroke's length
      }
    }
    seed = st;
  };
  auto strokes = [&](int y, auto& darken) {
    const uint8_t* s = source.ScanLine(y);
    uint32_t st = rowSeed[y];
    auto draw = [&](int n) {
      st = NextRandSeed(st);
      return RandomValue(st, n);
    };
    for (int x = 0; x < w; ++x) {
      const int d = 255 - (s[x * 3] + s[x * 3 + 1] + s[x * 3 + 2]) / 3;
      int angle = draw(100);
      if (draw(d / 20 + 100) >= 95) angle += 100;
      for (int stroke = 0; stroke < 2; ++stroke) {
        if (stroke == 1 && draw(d / 20 + 100) >= 99) angle = 200;
        int t = d / 6 - draw(10) - lighten;
        if (t < 1 || draw(256 - d / 2) > 150) continue;
        const int n = draw(d / 35) + 1;
        for (int o = 0; o < n; ++o) {
          t = std::max(t - 1, 1);
          const int sx = hatch.sine[angle][o], cy = hatch.cosine[angle][o];
          darken(std::clamp(x + sx, 0, w - 1), std::clamp(y + cy, 0, h - 1), t);
          darken(std::clamp(x - sx, 0, w - 1), std::clamp(y - cy, 0, h - 1), t);
        }
      }
    }
  };
  const int hatched = pencil5::DarkenInBands(drawing, 0, h, strokes, [&](int y) {
    if (y > 0 && !rowDone(y - 1)) return true;
    rowSeed[y] = seed;
    walk(y);
    return false;
  });
  RandSeed = seed;
  return hatched == h && (h == 0 || rowDone(h - 1));
}

void ApplyPencilShading(RenderContext& ctx, const TBitmap& source, TBitmap& drawing) {
  RequireWorkBitmap(source, "ApplyPencilShading");
  RequireWorkBitmap(drawing, "ApplyPencilShading");
  RandSeed = 1969;
  const int lighten = Slider(ctx, PencilSketch5Slot::DarkenLighten) / 2 - 120;
  const int weight = 2 * Slider(ctx, PencilSketch5Slot::Blending);
  const TBitmap& strip = ctx.Picture(Artwork::PencilTones);
  std::array<TBitmap, 10> tiles;
  for (int k = 0; k < 10; ++k) {
    tiles[k] = TBitmap(256, 205);
    ExtractTile(strip, tiles[k], 256, 205, k % 5, k / 5);
  }
  for (int k = 2; k <= 7; ++k) SharpenBitmap(tiles[k]);
  static const uint8_t white[3] = {255, 255, 255};
  const int w = std::min(source.Width(), drawing.Width()), h = std::min(source.Height(), drawing.Height());
  // Each pixel on its own: the rows in bands on all threads.
  ParallelRows(h, BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = source.ScanLine(y);
      uint8_t* d = drawing.ScanLine(y);
      const int ty = y % 205;
      for (int x = 0; x < w; ++x, s += 3, d += 3) {
        const int lightness = std::min((2 * d[0] + d[2] + d[1]) / 3, 255);
        int level = (s[0] + s[1] + s[2]) / 3 + lighten;
        if (s[0] >= s[2] && s[0] >= s[1]) level -= ((s[0] - s[2]) + (s[0] - s[1])) / 3;
        level = std::clamp(level, 0, 255);
        const int k = level / 24, f = level - 24 * k;
        const int tx = (x % 256) * 3;
        const uint8_t* a = k < 10 ? tiles[k].ScanLine(ty) + tx : white;
        const uint8_t* b = k + 1 < 10 ? tiles[k + 1].ScanLine(ty) + tx : white;
        for (int c = 0; c < 3; ++c) {
          const int tone = (b[c] * f) / 24 + ((24 - f) * a[c]) / 24;
          const int v = ((255 - lightness) * d[c] + lightness * tone) / 255;
          d[c] = static_cast<uint8_t>(((255 - weight) * d[c] + weight * v) / 255);
        }
      }
    }
  });
}

void RenderPencilSketch5(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderPencilSketch5");
  const int threshold = Slider(ctx, PencilSketch5Slot::EdgeThreshold);
  const int inkLevel = 255 - Slider(ctx, PencilSketch5Slot::EdgeIntensity);
  const int lighten = Slider(ctx, PencilSketch5Slot::DarkenLighten) / 8;
  const int colour = Slider(ctx, PencilSketch5Slot::ColorIntensity);
  const TBitmap copy(source);
  const int w = copy.Width(), h = copy.Height();
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(destination.Canvas().Brush.Color);
  ShowProgress(ctx, 0, h - 1, 1, 3);

  // Every 200 rows: the event loop, the drawing so far on the result pane
  // (at most a few times a second: it is a copy of the whole picture), the
  // progress; after every row the stop test.
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastShown = Clock::now() - std::chrono::seconds(1);
  auto rowDone = [&](int y, int pass) {
    if (y % 200 == 0) {
      ctx.ProcessMessages();
      if (!ctx.PanelVisible() && !ctx.ManualBrushActive()) {
        const Clock::time_point now = Clock::now();
        if (now - lastShown >= std::chrono::milliseconds(100)) {
          ctx.ResultPane().Canvas().Draw(0, 0, destination);
          lastShown = now;
        }
      }
      ShowProgress(ctx, y, h - 1, pass, 3);
    }
    return !ctx.StopRequested();
  };

  // Pass 1: hatching.
  std::vector<uint8_t*> rows(h);
  for (int r = 0; r < h; ++r) rows[r] = destination.ScanLine(r);
  if (!pencil5::HatchPass(copy, destination, lighten, [&](int y) { return rowDone(y, 1); })) return;

  // Pass 2: contours.
  if (!pencil5::ContourPass(copy, destination, threshold, inkLevel, 5, 12, [&](int y) { return rowDone(y, 2); }))
    return;

  // Shading.
  ctx.RefreshResultPane();
  ApplyPencilShading(ctx, source, destination);

  // The source's colours, as a screen blend of source and drawing, each
  // byte on its own.
  ParallelRows(h, BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = copy.ScanLine(y);
      uint8_t* d = rows[y];
      for (int i = 0; i < w * 3; ++i) {
        const int m = ((255 - s[i]) * (255 - d[i])) / 256;
        d[i] = static_cast<uint8_t>(((255 - colour) * d[i] + colour * (255 - m)) / 255);
      }
    }
  });

  // Pass 3: finer contours.
  if (!pencil5::ContourPass(copy, destination, threshold, inkLevel, 8, 14, [&](int y) { return rowDone(y, 3); }))
    return;

  if (colour > 50) ChangeSaturation(ctx, destination, colour / 2);
  SharpenAdaptive(destination, destination, 15);
  if (colour > 50) EqualizeHistogram(destination, 0.2f);
  if (ctx.SoftenEdges()) SoftenBitmap(destination);
  TBitmap& tile = ctx.Picture(Artwork::PaperTile);
  tile.SetPixelFormat(pf24bit);
  if (ctx.PaperTexture()) LayTileTexture(destination, tile, TextureStrength(ctx));
  ShowProgress(ctx, 101, 100, 3, 3);
}

namespace {

// Rendered from a copy into a new picture that becomes the result; the
// finishing options are applied inside.
FullSizeOutcome PencilSketch5FullSize(RenderContext& ctx) {
  ctx.ResultPane().Assign(ctx.SourcePane());
  TBitmap c = WorkingCopy(ctx.SourcePane());
  TBitmap d(c.Width(), c.Height());
  RenderPencilSketch5(ctx, c, d);
  ctx.ResultPane().Assign(d);
  return {};
}

void PencilSketch5Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderPencilSketch5(ctx, src, dst); }

void PencilSketch5Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  RenderPencilSketch5(ctx, crop, preview);
}

}  // namespace

extern const EffectDescriptor PencilSketch5Effect = {
    .Number = 24,
    .ListText = "Pencil sketch 5",
    .ListEntry = {.Entry = 82, .How = ListEntryText::LastCharacter, .Text = "5"},
    .Defaults = {50, 150, 25, 128, 200},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::BlendingIntensity, caption::DarkenLighten,
                 caption::ColorIntensity},
    .FullSize = PencilSketch5FullSize,
    .Preview = PencilSketch5Preview,
    .Brush = PencilSketch5Brush,
};
