/*
 * Checks the conversion between RGB and hue, luminance and saturation on a scale of 0..240. Tables
 * fix each direction on its own, then colours go through both, since whole numbers on this scale
 * cannot tell all RGB values apart. Hue runs in a circle from red at 0 through green at 80 to blue
 * at 160.
 */
#include <gtest/gtest.h>

#include "platform/graphics/hls.h"

// For 200,100,50 luminance is 250 * 240 / 510 = 117.6, rounded to 118, saturation 150 * 240 / 250
// = 144 and hue 40 * 50 / 150, about 13. Greys have no hue and report 160.
TEST(ColorRGBToHLS, KnownColours) {
  const struct {
    int r, g, b, h, l, s;
  } cases[] = {
      {255, 0, 0, 0, 120, 240},     {0, 255, 0, 80, 120, 240},    {0, 0, 255, 160, 120, 240},
      {255, 255, 255, 160, 240, 0}, {0, 0, 0, 160, 0, 0},         {128, 128, 128, 160, 120, 0},
      {255, 128, 0, 20, 120, 240},  {255, 255, 0, 40, 120, 240},  {0, 255, 255, 120, 120, 240},
      {255, 0, 255, 200, 120, 240}, {200, 100, 50, 13, 118, 144},
  };
  for (const auto& c : cases) {
    int h, l, s;
    ColorRGBToHLS(RGB(c.r, c.g, c.b), h, l, s);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(l, c.l) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
  }
}

// Grey at luminance 120 is 120 * 255 / 240 = 127.5 and comes out as 127, so grey 128 loses a level
// on the round trip.
TEST(ColorHLSToRGB, KnownColours) {
  const struct {
    int h, l, s;
    TColor want;
  } cases[] = {
      {0, 120, 240, RGB(255, 0, 0)},     {80, 120, 240, RGB(0, 255, 0)},    {160, 120, 240, RGB(0, 0, 255)},
      {20, 120, 240, RGB(255, 128, 0)},  {160, 120, 0, RGB(127, 127, 127)}, {0, 240, 0, RGB(255, 255, 255)},
      {0, 255, 0, RGB(255, 255, 255)},  // luminance above the scale clamps
      {0, 250, 240, RGB(255, 255, 255)},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorHLSToRGB(c.h, c.l, c.s), c.want) << c.h << "," << c.l << "," << c.s;
}

TEST(ColorHLS, SaturatedColoursRoundTrip) {
  for (TColor c :
       {RGB(255, 0, 0), RGB(255, 128, 0), RGB(0, 255, 255), RGB(255, 0, 255), RGB(0, 0, 0), RGB(255, 255, 255)}) {
    int h, l, s;
    ColorRGBToHLS(c, h, l, s);
    EXPECT_EQ(ColorHLSToRGB(h, l, s), c);
  }
}

TEST(ColorHLS, RoundTripStaysClose) {
  // The 0..240 scale loses a little; every colour comes back within a few levels.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        // Steps of 15 land on 255, so the sweep covers both ends of each channel.
        int h, l, s;
        ColorRGBToHLS(RGB(r, g, b), h, l, s);
        ASSERT_GE(h, 0);
        ASSERT_LE(h, 240);
        ASSERT_LE(l, 240);
        ASSERT_LE(s, 240);
        const TColor back = ColorHLSToRGB(h, l, s);
        ASSERT_NEAR(GetRValue(back), r, 6) << r << "," << g << "," << b;
        ASSERT_NEAR(GetGValue(back), g, 6) << r << "," << g << "," << b;
        ASSERT_NEAR(GetBValue(back), b, 6) << r << "," << g << "," << b;
      }
}
