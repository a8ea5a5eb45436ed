// The main window's pictures as the window relies on them: sizes, the
// transparency of icons and cursor, the greyed twins.
#include <gtest/gtest.h>

#include "imaging/window_artwork.h"

TEST(WindowArtwork, EachLoadsAtItsSizeAndFormat) {
  struct Size {
    WindowArt id;
    int w, h;
  };
  const Size sizes[] = {
      {WindowArt::ToolbarIcons, 32 * ToolbarIconCount, 32}, {WindowArt::ToolbarHighlight, 48, 48},
      {WindowArt::PaneDark, 1920, 1080},                    {WindowArt::PaneLight, 1920, 1200},
      {WindowArt::SplitBar, 8, 64},                         {WindowArt::BusyStrip, 220, 15 * BusyStripFrames},
      {WindowArt::HandCursor, 32, 32},                      {WindowArt::AboutLogo, 285, 110},
      {WindowArt::DonateButton, 180, 44},                   {WindowArt::DonateButtonFrench, 180, 44},
  };
  ASSERT_EQ(std::size(sizes), static_cast<size_t>(WindowArtCount));
  for (const Size& s : sizes) {
    const TBitmap b = LoadWindowArt(s.id);
    EXPECT_EQ(b.Width(), s.w) << WindowArtFileName(s.id);
    EXPECT_EQ(b.Height(), s.h) << WindowArtFileName(s.id);
    EXPECT_EQ(b.PixelFormat(), WindowArtHasAlpha(s.id) ? pf32bit : pf24bit) << WindowArtFileName(s.id);
  }
}

TEST(WindowArtwork, IconsStandOnATransparentGroundAndTheTwinsAreGreyAndFainter) {
  const TBitmap strip = LoadWindowArt(WindowArt::ToolbarIcons);
  const auto alphaSum = [](const TBitmap& icon) {
    long sum = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) sum += icon.ScanLine(y)[x * 4 + 3];
    return sum;
  };
  for (int n = 0; n < ToolbarIconCount; ++n) {
    const TBitmap icon = ToolbarIconCell(strip, n);
    EXPECT_EQ(icon.ScanLine(0)[3], 0) << "icon " << n + 1 << " corner";
    EXPECT_GT(alphaSum(icon), 32 * 32 * 255 / 10) << "icon " << n + 1 << " has a shape";
  }
  for (int twin : {17, 18}) {
    const TBitmap grey = ToolbarIconCell(strip, twin), coloured = ToolbarIconCell(strip, twin - 13);
    EXPECT_LT(alphaSum(grey), alphaSum(coloured));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t* p = grey.ScanLine(y) + x * 4;
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
      }
  }
}
