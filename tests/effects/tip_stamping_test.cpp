// The tip stamping of painting 7 and the oil pastel: the fast form against
// the plain one on real photographs, the levels of the worked examples, the
// search for a place on a picture that offers none.
#include <gtest/gtest.h>

#include "effects/painting/pencil_strokes.h"
#include "effects/painting/random_strokes.h"
#include "effects/painting/tip_stamping.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/reference/tip_stamping_reference.h"
#include "tests/effects/effect_fixtures.h"

namespace {

std::vector<StampLevel> Levels(const StampingRules& rules, int minSize) {
  std::vector<StampLevel> levels;
  for (StampLevel l = FirstStampLevel(rules); minSize + 5 <= l.Size; l = NextStampLevel(rules, l)) levels.push_back(l);
  return levels;
}

}  // namespace

TEST(TipStamping, SamePixelsAndDrawsAsThePlainForm) {
  struct Case {
    const char* photo;
    StampTips tips;
    int minSize, maxSize, strokes, precision;
    bool opening, customBrush, x2;
    uint32_t seed;
  };
  const Case cases[] = {
      {"coffee.png", StampTips::BrushStrip, 10, 200, 50, 190, true, false, false, 1969},
      {"astronaut.png", StampTips::BrushStrip, 8, 60, 30, 255, true, true, false, 1969},
      {"chelsea.png", StampTips::BrushStrip, 20, 150, 40, 190, false, false, true, 1969},  // frame band
      {"hubble_deep_field.jpg", StampTips::BrushStrip, 5, 30, 20, 0, true, false, false, 1969},
      {"coffee.png", StampTips::PencilPicture, 0, 200, 20, 200, false, false, false, 77},
      {"camera.png", StampTips::PencilPicture, 6, 40, 40, 120, false, false, false, 12345},
  };
  // The artwork loads once for all cases.
  BasicRenderContext fast, plainCtx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const TBitmap src = PhotoCrop(c.photo, 30, 20, 100, 70);
    StampingRules rules;
    for (BasicRenderContext* ctx : {&fast, &plainCtx}) {
      ctx->useCustomBrush = c.customBrush;
      ctx->doubleBrushSize = c.x2;
      ctx->sliders[0] = c.minSize;
      ctx->sliders[1] = c.maxSize;
      ctx->sliders[2] = c.strokes;
      ctx->sliders[4] = c.precision;
    }
    if (c.tips == StampTips::BrushStrip)
      rules = random_strokes::Rules(fast, 100, 70, c.minSize, c.maxSize, c.strokes, c.precision, c.opening);
    else
      rules = pencil_strokes::Rules(fast, 100, 70);
    TBitmap got(100, 70), want(100, 70);
    got.Fill(c.tips == StampTips::BrushStrip ? 0xFBFFFF : 0xF0FFFF);
    want.Assign(got);
    RandSeed = c.seed;
    EXPECT_EQ(RunTipStamping(fast, src, got, rules), StampingEnd::Finished);
    const uint32_t fastSeed = RandSeed;
    RandSeed = c.seed;
    EXPECT_EQ(plain::RunTipStamping(plainCtx, src, want, rules), StampingEnd::Finished);
    EXPECT_EQ(fastSeed, RandSeed);
    EXPECT_TRUE(got.SamePixels(want));
    EXPECT_TRUE(fast.Picture(Artwork::BrushImage).SamePixels(plainCtx.Picture(Artwork::BrushImage)));
  }
}
