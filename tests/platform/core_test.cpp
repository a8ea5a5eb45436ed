/*
 * Pins down exact results of the core helpers for rounding, integer parsing, random numbers and
 * line text. The table tests run every row through the same checks and stream the input after
 * them, so a failure names its row. The random tests share the global RandSeed, and each sets it
 * before its first draw so that the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/core/random.h"
#include "platform/core/text.h"

// 1e12 + 0.5 goes down because 1e12 is even, and that result needs more than 32 bits.
TEST(Round, HalvesGoToTheEvenNeighbour) {
  const struct {
    long double x;
    int64_t want;
  } cases[] = {{0.5L, 0},
               {1.5L, 2},
               {2.5L, 2},
               {3.5L, 4},
               {-0.5L, 0},
               {-1.5L, -2},
               {-2.5L, -2},
               {2.4999L, 2},
               {2.5001L, 3},
               {-2.6L, -3},
               {1e12L + 0.5L, 1000000000000LL}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.want) << static_cast<double>(c.x);
}

TEST(TruncFloor, CutTowardZeroAndDown) {
  EXPECT_EQ(Trunc(2.9L), 2);
  EXPECT_EQ(Trunc(-2.9L), -2);
  EXPECT_EQ(Floor(-2.1L), -3);
  EXPECT_EQ(Floor(2.9L), 2);
  EXPECT_EQ(Ceil(2.1L), 3);
}

// The result -1 stands for failure: 2000000000 * 4 / 1 is 8000000000, too large for an int. A true
// quotient of -1 looks the same to the caller.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  const struct {
    int a, b, c, want;
  } cases[] = {
      {399, 65536, 200, 130744},  // 130744.32
      {1, 65536, 1000, 66},       // 65.536
      {1, 3, 2, 2},               // 1.5 -> 2
      {-1, 3, 2, -2},             // -1.5 -> -2
      {1, -3, 2, -2},
      {5, 1, 4, 1},                    // 1.25
      {7, 1, 4, 2},                    // 1.75
      {2000000000, 2, 2, 2000000000},  // the product needs 64 bits
      {1, 1, 0, -1},                   // division by zero
      {2000000000, 4, 1, -1},          // overflow
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

// Hex digits fill all 32 bits, so $FFFFFFFF wraps to -1, while the decimal 2147483648 is refused.
// Blanks may lead but not trail.
TEST(StrToInt, AcceptsOnlyWholeIntegers) {
  const struct {
    const char* text;
    bool ok;
    int want;
  } cases[] = {{"0", true, 0},
               {"42", true, 42},
               {"-17", true, -17},
               {"+5", true, 5},
               {"  12", true, 12},
               {"$FF", true, 255},
               {"0x10", true, 16},
               {"$FFFFFFFF", true, -1},
               {"2147483647", true, 2147483647},
               {"-2147483648", true, -2147483647 - 1},
               {"2147483648", false, 0},
               {"12 ", false, 0},
               {"1x", false, 0},
               {"", false, 0},
               {"-", false, 0},
               {"$", false, 0},
               {"3.0", false, 0}};
  for (const auto& c : cases) {
    // No row expects -999, so a call that reports success without storing a value fails.
    int v = -999;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.want) << c.text;
    } else {
      EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
    }
  }
}

TEST(Random, SeededSequenceIsFixed) {
  RandSeed = 1969;
  const int want[] = {78, 64, 33, 70, 37};
  // The first draw by hand: the state 3380570742 over 2^32 is about 0.787, and 100 times that, cut
  // down, is 78.
  for (int w : want) EXPECT_EQ(Random(100), w);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(RandSeed, 2951574907u) << "Random(0) still advances the state";
}

TEST(Random, RealIsStateOverTwoToThe32) {
  RandSeed = 1969;
  const long double r = Random();
  EXPECT_EQ(RandSeed, 3380570742u);
  // Dividing a 32-bit state by a power of two is exact in a double, so no rounding blurs this.
  EXPECT_DOUBLE_EQ(static_cast<double>(r), 3380570742.0 / 4294967296.0);
  for (int i = 0; i < 1000; ++i) {
    const long double v = Random();
    ASSERT_GE(v, 0.0L);
    ASSERT_LT(v, 1.0L);
  }
}

TEST(Random, DrawsStayBelowN) {
  RandSeed = 7;
  for (int i = 0; i < 10000; ++i) {
    const int v = Random(13);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 13);
  }
}

TEST(QuotedLine, CutsLongLinesAndEscapesWhatIsNoText) {
  const struct {
    std::string line;
    // Counts characters, not bytes: with 2, three 3-byte characters leave six bytes and the dots.
    size_t keep;
    std::string shown;
  } cases[] = {
      {"12a", 40, "12a"},
      {std::string(50, '9'), 40, std::string(40, '9') + "..."},
      {std::string("a\0b\tc\x7F", 6), 40, "a\\x00b\\x09c\\x7F"},
      {"caf\xC3\xA9 \xE6\x97\xA5", 40, "caf\xC3\xA9 \xE6\x97\xA5"},                   // UTF-8 stays as it is
      {"\xC3(\xFF\xC0\x80\xED\xA0\x80", 40, "\\xC3(\\xFF\\xC0\\x80\\xED\\xA0\\x80"},  // bad, overlong, surrogate
      {"\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 2, "\xE6\x97\xA5\xE6\x97\xA5..."},     // cut between characters
      {"\xE6\x97", 40, "\\xE6\\x97"},                                                 // a character cut short
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedLine(c.line, c.keep), c.shown) << c.line;
}

TEST(SplitTextLines, PassesOverAByteOrderMarkAndStopsAtTheLinesAsked) {
  EXPECT_EQ(SplitTextLines("\xEF\xBB\xBF[0]\r\n1\n"), (std::vector<std::string>{"[0]", "1"}));
  EXPECT_EQ(SplitTextLines("a\r\n\xEF\xBB\xBF"), (std::vector<std::string>{"a", "\xEF\xBB\xBF"}))
      << "only at the start";
  EXPECT_EQ(SplitTextLines("a\nb\nc\n", 2), (std::vector<std::string>{"a", "b"}));
  // A final line break ends a line and starts no other, so two breaks give two lines; a limit of 5
  // adds none.
  EXPECT_EQ(SplitTextLines("\n\n", 5), (std::vector<std::string>{"", ""}));
}
