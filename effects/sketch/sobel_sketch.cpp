// The effects "Pencil sketch 2 (b&w)" and "Pencil sketch 3 (color)".
#include "effects/sketch/sobel_sketch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/captions.h"
#include "effects/painting/edge_strokes.h"
#include "imaging/angle_table.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/tone.h"
#include "imaging/work_bitmap.h"
#include "platform/core/random.h"

using namespace edge_strokes;

namespace {

// Hatching angles are whole radians 0..33 (two random steps above L div 8)
// and hatching strokes have at most 382 div 32 + 1 steps, so their step
// offsets Floor(cos(b) x s), Floor(sin(b) x s) come from one table.
constexpr int HatchAngles = 34, HatchSteps = 382 / 32 + 1;
struct HatchDirections {
  int dx[HatchAngles][HatchSteps], dy[HatchAngles][HatchSteps];
  HatchDirections() {
    for (int b = 0; b < HatchAngles; ++b) {
      const long double c = std::cos(static_cast<long double>(b)), s = std::sin(static_cast<long double>(b));
      for (int step = 0; step < HatchSteps; ++step) {
        dx[b][step] = FloorToInt(c * step);
        dy[b][step] = FloorToInt(s * step);
      }
    }
  }
};
const HatchDirections& Hatch() {
  static const HatchDirections table;
  return table;
}

// The hatching steps' places in a grey plane `width` bytes across.
struct HatchPlaces {
  ptrdiff_t at[HatchAngles][HatchSteps];
  explicit HatchPlaces(int width) {
    const HatchDirections& hatch = Hatch();
    for (int b = 0; b < HatchAngles; ++b)
      for (int step = 0; step < HatchSteps; ++step)
        at[b][step] = static_cast<ptrdiff_t>(hatch.dy[b][step]) * width + hatch.dx[b][step];
  }
};

enum class Sketch { Grey, Colour };

struct Sliders {
  int threshold, intensity, length, lightness;
  explicit Sliders(const RenderContext& ctx)
      : threshold(Slider(ctx, SobelSketchSlot::EdgeThreshold)),
        intensity(Slider(ctx, SobelSketchSlot::EdgeIntensity)),
        length(Slider(ctx, SobelSketchSlot::StrokeLength)),
        lightness(Slider(ctx, SobelSketchSlot::DarkenLighten)) {}
};

// The most rows a stroke reaches either side of its pixel at stroke length
// `length`: hatching steps are whole table rows, and m is at most 255.
int StrokeReach(int length) { return std::max(HatchSteps - 1, ((255 / 4) * length) / 50); }

// The black-and-white sketch's edge strokes and hatching over `destination`
// (white, `source`'s size), drawn in a grey plane that is put into it
// before each look at the event loop and at the end. Nothing reads what
// the strokes drew and darkening gives the same in any order, so rounds of
// rows go to bands on all threads: each row starts from the generator state
// its predecessors' hatching draws (one a hatched pixel) leave, and keeps
// the sliders a one-thread loop would have read for it. Returns false when
// a stop request ended it.
bool GreyStrokePass(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  const int w = source.Width(), h = source.Height();
  if (h < 3) return true;
  GreyPlane plane(w, h);
  const HatchDirections& hatch = Hatch();
  const HatchPlaces places(w);
  const DirectionTable& directions = Directions();
  // Sliders move only while the event loop runs; rowSliders[y] are row y's.
  Sliders p(ctx);
  std::vector<Sliders> rowSliders(h, p);
  auto after = [&](int y) {
    // The row count stays below the maximum: the display closes when the
    // whole drawing, finishing included, is done.
    ShowProgress(ctx, y * 100 / h, 100, 1, 1);
    if (y % 20 == 0 && !ctx.PanelVisible()) {
      plane.PutInto(destination);
      ctx.ProcessMessages();
      ctx.RefreshResultPane();
      if (ctx.StopRequested()) return true;
      p = Sliders(ctx);
    }
    rowSliders[y + 1] = p;
    return false;
  };

  auto hatched = [](const Gradient& g, const Sliders& s) { return !(g.m >= s.threshold && !NearlyDiagonal(g)); };

  // seeds[y]: the generator before row y's draws.
  std::vector<uint32_t> seeds(h);
  std::vector<uint32_t> draws(h);
  seeds[1] = RandSeed;
  int laidTo = 1;
  auto lay = [&](int y, int stop) {
    ParallelRows(stop - y, BandRows(w, 8), [&](int first, int end) {
      LuminanceRows rows(source, y + first);
      for (int r = y + first; r < y + end; ++r) {
        rows.Next(r);
        uint32_t n = 0;
        for (int x = 1; x <= w - 2; ++x) n += hatched(SobelAt(rows.up, rows.mid, rows.down, x), rowSliders[r]);
        draws[r] = n;
      }
    });
    int reach = 0;
    for (int r = y; r < stop; ++r) {
      seeds[r + 1] = RandSeedAfter(seeds[r], draws[r]);
      reach = std::max(reach, StrokeReach(rowSliders[r].length));
    }
    LayInTwoTurns(y, stop, reach, BandRows(w, 8), [&](int first, int end) {
      GreyPainter painter = plane.Painter();
      LuminanceRows rows(source, first);
      for (int r = first; r < end; ++r) {
        rows.Next(r);
        const int* mid = rows.mid;
        const Sliders& s = rowSliders[r];
        uint32_t state = seeds[r];
        for (int x = 1; x <= w - 2; ++x) {
          const Gradient g = SobelAt(rows.up, mid, rows.down, x);
          if (!hatched(g, s)) {
            const Direction& a = directions(g.gx, g.gy);
            painter.Stroke(x, r, a.cos, a.sin, ((g.m / 4) * s.length) / 50,
                           (s.length * g.m) / 100 - (150 - s.intensity) / 4);
          } else {
            const int k = std::max(0, 382 - s.lightness - 2 * mid[x]);
            state = NextRandSeed(state);
            const int b = RandomValue(state, 3) + mid[x] / 8;
            painter.Stroke(x, r, hatch.dx[b], hatch.dy[b], places.at[b], k / 32, k / 12);
          }
        }
      }
    });
    plane.Touch(y - reach, stop + reach);
    laidTo = stop;
  };
  const int least = std::max(4 * StrokeReach(p.length), BandRows(w, 16));
  const bool finished = StrokeRounds(h, least * WorkerThreads(), after, lay);
  RandSeed = seeds[laidTo];
  plane.PutInto(destination);
  return finished;
}

// The colour sketch's strokes over `destination` (white, `source`'s size),
// drawn in a grey plane that is put into it before each look at the event
// loop and at the end: pixels that strokes already took to black get
// nothing more, so the rows go one after another; what the source alone
// decides is worked out ahead on all threads, and the edge directions'
// cosines and sines come from a table. Returns false when a stop request
// ended it.
bool ColourStrokePass(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  const int w = source.Width(), h = source.Height();
  const HatchDirections& hatch = Hatch();
  if (h < 3) return true;
  GreyPlane plane(w, h);
  GreyPainter painter = plane.Painter();
  const HatchPlaces places(w);
  const DirectionTable& directions = ExtendedDirections();
  // The gradients and the luminance of each pixel depend on the source
  // alone: they are worked out on all threads for a stretch of rows as the
  // pass reaches it.
  struct Measure {
    int16_t gx, gy, m, lum;
  };
  // Pixel row y is row y - 1 of the walk.
  RowsAhead measuresAhead(h - 2, BandRows(w, 8) * WorkerThreads(), BandRows(w, 8));
  std::vector<Measure> measures(static_cast<size_t>(measuresAhead.Held()) * w);
  auto measuresOf = [&](int y) {
    const int slot = measuresAhead.Slot(y - 1, [&](int from, int first, int end) {
      LuminanceRows rows(source, from + 1 + first);
      for (int k = first; k < end; ++k) {
        rows.Next(from + 1 + k);
        Measure* out = &measures[static_cast<size_t>(k) * w];
        for (int x = 1; x <= w - 2; ++x) {
          const Gradient g = SobelAt(rows.up, rows.mid, rows.down, x);
          out[x] = {static_cast<int16_t>(g.gx), static_cast<int16_t>(g.gy), static_cast<int16_t>(g.m),
                    static_cast<int16_t>(rows.mid[x])};
        }
      }
    });
    return &measures[static_cast<size_t>(slot) * w];
  };
  // Sliders move only while the event loop runs.
  Sliders p(ctx);
  for (int y = 1; y <= h - 2; ++y) {
    const Measure* measure = measuresOf(y);
    const uint8_t* drawn = painter.Row(y);
    plane.Touch(y - StrokeReach(p.length), y + StrokeReach(p.length) + 1);
    for (int x = 1; x <= w - 2; ++x) {
      if (drawn[x] == 0) continue;
      const Gradient g{measure[x].gx, measure[x].gy, measure[x].m};
      const int lum = measure[x].lum;
      if (g.m >= p.threshold && !NearlyDiagonal(g)) {
        const int lastStep = ((g.m / 4) * p.length) / 50;
        const Direction& a = directions(g.gx, g.gy);
        painter.Stroke(x, y, a.cos, a.sin, lastStep, ((g.m / 2) * p.length) / 50 - (130 - p.intensity) / 4);
      } else {
        int k = 382 - p.lightness - 2 * lum;
        if (k < 0) k = 0;
        const int b = Random(3) + lum / 8;
        painter.Stroke(x, y, hatch.dx[b], hatch.dy[b], places.at[b], k / 32, k / 12);
      }
    }
    // The row count stays below the maximum: the display closes when the
    // whole drawing, colour and finishing included, is done.
    if (!ctx.PanelVisible()) ShowProgress(ctx, y * 100 / h, 100, 1, 1);
    if (y % 20 == 0 && !ctx.PanelVisible()) {
      plane.PutInto(destination);
      ctx.ProcessMessages();
      ctx.RefreshResultPane();
      if (ctx.StopRequested()) return false;
      p = Sliders(ctx);
    }
  }
  plane.PutInto(destination);
  return true;
}

// Works on a copy when the caller passes one picture as both.
template <Sketch kind>
void RenderSketch(RenderContext& ctx, const char* routine, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, routine);
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;
  if (kind == Sketch::Grey) FillAngleTable();

