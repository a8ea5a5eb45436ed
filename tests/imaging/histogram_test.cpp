/*
 * Checks the channel counts, the running sums and the in-place equalisation built on histograms.
 * Small synthetic pictures pin values that can be worked out by hand, including empty and refused
 * input. Sample photographs are then compared pixel for pixel with a reference implementation at
 * several thread counts, so the result may not depend on how the work is split.
 */
#include "imaging/histogram.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/core/errors.h"
#include "tests/imaging/reference/histogram_reference.h"
#include "tests/support/photos.h"
#include "tests/support/threads.h"

TEST(ComputeHistograms, CountsEachChannelAndClearsFirst) {
  TBitmap bmp = MakeBitmap(3, 2, [](int x, int y) { return RGB(x, 10 + y, 200); });
  bmp.SetPixelFormat(pf32bit);
  Histogram r, g, b;
  // Stale counts: if they were added to rather than cleared, r[3] would read 99 instead of 0.
  r.fill(99);
  ComputeHistograms(bmp, r, g, b);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 2);
  EXPECT_EQ(r[2], 2);
  EXPECT_EQ(r[3], 0);
  EXPECT_EQ(g[10], 3);
  EXPECT_EQ(g[11], 3);
  EXPECT_EQ(b[200], 6);
}

TEST(AccumulateHistogram, RunningSumsRoundedToSingle) {
  HistogramWeights in{}, out;
  in[0] = 1.5f;
  // These sums are exact in binary floating point, so the checks below can compare for equality:
  // 1.5 + 2.25 = 3.75, and 3.75 + 4 = 7.75.
  in[1] = 2.25f;
  in[3] = 1e-8f;  // below a single's precision next to 3.75
  in[255] = 4.0f;
  AccumulateHistogram(in, out);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 3.75f);
  EXPECT_EQ(out[2], 3.75f);
  EXPECT_EQ(out[3], 3.75f);
  EXPECT_EQ(out[254], 3.75f);
  EXPECT_EQ(out[255], 7.75f);
}

TEST(EqualizeHistogram, ExponentOneIsPlainEqualisation) {
  // Blue values 10, 20, 20, 30: cumulative 1, 3, 4 of 4 give 63, 191, 255.
  const int values[4] = {10, 20, 20, 30};
  TBitmap bmp = MakeBitmap(4, 1, [&](int x, int) { return RGB(0, 0, values[x]); });
  EqualizeHistogram(bmp, 1.0f);
  // Red and green hold the single value 0, whose cumulative count is already 4 of 4, so both
  // become 255.
  EXPECT_EQ(PixelAt(bmp, 0, 0), RGB(255, 255, 63));
  // 3 of 4 is 191.25, cut down to 191.
  EXPECT_EQ(PixelAt(bmp, 1, 0), RGB(255, 255, 191));
  EXPECT_EQ(PixelAt(bmp, 2, 0), RGB(255, 255, 191));
  EXPECT_EQ(PixelAt(bmp, 3, 0), RGB(255, 255, 255));
}

TEST(EqualizeHistogram, TwoEqualHalvesMeetInTheMiddle) {
  // Equal counts weigh the same whatever the exponent: 0 takes half the
  // range and 255 all of it, give or take the extended-precision product.
  for (const float exponent : {0.2f, 0.23f, 1.0f, 2.0f}) {
    // Six black and six white pixels: 6 of 12 gives 127.5, which is cut down to 127.
    TBitmap bmp = MakeBitmap(4, 3, [](int x, int) { return x < 2 ? RGB(0, 0, 0) : RGB(255, 255, 255); });
    EqualizeHistogram(bmp, exponent);
    EXPECT_EQ(PixelAt(bmp, 0, 0), RGB(127, 127, 127)) << exponent;
    const int top = GetRValue(PixelAt(bmp, 3, 0));
    EXPECT_TRUE(top == 255 || top == 254) << exponent << ": " << top;
  }
}

TEST(EqualizeHistogram, UniformPictureTurnsWhiteOrNearly) {
  for (const TColor colour : {RGB(0, 0, 0), RGB(128, 128, 128), RGB(3, 200, 77)}) {
    TBitmap bmp(5, 5);
    bmp.Fill(colour);
    EqualizeHistogram(bmp, 0.2f);
    const TColor c = PixelAt(bmp, 2, 2);
    for (const int v : {GetRValue(c), GetGValue(c), GetBValue(c)}) EXPECT_GE(v, 254);
    EXPECT_EQ(PixelAt(bmp, 0, 0), c);
  }
}

TEST(EqualizeHistogram, ChannelsAreEqualisedApart) {
  // Red and blue hold the same two values in different proportions.
  TBitmap bmp = MakeBitmap(4, 1, [](int x, int) { return RGB(x == 0 ? 100 : 50, 7, x < 3 ? 100 : 50); });
  EqualizeHistogram(bmp, 1.0f);
  // Red: 50 three times, 100 once; blue: 50 once, 100 three times.
  EXPECT_EQ(GetRValue(PixelAt(bmp, 1, 0)), 191);
  // Column 3 holds the lone blue 50: 1 of 4 is 63.75, cut to 63. A histogram shared between
  // channels would not give red 50 and blue 50 different results.
  EXPECT_EQ(GetBValue(PixelAt(bmp, 3, 0)), 63);
  EXPECT_EQ(GetGValue(PixelAt(bmp, 1, 0)), 255);
}

TEST(EqualizeHistogram, EmptyPictureIsLeftAlone) {
  TBitmap empty;
  EXPECT_NO_THROW(EqualizeHistogram(empty, 0.2f));
}

TEST(EqualizeHistogram, RefusesWeightsBeyondRangeAndKeepsThePicture) {
  // 10 identical values raised to 40 exceed a single; NaN is no exponent.
  for (const float exponent : {40.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // Only red and blue overflow, with 10 to the 40th against a single's maximum of about 3.4e38;
    // the green values occur once each.
    TBitmap bmp = MakeBitmap(10, 1, [](int x, int) { return RGB(9, x, 9); });
    const TBitmap before = bmp;
    try {
      EqualizeHistogram(bmp, exponent);
      // Records the failure without leaving the test, so the picture is still compared below.
      ADD_FAILURE() << exponent;
    } catch (const ERangeError& e) {
      EXPECT_NE(e.Message().find("EqualizeHistogram"), std::string::npos);
    }
    EXPECT_TRUE(bmp.SamePixels(before));
  }
}

TEST(EqualizeHistogram, AgreesWithThePlainFormOnPhotographs) {
  for (const std::string& name : SamplePhotoNames()) {
    for (const float exponent : {0.2f, 0.23f, 1.0f}) {
      TBitmap plain = LoadPhoto(name);
      ReferenceEqualizeHistogram(plain, exponent);
      for (const int threads : TestThreadCounts()) {
        WorkerThreadsScope scope(threads);
        // Equalisation overwrites its bitmap, so each thread count needs a fresh copy of the
        // photograph.
        TBitmap fast = LoadPhoto(name);
        EqualizeHistogram(fast, exponent);
        EXPECT_TRUE(fast.SamePixels(plain)) << name << " with " << exponent << ", " << threads << " threads";
      }
    }
  }
}
