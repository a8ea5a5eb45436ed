#include "effects/sketch/pencil_sketch.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "effects/captions.h"
#include "effects/sketch/sketch_finish.h"
#include "imaging/blocks.h"
#include "imaging/filters.h"
#include "imaging/finish.h"
#include "imaging/parallel.h"
#include "imaging/progress.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Blurs only the near-white pixels (and those of mean exactly 1), in place,
// so the paper between strokes softens while the strokes keep their grain.
void SoftenPaper(TBitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 1; y <= h - 2; ++y) {
    const uint8_t* up = bmp.ScanLine(y - 1);
    uint8_t* row = bmp.ScanLine(y);
    const uint8_t* down = bmp.ScanLine(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      uint8_t* p = row + 3 * x;
      const int mean = (p[0] + p[1] + p[2]) / 3;
      if (mean != 1 && mean < 254) continue;
      for (int c = 0; c < 3; ++c) {
        const int i = 3 * x + c;
        const int sum = up[i - 3] + up[i] + up[i + 3] + row[i - 3] + row[i + 3] + down[i - 3] + down[i] + down[i + 3];
        p[c] = static_cast<uint8_t>((2 * p[c] + sum) / 10);
      }
    }
  }
}

// Over a stretch of white paper (pixels that read only white: the corners a
// turned picture leaves) a flat pixel takes four draws, or six
// when its first draw reaches 92, about one pixel in twelve. The first such
// pixel of the next n from `state`, or n; `state` becomes the state before
// it. Eight pixels are tried at a time, each from the state the pixels
// before it would leave with four draws each.
int PlainPixelsAhead(uint32_t& state, int n) {
  struct Ahead {
    RandSteps first[8];  // the first draw of each of eight pixels
    RandSteps after[9];  // the state after j pixels
  };
  static constexpr Ahead ahead = [] {
    Ahead t{};
    for (int j = 0; j < 8; ++j) {
      t.first[j] = RandStepsOf(4 * j + 1);
      t.after[j + 1] = RandStepsOf(4 * (j + 1));
    }
    return t;
  }();
  auto advance = [&](int j) { state = ahead.after[j].From(state); };
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    unsigned reached = 0;
    for (int j = 0; j < 8; ++j)
      reached |= static_cast<unsigned>(RandomValue(ahead.first[j].From(state), 100) >= 92) << j;
    if (reached != 0) {
      const int j = __builtin_ctz(reached);
      advance(j);
      return k + j;
    }
    advance(8);
  }
  for (; k < n; ++k) {
    if (RandomValue(NextRandSeed(state), 100) >= 92) return k;
    advance(1);
  }
  return n;
}

// Whether a pixel is pure white.
inline bool White(const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

}  // namespace