  destination.Assign(src);
  destination.Fill(clWhite);
  ctx.CenterImages();
  if (!(kind == Sketch::Grey ? GreyStrokePass(ctx, src, destination) : ColourStrokePass(ctx, src, destination))) return;

  if (kind == Sketch::Colour) {
    const int c = Slider(ctx, SobelSketchSlot::ColorIntensity);
    ParallelRows(std::max(src.Height() - 2, 0), BandRows(src.Width(), 16), [&](int first, int end) {
      for (int y = first + 1; y < end + 1; ++y) {
        const uint8_t* s = src.ScanLine(y);
        uint8_t* d = destination.ScanLine(y);
        for (int i = 3; i < 3 * (src.Width() - 1); ++i) {
          const int a = ((255 - s[i]) * (255 - d[i])) / 256;
          const int v = (((d[i] * s[i]) / 256) * c + (255 - c) * (255 - a)) / 256;
          d[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
      }
    });
    ChangeSaturation(ctx, destination, 25);
  }
  ApplyFinishOptions(ctx, destination, destination);
  if (kind == Sketch::Grey || !ctx.PanelVisible()) ShowProgress(ctx, 100, 100, 1, 1);
}

}  // namespace

void RenderSobelSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RenderSketch<Sketch::Grey>(ctx, "RenderSobelSketch", source, destination);
}

