// The main window's pictures as the window relies on them: sizes, the
// transparency of icons and cursor, the greyed twins.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "imaging/artwork.h"
#include "imaging/window_artwork.h"
#include "platform/graphics/codecs.h"

namespace {

struct Rgb8 {
  int r = -1, g = -1, b = -1;
  bool operator==(const Rgb8&) const = default;
};

// One colour role of a committed style palette ("Button = #rrggbb").
Rgb8 PaletteColour(const std::string& stem, const std::string& role) {
  std::ifstream in(std::string(AM_RESOURCE_DIR) + "/styles/" + stem + ".palette");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(role + " = #", 0) != 0) continue;
    const unsigned value = std::stoul(line.substr(role.size() + 4), nullptr, 16);
    return {static_cast<int>(value >> 16), static_cast<int>((value >> 8) & 255), static_cast<int>(value & 255)};
  }
  return {};
}

int Luma(int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; }

// How far, on average, the solid part of an icon stands out in lightness
// from the toolbar it is drawn on.
double Contrast(const TBitmap& icon, Rgb8 ground) {
  const int groundLuma = Luma(ground.r, ground.g, ground.b);
  double sum = 0;
  int count = 0;
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      const uint8_t* p = icon.ScanLine(y) + x * 4;
      if (p[3] < 128) continue;
      sum += std::abs(Luma(p[2], p[1], p[0]) - groundLuma);
      ++count;
    }
  return count ? sum / count : 0;
}

}  // namespace

TEST(WindowArtwork, EachLoadsAtItsSizeAndFormat) {
  struct Size {
    WindowArt id;
    int w, h;
  };
  const Size sizes[] = {
      {WindowArt::ToolbarIcons, 32 * ToolbarIconCount, 32},
      {WindowArt::ToolbarHighlight, 48, 48},
      {WindowArt::ToolbarIconsLight, 32 * ToolbarIconCount, 32},
      {WindowArt::ToolbarHighlightLight, 48, 48},
      {WindowArt::PaneDark, 1920, 1080},
      {WindowArt::PaneLight, 1920, 1200},
      {WindowArt::SplitBar, 8, 64},
      {WindowArt::BusyStrip, 220, 15 * BusyStripFrames},
      {WindowArt::HandCursor, 32, 32},
      {WindowArt::AboutLogo, 285, 110},
      {WindowArt::DonateButton, 180, 44},
      {WindowArt::DonateButtonFrench, 180, 44},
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
  for (WindowArt set : {WindowArt::ToolbarIcons, WindowArt::ToolbarIconsLight}) {
    SCOPED_TRACE(WindowArtFileName(set));
    const TBitmap strip = LoadWindowArt(set);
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
}

// Each style's toolbar is its palette's button colour: the reflection
// strips must lie on exactly that colour, and every icon must stand out
// from it (pale glyphs vanish on the light style's toolbar).
TEST(WindowArtwork, EachStylesToolbarPicturesBelongOnItsToolbar) {
  const struct {
    const char* palette;
    const char* key;
    WindowArt icons;
  } styles[] = {{"charcoal-dark-slate", "charcoal", WindowArt::ToolbarIcons},
                {"emerald-light-slate", "slate", WindowArt::ToolbarIconsLight},
                {"obsidian", "obsidian", WindowArt::ToolbarIcons}};
  for (const auto& s : styles) {
    SCOPED_TRACE(s.key);
    const Rgb8 toolbar = PaletteColour(s.palette, "Button");
    ASSERT_NE(toolbar, Rgb8{});
    for (const char* part : {"reflection-long", "reflection-short"}) {
      const TBitmap strip = LoadPicture(DefaultArtworkDirectory() + "/style-" + s.key + "-" + part + ".png");
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{strip.Width() - 1, 0}, std::pair{strip.Width() / 2, 0}}) {
        const uint8_t* p = strip.ScanLine(y) + x * strip.BytesPerPixel();
        EXPECT_EQ((Rgb8{p[2], p[1], p[0]}), toolbar) << part << " at " << x << "," << y;
      }
    }
    const TBitmap icons = LoadWindowArt(s.icons);
    for (int n = 0; n < 17; ++n) EXPECT_GE(Contrast(ToolbarIconCell(icons, n), toolbar), 40) << "icon " << n + 1;
  }
}

// The donation buttons are rounded: their corners must let the window's
// colour through, or a white box shows around them in the dark styles.
TEST(WindowArtwork, TheDonationButtonsCornersAreTransparent) {
  for (WindowArt id : {WindowArt::DonateButton, WindowArt::DonateButtonFrench}) {
    const TBitmap b = LoadWindowArt(id);
    ASSERT_EQ(b.PixelFormat(), pf32bit) << WindowArtFileName(id);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{b.Width() - 1, 0}, std::pair{0, b.Height() - 1},
                               std::pair{b.Width() - 1, b.Height() - 1}})
      EXPECT_EQ(b.ScanLine(y)[x * 4 + 3], 0) << WindowArtFileName(id) << " at " << x << "," << y;
    EXPECT_EQ(b.ScanLine(b.Height() / 2)[b.Width() / 2 * 4 + 3], 255) << WindowArtFileName(id);
  }
}
