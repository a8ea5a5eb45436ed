/*
 * Checks that jumping the generator ahead and computing a draw from a given state both agree with
 * drawing through the global RandSeed.
 */
#include <gtest/gtest.h>

#include "platform/core/random.h"

TEST(RandSeedAfter, MatchesDrawingOneByOne) {
  for (uint64_t steps : {0ull, 1ull, 2ull, 7ull, 1000ull, 65537ull}) {
    RandSeed = 1969;
    for (uint64_t i = 0; i < steps; ++i) Random(5);
    EXPECT_EQ(RandSeedAfter(1969, steps), RandSeed) << steps;
  }
  // The period is 2^32: that many steps come back to the start.
  EXPECT_EQ(RandSeedAfter(12345, uint64_t{1} << 32), 12345u);
}

TEST(RandomValue, IsWhatRandomDraws) {
  RandSeed = 77;
  uint32_t state = 77;
  for (int n : {0, 1, 5, 1000, -1}) {
    // The state moves before the value is taken, for 0 and -1 too.
    state = NextRandSeed(state);
    EXPECT_EQ(Random(n), RandomValue(state, n)) << n;
  }
}