void RenderPencilSketch(RenderContext& ctx, const TBitmap& source, TBitmap& destination) {
  RequireWorkBitmap(source, "RenderPencilSketch");
  const TBitmap& grain = ctx.Picture(Artwork::PencilGrain);
  if (grain.Width() < 511 || grain.Height() < 4)
    throw EInvalidGraphic("RenderPencilSketch: the pencil grain picture must be at least 511 x 4 pixels, not " +
                          std::to_string(grain.Width()) + " x " + std::to_string(grain.Height()));
  const TBitmap aliased = &source == &destination ? source : TBitmap();
  const TBitmap& src = &source == &destination ? aliased : source;

  const int w = src.Width(), h = src.Height();
  const int gh = grain.Height(), gbpp = grain.BytesPerPixel();
  RandSeed = 1969;
  destination.SetPixelFormat(pf24bit);
  destination.SetSize(w, h);
  destination.Fill(clWhite);

  // Each pixel's draws depend on all the draws before it, and the number of
  // draws on the pixel's edge test and on the draws themselves. So the
  // calling thread walks the generator over each row first (the edge test
  // and the draws alone, ahead of the bands) and notes where the row
  // starts; then the rows are drawn on all threads, each from its own start.
  // A row's pixels before `paperEnd` and from `paperAgain` on are flat
  // pixels of white paper, whose draws and colours need not read the source.
  struct RowStart {
    uint32_t seed;
    bool lighten;
    int threshold, intensity, colour, shift, contrast;
    bool lightenFlat;
    int paperEnd, paperAgain;
  };
  const int rows = std::max(h - 2, 0);
  std::vector<RowStart> starts(rows);
  uint32_t seed = RandSeed;
  bool lighten = false;
  // The larger of the two edge measures of each pixel of picture row y
  // into e[x0 .. x1 - 1]: the channel differences first, byte by byte, then
  // their sums. The source alone decides them, so they are worked out on
  // all threads for stretches of rows before the walk needs them.
  auto edgeRow = [&](int y, int x0, int x1, uint16_t* e, std::vector<uint16_t>& across, std::vector<uint16_t>& down) {
    const uint8_t* up = src.ScanLine(y - 1);
    const uint8_t* row = src.ScanLine(y);
    const uint8_t* below = src.ScanLine(y + 1);
    for (int i = 3 * x0; i < 3 * x1; ++i) {
      across[i] = static_cast<uint16_t>(std::abs(row[i] - row[i - 3]) + std::abs(row[i] - up[i - 3]));
      down[i] = static_cast<uint16_t>(std::abs(row[i] - up[i]) + std::abs(row[i] - below[i - 3]));
    }
    for (int x = x0; x < x1; ++x) {
      const int i = 3 * x;
      e[x] = static_cast<uint16_t>(
          std::max((across[i] + across[i + 1] + across[i + 2]) / 4, (down[i] + down[i + 1] + down[i + 2]) / 4));
    }
  };
  // The white paper at the ends of output row y: a pixel reads itself and
  // its left neighbour in rows y - 1 .. y + 1, so the pixels before the
  // first column that holds a pixel not white there, and from two past the
  // last such.
  auto paperOf = [&](int y, int& paperEnd, int& paperAgain) {
    int first = w, last = -1;
    for (int r = y - 1; r <= y + 1; ++r) {
      const uint8_t* row = src.ScanLine(r);
      int x = 0;
      while (x < std::min(first, w) && White(row + 3 * x)) ++x;
      first = std::min(first, x);
      if (x == w) continue;
      int z = w - 1;
      while (z > last && White(row + 3 * z)) --z;
      last = std::max(last, z);
    }
    paperEnd = std::max(std::min(first, w - 1), 1);
    paperAgain = std::max(std::min(last + 2, w - 1), paperEnd);
  };
  RowsAhead edgesAhead(rows, BandRows(w, 8) * WorkerThreads(), BandRows(w, 8));
  std::vector<uint16_t> edges(static_cast<size_t>(edgesAhead.Held()) * w);
  std::vector<std::pair<int, int>> papers(edgesAhead.Held());
  // Row i's edge measures, valid between its stretches of white paper.
  auto edgesOf = [&](int i, int& paperEnd, int& paperAgain) {
    const int slot = edgesAhead.Slot(i, [&](int from, int first, int end) {
      std::vector<uint16_t> across(static_cast<size_t>(w) * 3), down(static_cast<size_t>(w) * 3);
      for (int k = first; k < end; ++k) {
        auto& [paperEnd, paperAgain] = papers[k];
        paperOf(from + k + 1, paperEnd, paperAgain);
        edgeRow(from + k + 1, paperEnd, paperAgain, &edges[static_cast<size_t>(k) * w], across, down);
      }
    });
    paperEnd = papers[slot].first;
    paperAgain = papers[slot].second;
    return &edges[static_cast<size_t>(slot) * w];
  };
  // The generator after k more draws.
  RandSteps after[7];
  for (int k = 0; k < 7; ++k) after[k] = RandStepsOf(k);
  auto ahead = [&](int i) {
    const int y = i + 1;
    if (ctx.Busy()) {
      ShowProgress(ctx, y - 1, h - 3, 2, 3);
      ctx.ProcessMessages();
    }
    if (ctx.StopRequested()) return true;
    RowStart& start = starts[i];
    start = {seed,
             lighten,
             Slider(ctx, PencilSketch1Slot::EdgeThreshold),
             Slider(ctx, PencilSketch1Slot::EdgeIntensity),
             Slider(ctx, PencilSketch1Slot::ColorIntensity),
             2 * (Slider(ctx, PencilSketch1Slot::DarkenLighten) - 127),
             Slider(ctx, PencilSketch1Slot::Contrast),
             !ctx.SoftenEdges(),
             1,
             w - 1};
    int paperEnd, paperAgain;
    const uint16_t* e = edgesOf(i, paperEnd, paperAgain);
    const int threshold = start.threshold;
    // Per pixel: one draw, two more when it reaches 92 (the second sets
    // lighten), then three for a flat pixel or two for an edge pixel (the
    // first of them sets lighten). Without branches: the draws are known.
    uint32_t state = seed;
    bool light = lighten;
    auto step = [&](bool flat) {
      const uint32_t first = NextRandSeed(state);
      const int more = RandomValue(first, 100) >= 92 ? 2 : 0;
      // The state lighten was last drawn from, if any: after 1 + more + 1
      // draws for an edge pixel, else after 1 + more when more is 2.
      const int lightAt = flat ? more + (more ? 1 : 0) : more + 2;
      const uint32_t drawn = after[lightAt].From(state);
      light = lightAt ? RandomValue(drawn, 100) > 50 : light;
      const int steps = 1 + more + (flat ? 3 : 2);
      state = after[steps].From(state);
    };
    // White paper: four draws a pixel up to the next whose first reaches 92.
    auto paper = [&](int x0, int x1) {
      if (threshold <= 0) {
        // No pixel is flat then, white paper neither.
        for (int x = x0; x < x1; ++x) step(false);
        return;
      }
      for (int x = x0 + PlainPixelsAhead(state, x1 - x0); x < x1; x += 1 + PlainPixelsAhead(state, x1 - x - 1))
        step(true);
    };
    paper(1, paperEnd);
    for (int x = paperEnd; x < paperAgain; ++x) step(e[x] < threshold);
    paper(paperAgain, w - 1);
    // The row is drawn with white paper in runs only where its pixels are flat.
    start.paperEnd = threshold > 0 ? paperEnd : 1;
    start.paperAgain = threshold > 0 ? paperAgain : w - 1;
    seed = state;
    lighten = light;
    return false;
  };
  auto drawRows = [&](int first, int end) {
    for (int i = first; i < end; ++i) {
      const RowStart& p = starts[i];
      const int y = i + 1;
      uint32_t state = p.seed;
      auto random = [&](int n) {
        state = NextRandSeed(state);
        return RandomValue(state, n);
      };
      bool lightenNow = p.lighten;
      const uint8_t* grainRow = grain.ScanLine(y % (gh - 2) + 1);
      const uint8_t* up = src.ScanLine(y - 1);
      const uint8_t* row = src.ScanLine(y);
      const uint8_t* down = src.ScanLine(y + 1);
      uint8_t* out = destination.ScanLine(y - 1);
      // A flat pixel's colour, from its luminance and its left neighbour.
      auto flatColour = [&](uint8_t* o, int lum, const uint8_t* q0) {
        const uint8_t* g = grainRow + gbpp * 2 * lum;
        const int grainTone = (g[0] + g[1] + g[2]) / 3;
        int s = lum - grainTone + p.shift;
        if (lightenNow && p.lightenFlat) s += lum / 2;
        s += (p.contrast * lum) / 64 - p.contrast;
        const int q[3] = {(q0[0] / 10) * 10, (q0[1] / 10) * 10, (q0[2] / 10) * 10};
        const int grey = (q[0] + q[1] + q[2]) / 3;
        const int greyPart = (100 - p.colour) * Clamp255(grey + s);
        for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((Clamp255(q[k] + s) * p.colour + greyPart) / 100);
      };
      auto pixel = [&](uint8_t* o, int lum, const uint8_t* q0, int e1, int e2) {
        if (random(100) >= 92) {
          grainRow = grain.ScanLine(random(gh - 3) + 1);
          lightenNow = random(100) > 50;
        }
        if (e1 < p.threshold && e2 < p.threshold) {
          // Three draws that always give 0: they still advance the generator.
          state = NextRandSeed(NextRandSeed(NextRandSeed(state)));
          flatColour(o, lum, q0);
        } else {
          lightenNow = random(100) > 50;
          grainRow = grain.ScanLine(random(gh - 3) + 1);
          int e[3], m = 0;
          for (int k = 0; k < 3; ++k) {
            e[k] = Clamp255(q0[k] - 2 * p.intensity + 255 - e1 - e2);
            m += e[k];
          }
          for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(((100 - p.colour) * m / 3 + p.colour * e[k]) / 100);
        }
      };
      // White paper: runs of pixels of four draws each keep the grain row
      // and the lighten flag, so they share one colour.
      static constexpr uint8_t white[3] = {255, 255, 255};
      auto paper = [&](int x0, int x1) {
        for (int x = x0; x < x1;) {
          const int run = PlainPixelsAhead(state, x1 - x);
          if (run > 0) {
            uint8_t colour[3];
            flatColour(colour, 255, white);
            for (uint8_t *o = out + 3 * (x - 1), *end = o + 3 * run; o < end; o += 3) std::copy_n(colour, 3, o);
            x += run;
          }
          if (x < x1) pixel(out + 3 * (x++ - 1), 255, white, 0, 0);
        }
      };
      paper(1, p.paperEnd);
      for (int x = p.paperEnd; x < p.paperAgain; ++x) {
        const uint8_t* c = row + 3 * x;
        const int lum = (3 * c[2] + 6 * c[1] + c[0]) / 10;
        const uint8_t* left = c - 3;
        const uint8_t* upLeft = up + 3 * (x - 1);
        const uint8_t* above = up + 3 * x;
        const uint8_t* downLeft = down + 3 * (x - 1);
        int e1 = 0, e2 = 0;
        for (int k = 0; k < 3; ++k) {
          e1 += std::abs(c[k] - left[k]) + std::abs(c[k] - upLeft[k]);
          e2 += std::abs(c[k] - above[k]) + std::abs(c[k] - downLeft[k]);
        }
        // The colour comes from the left neighbour.
        pixel(out + 3 * (x - 1), lum, left, e1 / 4, e2 / 4);
      }
      paper(p.paperAgain, w - 1);
    }
  };
  const int done = ParallelRowsAhead(rows, BandRows(w, 8), drawRows, ahead);
  RandSeed = seed;
  if (done < rows) return;
  if (ctx.SoftenEdges()) SoftenPaper(destination);
  if (ctx.PaperTexture()) {
    // This effect's texture: full tile period, strengths 64, 128, 256.
    LayTileTexture(destination, ctx.Picture(Artwork::PaperTile), PaperTextureStrength(ctx.TextureStrengthIndex()));
  }
}

