// The registry of effect descriptions, and every effect's full-size chain
// walked through it on a small crop of a photograph.
#include "effects/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/effect_context.h"
#include "imaging/angle_table.h"
#include "imaging/local_contrast.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "tests/effects/effect_fixtures.h"

namespace {

// Headings of the effect list; every other row of 0..34 holds one effect.
const std::set<int> kHeadingRows = {0, 7, 10, 21, 29, 33};
constexpr int kRunsToItsEnd = 19;

TEST(EffectRegistry, NumbersRowsAndSlotsAreConsistent) {
  ASSERT_EQ(EffectCount(), 29);
  std::set<int> rows;
  for (int n = 0; n < EffectCount(); ++n) {
    const EffectDescriptor& e = EffectByNumber(n);
    SCOPED_TRACE(std::to_string(n) + " " + e.ListText);
    EXPECT_EQ(e.Number, n);
    const int row = ListRowOf(n);
    EXPECT_TRUE(rows.insert(row).second) << "row " << row << " taken twice";
    EXPECT_EQ(kHeadingRows.count(row), 0u) << "on a heading row";
    EXPECT_EQ(EffectOnRow(row), &e);
    EXPECT_EQ(HeadingOnRow(row), nullptr);
    ASSERT_NE(e.FullSize, nullptr);
    ASSERT_NE(e.Preview, nullptr);
    for (int s = 0; s < EffectSlots; ++s) {
      const SlotRange r = e.Ranges[s];
      EXPECT_LE(r.Min, e.Defaults[s]) << "slot " << s;
      EXPECT_GE(r.Max, e.Defaults[s]) << "slot " << s;
      // A shown slot has a caption to show.
      if (e.VisibleSlots.Has(s)) {
        EXPECT_GE(e.Captions[s].Entry, 0) << "slot " << s;
      }
    }
    if (e.MaxSlot >= 0) {
      EXPECT_TRUE(e.VisibleSlots.Has(e.MaxSlot));
    }
    if (e.MinOfPair >= 0) {
      EXPECT_LT(e.Defaults[e.MinOfPair], e.Defaults[e.MaxOfPair]);
    }
  }
  EXPECT_EQ(rows.size() + kHeadingRows.size(), 35u);
  EXPECT_EQ(*rows.rbegin(), 34);
  EXPECT_EQ(EffectOnRow(0), nullptr);
  EXPECT_EQ(EffectOnRow(35), nullptr);
  EXPECT_EQ(EffectListRowCount(), 35);
  for (int h : kHeadingRows) EXPECT_NE(HeadingOnRow(h), nullptr) << "row " << h;
  EXPECT_EQ(HeadingOnRow(1), nullptr);
}

TEST(EffectRegistry, AnUnknownNumberIsARangeErrorNamingIt) {
  for (int n : {-1, EffectCount()}) {
    try {
      EffectByNumber(n);
      ADD_FAILURE() << n;
    } catch (const ERangeError& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(n)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ValidEffect(n));
  }
}

struct ChainRun {
  BasicRenderContext ctx;
  FullSizeOutcome outcome;
};

// One full-size run of `effect` at its defaults on `source`, the result pane
// starting as the source, as render-effect makes it. `stopAtFirstPump`
// requests the stop at the chain's first event-loop pass.
void RunOnce(ChainRun& run, const EffectDescriptor& effect, const TBitmap& source, bool stopAtFirstPump) {
  BasicRenderContext& ctx = run.ctx;
  ChooseEffect(ctx, effect);
  ctx.source = source;
  ctx.result = source;
  ComputeAverageColour(ctx, ctx.source);
  if (stopAtFirstPump) ctx.onProcessMessages = [&ctx] { ctx.stopRequested = true; };
  RandSeed = 0;
  run.outcome = effect.FullSize(ctx);
}

class EveryEffect : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { FillAngleTable(); }
};

TEST_P(EveryEffect, FullSizeChainOnASmallCrop) {
  const EffectDescriptor& effect = EffectByNumber(GetParam());
  SCOPED_TRACE(effect.ListText);
  // Wide enough for every effect's windows, small enough to stay quick.
  const TBitmap source = PhotoCrop("chelsea.png", 200, 60, 48, 36);

  ChainRun first;
  RunOnce(first, effect, source, false);
  const BasicRenderContext& ctx = first.ctx;
  EXPECT_FALSE(first.outcome.SkipFinalize);
  EXPECT_TRUE(ctx.messages.empty()) << ctx.messages.front();
  EXPECT_EQ(ctx.result.Width(), source.Width());
  EXPECT_EQ(ctx.result.Height(), source.Height());
  EXPECT_TRUE(ctx.source.SamePixels(source)) << "the source changed";
  // Every chain but the finishing options alone reports its progress, and
  // leaves the display closed.
  if (effect.Number != NoFilterEffect) {
    EXPECT_FALSE(ctx.progress.empty()) << "no progress shown";
  }
  EXPECT_FALSE(ctx.progressShown) << "progress left open";

  ChainRun again;
  RunOnce(again, effect, source, false);
  EXPECT_TRUE(again.ctx.result.SamePixels(ctx.result)) << "a rerun gave other pixels";

  ChainRun stopped;
  RunOnce(stopped, effect, source, true);
  EXPECT_TRUE(stopped.ctx.messages.empty());
  EXPECT_EQ(stopped.ctx.result.Width(), source.Width());
  EXPECT_EQ(stopped.ctx.result.Height(), source.Height());
  EXPECT_TRUE(stopped.ctx.source.SamePixels(source));
  // Each stage of the chain may look at the loop once more before it sees
  // the stop; none carries on with its work. The vintage photo's routine
  // does not test the stop: it always runs to its end.
  if (effect.Number != kRunsToItsEnd) {
    EXPECT_LE(stopped.ctx.processMessagesCalls, 8) << "of " << ctx.processMessagesCalls << " in a whole run";
  }
}

INSTANTIATE_TEST_SUITE_P(Registry, EveryEffect, ::testing::Range(0, EffectCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

}  // namespace
