/*
 * Checks the percentages and the open, report and close steps that ShowProgress leaves in a
 * BasicRenderContext, then what ProgressPoint does with the preview and a stop request. The
 * context records each step in its progress list, so the tests read back the list's size and last
 * entry. Calls made on one context build on each other, since whether the panel is already shown
 * carries over.
 */
#include <gtest/gtest.h>

#include "imaging/basic_context.h"
#include "imaging/progress.h"
#include "tests/support/photos.h"

using Step = BasicRenderContext::ProgressStep;

// The expected values follow ((pass - 1) * maximum + position) * 101 / (passes * maximum), cut to
// a whole number and capped at 100: position 100 of 100 in pass 2 of 3 gives 200 * 101 / 300 = 67.
TEST(ShowProgress, WorkedValues) {
  const struct {
    int position, maximum, pass, passes, percent;
  } cases[] = {
      {0, 100, 1, 1, 0},    {99, 100, 1, 1, 99},  {1, 3, 1, 1, 33},     {50, 100, 2, 3, 50},
      {100, 100, 2, 3, 67}, {100, 100, 1, 2, 50}, {150, 100, 1, 2, 75}, {300, 100, 1, 2, 100},
  };
  for (const auto& c : cases) {
    BasicRenderContext ctx;
    ShowProgress(ctx, c.position, c.maximum, c.pass, c.passes);
    // Must stop the test here, as back() on an empty list is undefined.
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_EQ(ctx.progress.back().step, Step::Report) << c.position << "/" << c.maximum;
    EXPECT_EQ(ctx.lastPercent, c.percent) << c.position << "/" << c.maximum << " pass " << c.pass;
  }
}

TEST(ShowProgress, OpensReportsAndCloses) {
  BasicRenderContext ctx;
  ShowProgress(ctx, 0, 100, 1, 1);
  EXPECT_TRUE(ctx.progressShown);
  ASSERT_EQ(ctx.progress.size(), 2u);
  EXPECT_EQ(ctx.progress[0].step, Step::Open);
  EXPECT_EQ(ctx.progress[1].step, Step::Report);
  EXPECT_EQ(ctx.progress[1].percent, 0);
  ShowProgress(ctx, 100, 100, 3, 3);
  EXPECT_FALSE(ctx.progressShown);
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
  // Positions past the maximum on the last pass must not reopen the closed panel.
  ShowProgress(ctx, 101, 100, 1, 1);
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
  ShowProgress(ctx, 110, 100, 1, 1);
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
}

TEST(ShowProgress, SilentWhileIdleFinalizingOrWithoutPasses) {
  BasicRenderContext idle;
  idle.busy = false;
  ShowProgress(idle, 0, 100, 1, 1);
  ShowProgress(idle, 101, 100, 1, 1);
  EXPECT_TRUE(idle.progress.empty());

  BasicRenderContext finalizing;
  finalizing.finalizing = true;
  ShowProgress(finalizing, 0, 100, 1, 1);
  EXPECT_TRUE(finalizing.progress.empty());

  BasicRenderContext noPasses;
  ShowProgress(noPasses, 0, 100, 1, 0);
  EXPECT_TRUE(noPasses.progress.empty());
}

TEST(ShowProgress, ZeroMaximumReportsNothing) {
  BasicRenderContext ctx;
  ShowProgress(ctx, 0, 0, 1, 2);  // opens, nothing to measure
  ASSERT_EQ(ctx.progress.size(), 1u);
  EXPECT_EQ(ctx.progress[0].step, Step::Open);
  // With the panel already open, a zero maximum adds no step and must not be divided by.
  ShowProgress(ctx, 5, 0, 1, 2);
  EXPECT_EQ(ctx.progress.size(), 1u);
  ShowProgress(ctx, 0, 0, 2, 2);  // last pass: closes
  EXPECT_EQ(ctx.progress.back().step, Step::Close);
}

TEST(ShowProgress, LargeCountsDoNotOverflow) {
  BasicRenderContext ctx;
  // 40 million of 48 million: the product passes 32 bits.
  ShowProgress(ctx, 40000000, 48000000, 1, 1);
  EXPECT_EQ(ctx.lastPercent, 84);  // 40e6 * 101 / 48e6 = 84.17
  // 2e9 * 101 / 2.1e9 = 96.19; both counts still fit a 32-bit int.
  ShowProgress(ctx, 2000000000, 2100000000, 1, 1);
  EXPECT_EQ(ctx.lastPercent, 96);
}

TEST(ProgressPoint, PanelHiddenDrawsNothing) {
  BasicRenderContext ctx;
  TBitmap work(10, 10);
  work.Fill(clBlack);
  const TBitmap before = ctx.preview;
  EXPECT_FALSE(ProgressPoint(ctx, work, 5, 10));
  // Events are handled even when nothing is drawn.
  EXPECT_EQ(ctx.processMessagesCalls, 1);
  EXPECT_EQ(ctx.previewRefreshes, 0);
  EXPECT_TRUE(ctx.preview.SamePixels(before));
}

TEST(ProgressPoint, ReturnsTheStopRequestSetWhileEventsRan) {
  BasicRenderContext ctx;
  // The flag is raised only inside the event hook, so it must be read after the events ran.
  ctx.onProcessMessages = [&] { ctx.stopRequested = true; };
  TBitmap work(4, 4);
  EXPECT_TRUE(ProgressPoint(ctx, work, 1, 10));
}
