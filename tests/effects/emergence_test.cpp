/*
 * Tests two renderers that build a drawing from random shapes coloured by the source: flat
 * quadrilaterals, and triangles shaded between their corners. Two slow placers spell out a single
 * placement: pick corners, draw on a patch, compare the error before and after, then keep or
 * reject. RunEmergence drives such a placer through a whole run, and the fast renderers must
 * arrive at the same pixels. The other tests cover sliders, repeatability, stopping, progress and
 * the last row and column. The lane switches are global, so a test that sets them has to set them
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "effects/painting/emergence.h"
#include "effects/painting/emergence_machine.h"
#include "effects/painting/shaded_triangles.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/support/photos.h"

namespace {

// The middle w x h of a picture.
TBitmap Crop(const TBitmap& b, int w, int h) {
  // Expects a picture of at least w x h; a smaller one would make the offsets negative.
  const int x0 = (b.Width() - w) / 2, y0 = (b.Height() - h) / 2;
  return MakeBitmap(w, h, [&](int x, int y) { return PixelAt(b, x0 + x, y0 + y); });
}

using Render = void (*)(RenderContext&, TBitmap&, TBitmap&);

// Runs a renderer on a copy of `src`; the drawing starts as a copy too, as
// the full-size run passes it.
TBitmap Draw(Render render, BasicRenderContext& ctx, const TBitmap& src) {
  // The renderer takes its source by non-const reference and may change it, so it gets a copy and
  // the caller's picture can serve for the next run.
  TBitmap work(src), dst(src);
  render(ctx, work, dst);
  return dst;
}

// The neighbourhood copied into the patch, as the drawing holds it.
void CopyNeighbourhood(const TBitmap& dst, int n, int m, TBitmap& patch) {
  // Stops at the picture's right and bottom edges; patch pixels past them keep whatever they held
  // before.
  for (int y = 0; y < patch.Height() && m + y < dst.Height(); ++y)
    for (int x = 0; x < patch.Width() && n + x < dst.Width(); ++x)
      std::copy_n(dst.ScanLine(m + y) + (n + x) * 3, 3, patch.ScanLine(y) + x * 3);
}

// The trials as written: the neighbourhood copied into the patch, the shape
// drawn there, the error summed over the whole neighbourhood and the patch
// drawn back when it is lower.
class PlainQuadrilaterals {
 public:
  // Keeps references only, so both bitmaps must outlive the placer and be the same two that are
  // passed to RunEmergence.
  PlainQuadrilaterals(TBitmap& src, TBitmap& dst) : src_(src), dst_(dst) {}
  // Nothing to prepare: Place asks for its scan lines afresh on each call.
  void Bind() {}
  // An empty patch has width 0, so the next trial sizes it anew.
  void ResetPatch() { patch_ = TBitmap(); }
  EmergencePlacement Place(int x, int y, int q, int half) {
    const int w = dst_.Width(), h = dst_.Height();
    // The order of the six draws matters: x1, x2, x3, then y1, y2, y3. Another order would hand
    // the same random numbers to other corners and change the drawing. With x 50, q 40 and half 20
    // a corner's x falls in 30..69 before it is held inside the picture; y1 alone draws from a
    // range 7 shorter.
    const int x1 = ClampTo(Random(q) + x - half, w - 1), x2 = ClampTo(Random(q) + x - half, w - 1),
              x3 = ClampTo(Random(q) + x - half, w - 1), y1 = ClampTo(Random(q - 7) + y - half, h - 1),
              y2 = ClampTo(Random(q) + y - half, h - 1), y3 = ClampTo(Random(q) + y - half, h - 1);
    // The shape's colour is the mean of the source at its four corners, rounded down for each
    // channel: 10, 20, 30 and 41 give 101 / 4 = 25. Bytes are stored blue first, hence the
    // reversed order in RGB below.
    int c[3];
    for (int k = 0; k < 3; ++k)
      c[k] = (src_.ScanLine(y)[x * 3 + k] + src_.ScanLine(y1)[x1 * 3 + k] + src_.ScanLine(y2)[x2 * 3 + k] +
              src_.ScanLine(y3)[x3 * 3 + k]) /
             4;
    const TColor colour = RGB(c[2], c[1], c[0]);
    // Pen and brush share the colour, so the outline belongs to the shape. dx and dy move picture
    // coordinates into those of the target, 0 for the drawing itself and (n, m) for the patch.
    auto draw = [&](TCanvas& canvas, int dx, int dy) {
      canvas.Brush.Color = colour;
      canvas.Pen.Color = colour;
      canvas.Polygon({{x - dx, y - dy}, {x1 - dx, y1 - dy}, {x2 - dx, y2 - dy}, {x3 - dx, y3 - dy}});
    };
    // Shapes this large go straight onto the drawing without a trial, so they can never be
    // rejected.
    if (q > 500) {
      draw(dst_.Canvas(), 0, 0);
      return EmergencePlacement::Drawn;
    }
    // The neighbourhood is cut at the picture's edges, with right and bottom exclusive: x 5 and
    // half 20 give columns 0..24.
    const int n = std::max(0, x - half), m = std::max(0, y - half);
    const int right = std::min(w, x + half), bottom = std::min(h, y + half);
    if (patch_.Width() != q) patch_.SetSize(q, q);
    CopyNeighbourhood(dst_, n, m, patch_);
    draw(patch_.Canvas(), n, m);
    long oldError = 0, newError = 0;
    for (int py = m; py < bottom; ++py) {
      const uint8_t *s = src_.ScanLine(py), *d = dst_.ScanLine(py), *p = patch_.ScanLine(py - m);
      for (int px = n; px < right; ++px) {
        // This q is the patch pixel and hides the size parameter of the same name.
        const uint8_t* q = p + (px - n) * 3;
        // The shape is recognised by its exact colour. A pixel outside it that already had this
        // colour is counted too, but does no harm: there the drawing equals c, so both sums grow
        // by the same amount.
        if (q[0] != c[0] || q[1] != c[1] || q[2] != c[2]) continue;
        for (int k = 0; k < 3; ++k) {
          // A source byte of 100 with 130 in the drawing and 110 in the shape adds 30 to the old
          // error and 10 to the new.
          oldError += std::abs(s[px * 3 + k] - d[px * 3 + k]);
          newError += std::abs(s[px * 3 + k] - c[k]);
        }
      }
    }
    // A tie is rejected as well, so a shape that changes nothing counts as a failed trial.
    if (newError >= oldError) return EmergencePlacement::Rejected;
    // The whole patch can go back, since outside the shape it still holds the pixels copied from
    // the drawing.
    dst_.Canvas().Draw(n, m, patch_);
    return EmergencePlacement::Kept;
  }

 private:
  TBitmap& src_;
  TBitmap& dst_;
  TBitmap patch_;
};

// The same trial for shaded triangles. As their colour varies from pixel to pixel, the error is
// summed over the entire neighbourhood instead of over pixels of one colour. The context is needed
// for the fill and for the slider that sets the required gain.
class PlainTriangles {
 public:
  PlainTriangles(RenderContext& ctx, TBitmap& src, TBitmap& dst) : ctx_(ctx), src_(src), dst_(dst) {}
  void Bind() {}
  void ResetPatch() { patch_ = TBitmap(); }
  EmergencePlacement Place(int x, int y, int q, int half) {
    const int w = dst_.Width(), h = dst_.Height(), o = q / 16;
    // Four draws, x1, x2, y1, y2, again in a fixed order. The range starts at o instead of 0: q
    // 160 gives o 10, so the offsets run from 10 to 159 before half is taken off.
    const int x1 = ClampTo(o + Random(q - o) + x - half, w - 1), x2 = ClampTo(o + Random(q - o) + x - half, w - 1),
              y1 = ClampTo(o + Random(q - o) + y - half, h - 1), y2 = ClampTo(o + Random(q - o) + y - half, h - 1);
    // The position is shifted into the target, but the colour is read at the unshifted place in
    // the source, red first.
    auto corner = [&](int cx, int cy, int dx, int dy) {
      const uint8_t* s = src_.ScanLine(cy) + cx * 3;
      return ShadedVertex{cx - dx, cy - dy, float(s[2]), float(s[1]), float(s[0])};
    };
    if (q > 500) {
      FillShadedTriangle(ctx_, dst_, {{corner(x, y, 0, 0), corner(x1, y1, 0, 0), corner(x2, y2, 0, 0)}});
      return EmergencePlacement::Drawn;
    }
    const int n = std::max(0, x - half), m = std::max(0, y - half);
    const int right = std::min(w, x + half), bottom = std::min(h, y + half);
    if (patch_.Width() != q) patch_.SetSize(q, q);
    CopyNeighbourhood(dst_, n, m, patch_);
    FillShadedTriangle(ctx_, patch_, {{corner(x, y, n, m), corner(x1, y1, n, m), corner(x2, y2, n, m)}});
    // The old error starts below zero, so a triangle must gain more than this margin to be kept.
    // Slider 100 and q 40 give 12 x 40 = 480, so the error has to fall by at least 481.
    long oldError = -static_cast<long>(ctx_.Slider(0) / 8) * q, newError = 0;
    for (int py = m; py < bottom; ++py) {
      const uint8_t *s = src_.ScanLine(py), *d = dst_.ScanLine(py), *p = patch_.ScanLine(py - m);
      // Runs over bytes, three to a pixel. Pixels the triangle leaves alone are equal in patch and
      // drawing and add the same to both sums.
      for (int i = n * 3; i < right * 3; ++i) {
        oldError += std::abs(s[i] - d[i]);
        newError += std::abs(s[i] - p[i - n * 3]);
      }
    }
    if (newError >= oldError) return EmergencePlacement::Rejected;
    dst_.Canvas().Draw(n, m, patch_);
    return EmergencePlacement::Kept;
  }

 private:
  RenderContext& ctx_;
  TBitmap& src_;
  TBitmap& dst_;
  TBitmap patch_;
};

}  // namespace

TEST(RenderRandomPolygons, RaisesTheMaximumSizeToTheMinimumAndGoesOn) {
  const TBitmap photo = Crop(LoadPhoto("coffee.png"), 80, 60);
  for (const Render render : {RenderRandomPolygons, RenderShadedTriangles}) {
    // The maximum in slot 4 starts at 20, below the minimum of 40 in slot 3.
    BasicRenderContext ctx = EffectContext(22, {100, 80, 30, 40, 20});
    const TBitmap dst = Draw(render, ctx, photo);
    EXPECT_EQ(ctx.sliders[4], 40);
    // As if the user had raised the maximum first.
    BasicRenderContext consistent = EffectContext(22, {100, 80, 30, 40, 40});
    const TBitmap expected = Draw(render, consistent, photo);
    EXPECT_TRUE(dst.SamePixels(expected));
    std::set<TColor> colours;
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x) colours.insert(PixelAt(dst, x, y));
    // Two runs that both drew nothing, or one shape, would also be equal; the count of colours
    // rules that out.
    EXPECT_GT(colours.size(), 10u) << "more than one shape drawn";
  }
}

TEST(RenderRandomPolygons, SameInputGivesTheSameDrawingWhateverTheGeneratorHeld) {
  const TBitmap src = Crop(LoadPhoto("coffee.png"), 80, 60);
  for (const Render render : {RenderRandomPolygons, RenderShadedTriangles}) {
    BasicRenderContext a = EffectContext(0, {100, 0, 30, 25, 130}), b = EffectContext(0, {100, 0, 30, 25, 130});
    // Different seeds before the two runs: equal drawings are only possible if what the generator
    // held beforehand has no influence.
    RandSeed = 1;
    const TBitmap first = Draw(render, a, src);
    RandSeed = 99;
    const TBitmap second = Draw(render, b, src);
    EXPECT_TRUE(first.SamePixels(second));
    // Both contexts started with effect 0, so the number found here was set by the renderer.
    EXPECT_EQ(a.currentEffect, render == RenderRandomPolygons ? 22 : 25);
  }
}

TEST(RenderRandomPolygons, EndsItselfAfter800RejectedTrials) {
  // A flat source: once the drawing is the source's colour no trial gains.
  for (const bool manualBrush : {false, true}) {
    BasicRenderContext ctx = EffectContext(22, {0, 0, 0, 25, 130});
    ctx.manualBrushActive = manualBrush;
    const TBitmap dst = Draw(RenderRandomPolygons, ctx, Uniform(40, 30, RGB(90, 120, 150)));
    // No callback asks for a stop in this test, so the flag was raised by the run itself.
    EXPECT_TRUE(ctx.stopRequested);
    EXPECT_EQ(ctx.panelVisible, !manualBrush);
    EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
    EXPECT_EQ(PixelAt(dst, 20, 15), RGB(90, 120, 150));
  }
}

TEST(RenderRandomPolygons, MaxTriplesThePlacementsAtFullSizeButNotInThePreview) {
  const TBitmap src = Crop(LoadPhoto("coffee.png"), 60, 40);
  for (const Render render : {RenderRandomPolygons, RenderShadedTriangles}) {
    for (const bool preview : {true, false}) {
      BasicRenderContext plain = EffectContext(0, {100, 0, 30, 25, 130}), max = EffectContext(0, {100, 0, 30, 25, 130});
      plain.panelVisible = max.panelVisible = preview;
      max.maxMarked[1] = true;
      const TBitmap a = Draw(render, plain, src), b = Draw(render, max, src);
      // The contexts differ only in the mark, so the pictures must match in the preview and differ
      // at full size.
      EXPECT_EQ(a.SamePixels(b), preview);
    }
  }
}

TEST(RenderShadedTriangles, ProgressRunsFromZeroToTheEndOverItsOwnLevels) {
  // Sizes above 500 throughout: no trials, so nothing ends the run early.
  BasicRenderContext ctx = EffectContext(25, {130, 0, 10, 255, 255});
  Draw(RenderShadedTriangles, ctx, Crop(LoadPhoto("coffee.png"), 60, 40));
  using Step = BasicRenderContext::ProgressStep;
  // Open, at least one report and Close; the assertion also guards front() and back() against an
  // empty list.
  ASSERT_GE(ctx.progress.size(), 3u);
  EXPECT_EQ(ctx.progress.front().step, Step::Open);
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
  std::set<int> percents;
  int last = 0;
  for (const auto& p : ctx.progress)
    if (p.step == Step::Report) {
      EXPECT_GE(p.percent, last);
      last = p.percent;
      percents.insert(p.percent);
    }
  // Level 4500 of 5000 reports 10 %, level 500 reports 90 %.
  EXPECT_TRUE(percents.count(10));
  EXPECT_TRUE(percents.count(90));
}

TEST(RenderShadedTriangles, WorkInProgressGoesOnlyIntoAResultPaneOfTheSameSize) {
  const TBitmap src = Crop(LoadPhoto("coffee.png"), 60, 40);
  for (const bool sameSize : {false, true}) {
    BasicRenderContext ctx = EffectContext(25, {130, 0, 10, 15, 180});
    // One column too many is enough for the pane to be left white.
    ctx.result = sameSize ? Uniform(60, 40, clWhite) : Uniform(61, 40, clWhite);
    Draw(RenderShadedTriangles, ctx, src);
    EXPECT_EQ(PixelAt(ctx.result, 30, 20) != clWhite, sameSize);
  }
}

TEST(RenderRandomPolygons, FastTrialsGiveThePlainFormsPixels) {
  const TBitmap photo = Crop(LoadPhoto("chelsea.png"), 160, 120);
  const int params[][5] = {{100, 20, 30, 10, 40}, {0, 0, 100, 0, 0}};
  for (const bool narrow : {false, true}) {
    EmergenceNarrowLanes(narrow);
    for (const auto& p : params) {
      for (const bool preview : {false, true}) {
        BasicRenderContext a = EffectContext(22, {p[0], p[1], p[2], p[3], p[4]});
        BasicRenderContext b = EffectContext(22, {p[0], p[1], p[2], p[3], p[4]});
        a.panelVisible = b.panelVisible = preview;
        const TBitmap fast = Draw(RenderRandomPolygons, a, photo);
        TBitmap work(photo), plain(photo);
        // Bound to the very bitmaps RunEmergence gets below; the fast run had its own copies and
        // its own context, so nothing carries over.
        PlainQuadrilaterals placer(work, plain);
        RunEmergence(b, work, plain, EmergenceRun{"plain", 22, 4000, false}, placer);
        EXPECT_TRUE(fast.SamePixels(plain)) << p[0] << " preview " << preview << " narrow " << narrow;
      }
    }
  }
  // Put back for the tests that run after this one.
  EmergenceNarrowLanes(false);
}

TEST(RenderShadedTriangles, FastTrialsGiveThePlainFormsPixels) {
  const TBitmap photo = Crop(LoadPhoto("chelsea.png"), 160, 120);
  const int params[][5] = {{130, 20, 10, 10, 40}, {0, 0, 100, 0, 0}};
  for (const bool narrow : {false, true}) {
    ShadedTrianglesNarrowLanes(narrow);
    for (const auto& p : params) {
      for (const bool preview : {false, true}) {
        BasicRenderContext a = EffectContext(25, {p[0], p[1], p[2], p[3], p[4]});
        BasicRenderContext b = EffectContext(25, {p[0], p[1], p[2], p[3], p[4]});
        a.panelVisible = b.panelVisible = preview;
        const TBitmap fast = Draw(RenderShadedTriangles, a, photo);
        TBitmap work(photo), plain(photo);
        PlainTriangles placer(b, work, plain);
        // The plain fill: narrow shading, rows in extended precision.
        ShadedTrianglesNarrowLanes(true);
        ShadedTrianglesExtendedRows(true);
        RunEmergence(b, work, plain, EmergenceRun{"plain", 25, 5000, true}, placer);
        // The plain run changed both switches; the next fast run must again use the lanes this
        // loop is testing.
        ShadedTrianglesNarrowLanes(narrow);
        ShadedTrianglesExtendedRows(false);
        // RunEmergence alone leaves the last row and column black, so they are filled here before
        // comparing with the renderer's finished drawing.
        CoverLastRowAndColumn(plain);
        EXPECT_TRUE(fast.SamePixels(plain)) << p[0] << " preview " << preview << " narrow " << narrow;
        EXPECT_EQ(a.messages, b.messages);
      }
    }
  }
  ShadedTrianglesNarrowLanes(false);
}

TEST(RenderShadedTriangles, TheLastRowAndColumnRepeatTheLinesBeforeThemAndNothingElseChanges) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  for (const auto& [w, h] : {std::pair{60, 40}, std::pair{33, 47}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const TBitmap src = Crop(photo, w, h);
    BasicRenderContext a = EffectContext(25, {130, 20, 10, 10, 40});
    BasicRenderContext b = EffectContext(25, {130, 20, 10, 10, 40});
    const TBitmap drawn = Draw(RenderShadedTriangles, a, src);
    TBitmap work(src), triangles(src);
    // This drawing is deliberately left without CoverLastRowAndColumn, to show what the triangles
    // alone produce.
    PlainTriangles placer(b, work, triangles);
    RunEmergence(b, work, triangles, EmergenceRun{"plain", 25, 5000, true}, placer);
    int64_t lastRow = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (x < w - 1 && y < h - 1) {
          ASSERT_EQ(PixelAt(drawn, x, y), PixelAt(triangles, x, y)) << x << ", " << y;
        } else {
          EXPECT_EQ(PixelAt(triangles, x, y), clBlack) << "the triangles leave it out";
          // At 60 x 40, pixel (59, 10) must repeat (58, 10), and the corner (59, 39) must repeat
          // (58, 38).
          ASSERT_EQ(PixelAt(drawn, x, y), PixelAt(drawn, std::min(x, w - 2), std::min(y, h - 2))) << x << ", " << y;
        }
        if (y == h - 1) lastRow += GetRValue(PixelAt(drawn, x, y)) + GetGValue(PixelAt(drawn, x, y));
      }
    // Repeating a black line would satisfy the equality above, so the last row must also hold some
    // red or green.
    EXPECT_GT(lastRow, 0) << "not black";
  }
}

TEST(RenderRandomPolygons, AStopEndsTheRunAtTheNextLookAtMessages) {
  const TBitmap photo = Crop(LoadPhoto("chelsea.png"), 160, 120);
  for (const Render render : {RenderRandomPolygons, RenderShadedTriangles}) {
    BasicRenderContext whole = EffectContext(22, {100, 80, 30, 25, 130});
    const TBitmap full = Draw(render, whole, photo);
    BasicRenderContext ctx = EffectContext(22, {100, 80, 30, 25, 130});
    int callsAtStop = 0;
    ctx.onProcessMessages = [&] {
      // If the run never reached 20 calls, callsAtStop would stay 0 and the limit below would
      // allow just one call, so the test cannot pass unnoticed without a stop.
      if (ctx.processMessagesCalls == 20) {
        ctx.stopRequested = true;
        callsAtStop = ctx.processMessagesCalls;
      }
    };
    const TBitmap stopped = Draw(render, ctx, photo);
    // The pump every 300 levels does not look; the one every 100 after it does.
    EXPECT_LE(ctx.processMessagesCalls, callsAtStop + 1);
    EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
    // Shows that the stop really cut the drawing short instead of arriving after the last shape.
    EXPECT_FALSE(stopped.SamePixels(full));
  }
}
