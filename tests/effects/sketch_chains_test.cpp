// The full-size chains of pencil sketches 1 to 3, pen and ink 1 and
// cartoon 1.
#include <gtest/gtest.h>

#include "effects/effect_table.h"
#include "effects/full_size.h"
#include "effects/sketch/cartoon.h"
#include "effects/sketch/pen_and_ink.h"
#include "effects/sketch/sobel_sketch.h"
#include "imaging/finish.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"

namespace {

BasicRenderContext Chain(int effect, const TBitmap& source) {
  BasicRenderContext ctx = EffectContext(effect, DefaultEffectParams[effect]);
  ctx.source = source;
  ctx.result = source;
  return ctx;
}

int MeanGrey(const TBitmap& b, int x0, int x1, int y0, int y1) {
  int64_t sum = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const TColor c = PixelAt(b, x, y);
      sum += GetRValue(c) + GetGValue(c) + GetBValue(c);
    }
  return static_cast<int>(sum / (3 * n));
}

}  // namespace

// Effect 0 draws on the picture turned by 40 degrees and turns it back: the
// result has the source's size and lies over it (a dark half stays where it
// was), softened, with the display closed.
TEST(SketchChains, PencilSketchTurnsAndCutsBack) {
  const TBitmap source = MakeBitmap(120, 90, [](int x, int) { return x < 60 ? RGB(40, 40, 40) : RGB(230, 230, 230); });
  BasicRenderContext ctx = Chain(0, source);
  const FullSizeOutcome outcome = RunFullSizeEffect(ctx, 0);
  EXPECT_FALSE(outcome.SkipFinalize);
  ASSERT_EQ(ctx.result.Width(), 120);
  ASSERT_EQ(ctx.result.Height(), 90);
  EXPECT_LT(MeanGrey(ctx.result, 20, 55, 20, 70) + 60, MeanGrey(ctx.result, 65, 100, 20, 70));
  EXPECT_LT(MeanGrey(ctx.result, 56, 58, 30, 60), MeanGrey(ctx.result, 62, 64, 30, 60));
  EXPECT_EQ(ctx.progress.front().step, BasicRenderContext::ProgressStep::Open);
  EXPECT_EQ(ctx.progress.back().step, BasicRenderContext::ProgressStep::Close);
  EXPECT_TRUE(ctx.messages.empty());
}

// Any failure inside effect 0's chain is answered with the memory notice:
// the display closed, Busy cleared, no frame-and-text pass.
TEST(SketchChains, PencilSketchFailureShowsTheNotice) {
  BasicRenderContext ctx = Chain(0, LoadPhoto("chelsea.png"));
  ctx.Artworks().Get(Artwork::PencilGrain) = Uniform(100, 100, clBlack);  // too narrow a grain
  const FullSizeOutcome outcome = RunFullSizeEffect(ctx, 0);
  EXPECT_TRUE(outcome.SkipFinalize);
  ASSERT_EQ(ctx.messages.size(), 1u);
  EXPECT_EQ(ctx.messages[0], NotEnoughMemoryNotice);
  EXPECT_FALSE(ctx.busy);
  EXPECT_FALSE(ctx.progressShown);
}

// Effects 1 and 2 draw from the source straight into the result.
TEST(SketchChains, SobelSketchesDrawIntoTheResult) {
  const TBitmap photo = LoadPhoto("coffee.png");
  for (int effect : {1, 2}) {
    BasicRenderContext ctx = Chain(effect, photo);
    RandSeed = 21;
    RunFullSizeEffect(ctx, effect);
    BasicRenderContext ref = Chain(effect, photo);
    TBitmap expected;
    RandSeed = 21;
    (effect == 1 ? RenderSobelSketch : RenderColourSobel)(ref, photo, expected);
    EXPECT_TRUE(ctx.result.SamePixels(expected)) << effect;
    EXPECT_TRUE(ctx.source.SamePixels(photo)) << effect;
  }
}

// Effect 3 renders a copy (the renderer blurs its source) into a new picture.
TEST(SketchChains, PenAndInkRendersACopy) {
  const TBitmap photo = LoadPhoto("astronaut.png");
  BasicRenderContext ctx = Chain(3, photo);
  ctx.paperTexture = true;
  RunFullSizeEffect(ctx, 3);
  BasicRenderContext ref = Chain(3, photo);
  ref.paperTexture = true;
  TBitmap copy(photo), expected;
  RenderPenAndInk(ref, copy, expected);
  EXPECT_TRUE(ctx.result.SamePixels(expected));
  EXPECT_TRUE(ctx.source.SamePixels(photo));
}

// Effect 17 renders a copy into a new picture and finishes it into the result.
TEST(SketchChains, CartoonRendersACopyAndFinishesIt) {
  const TBitmap photo = LoadPhoto("chelsea.png");
  BasicRenderContext ctx = Chain(17, photo);
  ctx.softenEdges = true;
  RandSeed = 77;
  RunFullSizeEffect(ctx, 17);
  BasicRenderContext ref = Chain(17, photo);
  ref.softenEdges = true;
  TBitmap drawing, expected;
  RandSeed = 77;
  RenderCartoon(ref, photo, drawing);
  ApplyFinishOptions(ref, drawing, expected);
  EXPECT_TRUE(ctx.result.SamePixels(expected));
  EXPECT_TRUE(ctx.source.SamePixels(photo));
  EXPECT_FALSE(ctx.busy);
}