namespace {

// Drawn on the picture turned by 40 degrees, so the grain runs diagonally,
// then turned back, cut to the source's size and softened. Any failure on
// the way is answered with the memory notice.
FullSizeOutcome PencilSketch1FullSize(RenderContext& ctx) {
  FullSizeOutcome outcome;
  const TBitmap& s = ctx.SourcePane();
  TBitmap& r = ctx.ResultPane();
  try {
    r.Assign(s);
    TBitmap d(s.Width(), s.Height());
    ShowProgress(ctx, 0, 100, 1, 3);
    RotateBitmapKeepSize(ctx, s, r, 40);
    RenderPencilSketch(ctx, r, d);
    RotateBitmapKeepSize(ctx, d, r, -40);
    CropCentre(r, s.Width(), s.Height());
    ShowProgress(ctx, 95, 100, 3, 3);
    SoftenBitmap(r);
    ShowProgress(ctx, 100, 100, 3, 3);
  } catch (const std::exception&) {
    ShowProgress(ctx, 101, 100, 3, 3);
    ctx.ProcessMessages();
    ctx.SetBusy(false);
    ctx.ShowMessage(NotEnoughMemoryNotice);
    outcome.SkipFinalize = true;
  }
  return outcome;
}

// Turned by 40 degrees so the grain runs diagonally, drawn, turned back,
// cut to the region around its centre and softened.
void PencilSketch1Brush(RenderContext& ctx, TBitmap& src, TBitmap& dst) {
  TBitmap s(src), d(dst);
  RotateBitmapToBounds(ctx, d, s, 40);
  RenderPencilSketch(ctx, s, d);
  RotateBitmapToBounds(ctx, d, s, -40);
  d.SetSize(src.Width(), src.Height());
  d.Canvas().Draw(-((s.Width() - src.Width()) / 2), -((s.Height() - src.Height()) / 2), s);
  SoftenBitmap(d);
  dst = std::move(d);
}

// Rendered turned by 30 degrees and turned back (the full-size run turns by
// 40); the panel softens what it shows, so no finishing here.
void PencilSketch1Preview(RenderContext& ctx, TBitmap& crop, TBitmap& preview) {
  const int w = crop.Width(), h = crop.Height();
  TBitmap s(crop), d(crop);
  RotateBitmapToBounds(ctx, s, d, 30);
  RenderPencilSketch(ctx, d, s);
  RotateBitmapToBounds(ctx, s, d, -30);
  s.SetSize(w, h);
  s.Canvas().Draw(-((d.Width() - w) / 2), -((d.Height() - h) / 2), d);
  preview.Assign(s);
}

}  // namespace

extern const EffectDescriptor PencilSketch1Effect = {
    .Number = 0,
    .ListText = "Pencil sketch 1",
    .ListEntry = {.Entry = 82},
    .Defaults = {25, 100, 80, 160, 25},
    .Captions = {caption::EdgeThreshold, caption::EdgeIntensity, caption::ColorIntensity, caption::DarkenLighten,
                 caption::LevelOfContrast},
    .FullSize = PencilSketch1FullSize,
    .Run = {.HidesResultPane = true, .RestoresZoom = true},
    .Preview = PencilSketch1Preview,
    .PreviewExtras = {.SoftenedWhenShown = true, .KeepsRunState = true},
    .Brush = PencilSketch1Brush,
};