void RenderColourSobel(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RenderSketch<Sketch::Colour>(ctx, "RenderColourSobel", source, destination);
}

namespace {

FullSizeOutcome SobelSketchFullSize(RenderContext& ctx) {
  RenderSobelSketch(ctx, ctx.SourcePane(), ctx.ResultPane());
  return {};
}

FullSizeOutcome ColourSobelFullSize(RenderContext& ctx) {
  RenderColourSobel(ctx, ctx.SourcePane(), ctx.ResultPane());
  return {};
}

// The renderers apply the finishing options themselves.
void SobelSketchBrush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderSobelSketch(ctx, src, dst); }

void ColourSobelBrush(RenderContext& ctx, TBitmap& src, TBitmap& dst) { RenderColourSobel(ctx, src, dst); }

void SobelSketchPreview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) { RenderSobelSketch(ctx, crop, preview); }

}  // namespace

extern const EffectDescriptor SobelSketchEffect = {
    .Number = 1,
    .ListText = "Pencil sketch 2 (b&w)",
    .ListEntry = {.Entry = 83},
    .Defaults = {7, 127, 30, 127, 0},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::StrokeLength, caption::DarkenLighten,
                 NoCaption},
    .VisibleSlots = {0, 1, 2, 3},
    .FullSize = SobelSketchFullSize,
    .Run = {.Recentres = false},
    .Preview = SobelSketchPreview,
    .Brush = SobelSketchBrush,
};

namespace {

void ColourSobelPreview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) { RenderColourSobel(ctx, crop, preview); }

}  // namespace

extern const EffectDescriptor ColourSobelEffect = {
    .Number = 2,
    .ListText = "Pencil sketch 3 (color)",
    .ListEntry = {.Entry = 84},
    .Defaults = {10, 200, 20, 50, 50},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::StrokeLength, caption::DarkenLighten,
                 caption::ColorIntensity},
    .FullSize = ColourSobelFullSize,
    .Run = {.Recentres = false},
    .Preview = ColourSobelPreview,
    .Brush = ColourSobelBrush,
};
