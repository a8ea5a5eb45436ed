// The brush-stamp engine: the fast form against the plain one on real
// photographs, the worked rules on small fixtures, stops.
#include <gtest/gtest.h>

#include "effects/painting/brush_strokes.h"
#include "imaging/basic_context.h"
#include "imaging/resample.h"
#include "platform/core/random.h"
#include "tests/effects/reference/brush_strokes_reference.h"
#include "tests/support/photos.h"

namespace {

// A w x h part of a photograph from (x, y).
TBitmap PhotoPart(const std::string& name, int x, int y, int w, int h) {
  TBitmap photo = LoadPhoto(name);
  CropBitmap(photo, x, y, x + w, y + h);
  return photo;
}

struct EngineCase {
  const char* photo;
  int size, count, range, pass;
  int slot1, slot2;
  bool customBrush;
};

}  // namespace

TEST(PaintBrushStrokes, SamePixelsAsThePlainForm) {
  const EngineCase cases[] = {
      {"coffee.png", 28, 199, 104, 1, 25, 70, false},   // painting 8, first layer
      {"coffee.png", 14, 199, 96, 2, 25, 70, false},    // painting 8, second layer
      {"chelsea.png", 10, 100, 100, 2, 110, 25, false}, // painting 1
      {"astronaut.png", 15, 40, 130, 1, 0, 100, true},  // odd size, custom brush
      {"camera.png", 40, 0, 161, 1, 255, 0, false},     // count 0, long cooldowns
  };
  BasicRenderContext fast, plainCtx;
  for (const EngineCase& c : cases) {
    SCOPED_TRACE(c.photo);
    const TBitmap src = PhotoPart(c.photo, 40, 30, 110, 80);
    for (BasicRenderContext* ctx : {&fast, &plainCtx}) {
      ctx->sliders[1] = c.slot1;
      ctx->sliders[2] = c.slot2;
      ctx->useCustomBrush = c.customBrush;
      ctx->currentEffect = 20;
    }
    TBitmap got = PhotoPart(c.photo, 0, 0, 110, 80), want = got;
    PaintBrushStrokes(fast, src, got, c.size, c.count, c.range, c.pass);
    const uint32_t fastSeed = RandSeed;
    plain::PaintBrushStrokes(plainCtx, src, want, c.size, c.count, c.range, c.pass);
    EXPECT_EQ(fastSeed, RandSeed);
    EXPECT_TRUE(got.SamePixels(want));
  }
}
