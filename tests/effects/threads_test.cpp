// Every effect's full-size chain gives the same pixels on one thread and on
// many: the stages that run in bands must not depend on how rows are split.
#include <gtest/gtest.h>

#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"
#include "tests/support/threads.h"

namespace {

TBitmap RunAt(int threads, int effect, const TBitmap& picture) {
  WorkerThreadsScope scope(threads);
  BasicRenderContext ctx;
  ChooseEffect(ctx, EffectByNumber(effect));
  ctx.source = picture;
  ctx.result = picture;
  ComputeAverageColour(ctx, ctx.source);
  RandSeed = 0;
  RunFullSizeEffect(ctx, effect);
  return ctx.result;
}

}  // namespace

TEST(EffectsOnThreads, EveryEffectGivesTheSamePixelsOnOneThreadAndOnMany) {
  // Tall enough that the bands of many threads are a few rows each.
  const TBitmap picture = PhotoCrop("astronaut.png", 140, 60, 96, 150);
  for (int effect = 0; effect < EffectCount(); ++effect) {
    const TBitmap one = RunAt(1, effect, picture);
    EXPECT_TRUE(RunAt(TestThreadCounts().back(), effect, picture).SamePixels(one)) << "effect " << effect;
  }
}
