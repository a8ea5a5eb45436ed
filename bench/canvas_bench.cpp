// The canvas calls the renderers make by the million on 12-megapixel pictures.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/bench_photos.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

// Made once, on the first call, and then shared. A benchmark that draws on the photograph takes
// its own copy, so the others still find it unpainted.
static TBitmap& Photo() {
  static TBitmap photo = LargePhoto();
  return photo;
}

static void BM_ShortLines(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  // A fixed seed gives every run the same lines. It is set before the loop, so later iterations go
  // on along the sequence instead of repeating the first one.
  RandSeed = 1;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // Starts lie from 20 pixels before the picture to 19 past its far edge, so lines that need
      // clipping are part of the cost.
      const int x = Random(b.Width() + 40) - 20, y = Random(b.Height() + 40) - 20;
      c.Pen.Color = RGB(Random(256), 0, 0);
      c.MoveTo(x, y);
      c.LineTo(x + Random(41) - 20, y + Random(41) - 20);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ShortLines)->Unit(benchmark::kMillisecond);

static void BM_EllipseDabs(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  RandSeed = 2;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      // The corner is inside the picture and the sides are 3 to 22 pixels, so a dab can hang over
      // only the right and bottom edges.
      const int x = Random(b.Width()), y = Random(b.Height()), w = 3 + Random(20), h = 3 + Random(20);
      // Pen and brush share one colour, so outline and fill make a solid dab.
      c.Pen.Color = c.Brush.Color = RGB(0, Random(256), 0);
      c.Ellipse(x, y, x + w, y + h);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EllipseDabs)->Unit(benchmark::kMillisecond);

