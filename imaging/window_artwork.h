#pragma once
// The windows' own pictures: toolbar icons, the highlight behind a hovered
// icon, the pane backgrounds, the split bar, the busy strip, the hand
// cursor, the about logo and the donation buttons. Like the renderers'
// pictures they are PNG files under resources/artwork/, drawn by the
// artwork generator.
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

enum class WindowArt {
  ToolbarIcons,      // 19 cells of 32 x 32 side by side: icons 1..17, then greyed undo, greyed redo (pf32bit)
  ToolbarHighlight,  // 48 x 48, pf32bit
  // The same two for the light style's pale toolbar.
  ToolbarIconsLight,
  ToolbarHighlightLight,
  PaneDark,    // 1920 x 1080 pane background of the dark styles
  PaneLight,   // 1920 x 1200 pane background of the light style
  SplitBar,    // 8 x 64, stretched over the split bar
  BusyStrip,   // 12 frames of 220 x 15 stacked top to bottom
  HandCursor,  // 32 x 32, pf32bit, hot spot in the middle
  // The small windows' pictures.
  AboutLogo,     // 285 x 110 on white: the about banner's logo
  DonateButton,  // 180 x 44, pf32bit: the donation window's button
  DonateButtonFrench,
};
constexpr int WindowArtCount = 12;
constexpr int ToolbarIconCount = 19;
constexpr int BusyStripFrames = 12;

const char* WindowArtFileName(WindowArt id);
bool WindowArtHasAlpha(WindowArt id);
std::vector<WindowArt> AllWindowArt();

// Loads one picture from resources/artwork/ (EInvalidGraphic naming the
// file when it is missing or damaged).
TBitmap LoadWindowArt(WindowArt id);
// Cell n (0-based) of the icon strip.
TBitmap ToolbarIconCell(const TBitmap& strip, int n);
// Frame n of the busy strip.
TBitmap BusyStripFrame(const TBitmap& strip, int n);
