// Painting 8 (effect 20): the renderer's flags and stops, and its chain.
#include <gtest/gtest.h>

#include "effects/registry.h"
#include "effects/painting/expressive_painting.h"
#include "imaging/basic_context.h"
#include "tests/effects/effect_fixtures.h"

TEST(ExpressivePainting, StopOnEntryStillRaisesTheSourceContrast) {
  BasicRenderContext ctx = EffectContext(20, EffectByNumber(20).Defaults);
  ctx.busy = false;
  ctx.stopRequested = true;
  ctx.progressShown = true;
  const TBitmap photo = PhotoCrop("coffee.png", 200, 100, 60, 40);
  TBitmap src(photo), dst(photo);
  RenderExpressivePainting(ctx, src, dst);
  EXPECT_EQ(ctx.currentEffect, 20);
  EXPECT_TRUE(ctx.busy);
  EXPECT_FALSE(src.SamePixels(photo));
  EXPECT_TRUE(dst.SamePixels(photo));
  EXPECT_FALSE(ctx.progressShown);
}

TEST(ExpressivePainting, PanelVisibleLeavesBusyAlone) {
  BasicRenderContext ctx = EffectContext(20, EffectByNumber(20).Defaults);
  ctx.busy = false;
  ctx.panelVisible = true;
  const TBitmap photo = PhotoCrop("coffee.png", 200, 100, 60, 40);
  TBitmap src(photo), dst(photo);
  RenderExpressivePainting(ctx, src, dst);
  EXPECT_FALSE(ctx.busy);
  EXPECT_GT(ctx.previewRefreshes, 0);
  EXPECT_FALSE(dst.SamePixels(photo));
}

TEST(ExpressivePainting, AStopInTheFirstLayerEndsTheRunThere) {
  BasicRenderContext ctx = EffectContext(20, EffectByNumber(20).Defaults);
  // The first layer's engine lets the event loop run after its contrast map.
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  const TBitmap photo = PhotoCrop("astronaut.png", 100, 100, 80, 60);
  TBitmap src(photo), dst(photo);
  RenderExpressivePainting(ctx, src, dst);
  EXPECT_FALSE(ctx.progressShown);
  // No sharpening and no contrast lift: the few strokes before the stop are all.
  int changed = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) changed += PixelAt(dst, x, y) != PixelAt(photo, x, y);
  EXPECT_LT(changed, 80 * 60 / 10);
}