static void BM_Quadrilaterals(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  RandSeed = 3;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int x = Random(b.Width()), y = Random(b.Height());
      // Allocated anew for each shape, so the allocation counts in the time; the small-patch
      // benchmark below reuses one vector.
      std::vector<TPoint> p(4);
      // Each corner is drawn on its own, from -100 to 99 around the centre, so the outline may
      // cross itself and the fill has to cope with that.
      for (auto& q : p) q = {x + Random(200) - 100, y + Random(200) - 100};
      c.Pen.Color = c.Brush.Color = RGB(0, 0, Random(256));
      c.Polygon(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Quadrilaterals)->Unit(benchmark::kMillisecond);

// The emergence mosaic's trial shapes in the preview: quadrilaterals a few
// dozen pixels across on a small patch, so the fill's cost per shape and
// per row counts more than its pixels.
static void BM_SmallQuadrilaterals(benchmark::State& state) {
  TBitmap b(60, 60);
  TCanvas& c = b.Canvas();
  RandSeed = 3;
  std::vector<TPoint> p(4);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // Corners run from 0 to 59 and so stay on the patch.
      for (auto& q : p) q = {Random(60), Random(60)};
      c.Pen.Color = c.Brush.Color = RGB(0, 0, Random(256));
      c.Polygon(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SmallQuadrilaterals)->Unit(benchmark::kMicrosecond);

static void BM_Blobs150(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  RandSeed = 4;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int x = Random(b.Width()), y = Random(b.Height());
      std::vector<TPoint> p(150);
      for (int k = 0; k < 150; ++k) {
        // The angle advances by 2.4 degrees a point, while the radius is drawn afresh from 10 to
        // 39, which gives a jagged outline and not a smooth circle.
        const double a = k * 2 * 3.14159265 / 150, r = 10 + Random(30);
        p[k] = {x + static_cast<int>(r * std::cos(a)), y + static_cast<int>(r * std::sin(a))};
      }
      c.Pen.Color = c.Brush.Color = RGB(Random(256), 0, Random(256));
      c.Polygon(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Blobs150)->Unit(benchmark::kMillisecond);

static void BM_VignetteRings(benchmark::State& state) {
  // Two-pixel rings growing around the whole picture, 100 of them.
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  // No fill, so that only the outlines are paid for.
  c.Brush.Style = bsClear;
  c.Pen.Width = 2;
  // At i = 99 the box reaches 99 pixels past each edge, so the middle of each side is clipped away
  // and only arcs near the corners are left to draw.
  for (auto _ : state)
    for (int i = 0; i < 100; ++i) c.Ellipse(-i, -i, b.Width() + i, b.Height() + i);
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_VignetteRings)->Unit(benchmark::kMillisecond);

static void BM_FloodFillWhole(benchmark::State& state) {
  // One surface fill over the whole picture, alternating two colours.
  TBitmap b(Photo().Width(), Photo().Height());
  TCanvas& c = b.Canvas();
  // The colour the whole picture has at the moment. The first fill relies on the new bitmap being
  // white.
  TColor colour = clWhite;
  for (auto _ : state) {
    c.Brush.Color = colour == clWhite ? clBlack : clWhite;
    c.FloodFill(10, 10, colour, fsSurface);
    // The colour just painted is the surface the next fill has to match; with the old one, the
    // fill would find nothing at its seed.
    colour = c.Brush.Color;
  }
  state.SetItemsProcessed(state.iterations() * b.Width() * b.Height());
}
BENCHMARK(BM_FloodFillWhole)->Unit(benchmark::kMillisecond);

static void BM_FloodFillRegions(benchmark::State& state) {
  // Surface fills of small regions: a posterised photograph, each seed's
  // region filled once with a colour of its own.
  TBitmap base = Photo();
  for (int y = 0; y < base.Height(); ++y) {
    uint8_t* p = base.ScanLine(y);
    // Keeps the top two bits, so a channel can only be 0, 64, 128 or 192 (200 becomes 192, 100
    // becomes 64). This makes even regions and leaves bit 0 clear to serve as the mark for filled
    // pixels.
    for (size_t i = 0; i < base.RowBytes(); ++i) p[i] &= 0xC0;
  }
  int64_t pixels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The fills change the picture, so each iteration starts from a fresh copy, made while the
    // clock stands.
    TBitmap b = base;
    state.ResumeTiming();
    TCanvas& c = b.Canvas();
    // Seeded inside the loop, unlike above: with the fresh copy, each iteration fills the same
    // regions.
    RandSeed = 5;
    for (int i = 0; i < 2000; ++i) {
      const int x = Random(b.Width()), y = Random(b.Height());
      const TColor seed = c.Pixel(x, y);
      if (GetRValue(seed) & 1) continue;  // already filled
      // Differs from the region's own colour in red's lowest bit alone, as 128 becomes 129, so
      // neighbouring regions stay distinct and a later seed can tell that this one is done.
      c.Brush.Color = RGB(1 | GetRValue(seed), GetGValue(seed), GetBValue(seed));
      c.FloodFill(x, y, seed, fsSurface);
    }
    state.PauseTiming();
    for (int y = 0; y < b.Height(); ++y) {
      const uint8_t* p = b.ScanLine(y);
      // Red is the third byte of a pixel. Summing its lowest bit counts the filled pixels, outside
      // the timed part.
      for (int x = 0; x < b.Width(); ++x) pixels += p[x * 3 + 2] & 1;
    }
    state.ResumeTiming();
  }
  // The rate is per pixel filled, since the regions' sizes depend on the photograph.
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_FloodFillRegions)->Unit(benchmark::kMillisecond);

static void BM_StretchDrawPreview(benchmark::State& state) {
  TBitmap preview(200, 200);
  // The target is 198 x 198, which leaves a one-pixel border of the preview untouched.
  for (auto _ : state) preview.Canvas().StretchDraw(Rect(1, 1, 199, 199), Photo());
}
BENCHMARK(BM_StretchDrawPreview)->Unit(benchmark::kMicrosecond);

static void BM_CopyRectWhole(benchmark::State& state) {
  TBitmap b(Photo().Width(), Photo().Height());
  const TRect r = Rect(0, 0, b.Width(), b.Height());
  // Both rectangles are the same, so this is a copy without scaling.
  for (auto _ : state) b.Canvas().CopyRect(r, Photo().Canvas(), r);
}
BENCHMARK(BM_CopyRectWhole)->Unit(benchmark::kMillisecond);

static void BM_Caption(benchmark::State& state) {
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  c.Font.Size = 36;
  // Keeps the background behind the letters unpainted.
  c.Brush.Style = bsClear;
  for (auto _ : state) c.TextOut(100, 100, "Artwork caption 2024");
}
BENCHMARK(BM_Caption)->Unit(benchmark::kMicrosecond);

// Captions in scripts that join their letters, place marks and run right to
// left, a number in the right-to-left one; measured and drawn as the text
// dialog does for each change.
static void BM_CaptionScripts(benchmark::State& state) {
  static const char* const kCaptions[] = {
      "\u0644\u0648\u062D\u0629 \u0627\u0644\u0641\u0646\u0627\u0646 2024",         // Arabic
      "\u0915\u0932\u093E\u0915\u0943\u0924\u093F \u0938\u0941\u0902\u0926\u0930",  // Hindi
      "Cr\u00E9ation d\u2019art \u00E0 No\u00EBl",
  };
  const char* caption = kCaptions[state.range(0)];
  TBitmap b = Photo();
  TCanvas& c = b.Canvas();
  c.Font.Size = 36;
  c.Brush.Style = bsClear;
  for (auto _ : state) {
    // The extent is not used, so without this the compiler might drop the measuring.
    benchmark::DoNotOptimize(c.TextExtent(caption));
    c.TextOut(100, 100, caption);
  }
}
// The range gives the indexes into kCaptions; a caption added there needs a higher end here.
BENCHMARK(BM_CaptionScripts)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
