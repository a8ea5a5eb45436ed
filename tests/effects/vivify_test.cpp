/*
 * Renders small generated pictures and compares single pixels with values worked out by hand; a
 * last test on a photo compares the result pane with dst instead. Each run loads five sliders
 * through Context and renders src into dst. A tone slider of 137 adds 10 to a channel, and 117
 * takes 10 away.
 */
#include <gtest/gtest.h>

#include "effects/painting/vivify.h"
#include "imaging/basic_context.h"
#include "tests/support/photos.h"

namespace {

// Slots in order: edge threshold, edge intensity, colour, tone shift, local contrast.
BasicRenderContext Context(const int (&values)[5]) {
  BasicRenderContext ctx;
  ctx.sliderMax[2] = 100;
  ctx.LoadSliders(values);
  return ctx;
}

int Grey(const TBitmap& b, int x, int y) { return GetRValue(PixelAt(b, x, y)); }

}  // namespace

// Column 0 grey 100, the rest 200: at (0, 0) g = 300, so k = 75 * 156 div
// (256 - slot 1). Colour 50 leaves saturation alone; contrast 0 skips the
// local-contrast step.
TEST(RenderVivify, DarkensEdgesByTheirStrength) {
  // Darkened pixels carry no tone shift: 70 and 82 come straight from the source grey 100, while
  // pixels off an edge gain 10.
  const struct {
    int threshold, intensity, shift, atEdge;
  } cases[] = {
      {35, 100, 137, 70},   // k = 75: 100 * 180 div 255
      {35, 0, 137, 82},     // k = 11700 div 256 = 45
      {35, 255, 137, 0},    // k = 11700: black
      {76, 100, 137, 110},  // k below the threshold: tone shift only
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx = Context({c.threshold, c.intensity, 50, c.shift, 0});
    TBitmap src = MakeBitmap(3, 2, [](int x, int) { return x == 0 ? RGB(100, 100, 100) : RGB(200, 200, 200); });
    TBitmap dst;
    RenderVivify(ctx, src, dst);
    EXPECT_EQ(Grey(dst, 0, 0), c.atEdge) << c.intensity;
    // The darker column on its left does not make (1, 0) an edge.
    EXPECT_EQ(Grey(dst, 1, 0), 210) << "no edge at (1, 0)";
    EXPECT_EQ(Grey(dst, 2, 0), 210) << "last column";
    EXPECT_EQ(Grey(dst, 0, 1), 110) << "last row";
  }
}

TEST(RenderVivify, FlatOrOnePixelPicturesOnlyShiftTheirTone) {
  const struct { int w, h; } sizes[] = {{6, 5}, {1, 5}, {5, 1}};
  for (const auto& s : sizes) {
    BasicRenderContext ctx = Context({35, 100, 50, 117, 1});
    // The thin pictures climb 40 a pixel, yet their only row or column is also the last one, where
    // no edge is taken. Their first red, 5, would fall to -5, hence the clamp in the expected
    // value.
    TBitmap src = MakeBitmap(s.w, s.h, [&](int x, int y) {
      const int v = s.w == 1 || s.h == 1 ? 5 + 40 * (x + y) : 100;
      return RGB(v, v + 10, v + 20);
    });
    TBitmap dst;
    RenderVivify(ctx, src, dst);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) {
        const TColor c = PixelAt(src, x, y);
        const int r = GetRValue(c);
        EXPECT_EQ(PixelAt(dst, x, y), RGB(std::max(r - 10, 0), GetGValue(c) - 10, GetBValue(c) - 10))
            << s.w << "x" << s.h << " at " << x << "," << y;
      }
  }
}

TEST(RenderVivify, ResultPaneShowsTheDrawingOnlyInAFullSizeRun) {
  for (const bool manualBrush : {false, true}) {
    BasicRenderContext ctx = Context({35, 100, 55, 128, 20});
    ctx.manualBrushActive = manualBrush;
    // A known colour fills the pane beforehand, so a run with the manual brush must leave it
    // standing.
    ctx.result = MakeBitmap(8, 8, [](int, int) { return RGB(1, 2, 3); });
    TBitmap src = LoadPhoto("palette_color.png"), dst;
    RenderVivify(ctx, src, dst);
    EXPECT_FALSE(ctx.busy);
    EXPECT_EQ(PixelAt(ctx.result, 0, 0), manualBrush ? RGB(1, 2, 3) : PixelAt(dst, 0, 0));
  }
}
