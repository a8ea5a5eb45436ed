/*
 * Maps each window picture to its file name and alpha flag, loads it from the artwork directory
 * and cuts single cells out of strips. Loading joins the name and the flag; the cell functions
 * take an already loaded strip, so a caller can load once and cut many times. No state is kept
 * between calls.
 */
#include "imaging/window_artwork.h"

#include <algorithm>

#include "imaging/artwork.h"
#include "platform/graphics/codecs.h"

const char* WindowArtFileName(WindowArt id) {
  // There is no default case, so a compiler's switch warning can point at a picture added without
  // a name.
  switch (id) {
    case WindowArt::ToolbarIcons: return "toolbar-icons.png";
    case WindowArt::ToolbarHighlight: return "toolbar-highlight.png";
    case WindowArt::ToolbarIconsLight: return "toolbar-icons-light.png";
    case WindowArt::ToolbarHighlightLight: return "toolbar-highlight-light.png";
    case WindowArt::PaneDark: return "pane-dark.png";
    case WindowArt::PaneLight: return "pane-light.png";
    case WindowArt::SplitBar: return "split-bar.png";
    case WindowArt::BusyStrip: return "busy-strip.png";
    case WindowArt::HandCursor: return "hand-cursor.png";
    case WindowArt::AboutLogo: return "about-logo.png";
    case WindowArt::DonateButton: return "donate-button.png";
    case WindowArt::DonateButtonFrench: return "donate-button-french.png";
  }
  return "";
}

bool WindowArtHasAlpha(WindowArt id) {
  return id == WindowArt::ToolbarIcons || id == WindowArt::ToolbarHighlight || id == WindowArt::ToolbarIconsLight ||
         id == WindowArt::ToolbarHighlightLight || id == WindowArt::HandCursor || id == WindowArt::DonateButton ||
         id == WindowArt::DonateButtonFrench;
}

// Listed by hand: a new picture has to be added here as well as to WindowArtCount.
std::vector<WindowArt> AllWindowArt() {
  return {WindowArt::ToolbarIcons,      WindowArt::ToolbarHighlight,
          WindowArt::ToolbarIconsLight, WindowArt::ToolbarHighlightLight,
          WindowArt::PaneDark,          WindowArt::PaneLight,
          WindowArt::SplitBar,          WindowArt::BusyStrip,
          WindowArt::HandCursor,        WindowArt::AboutLogo,
          WindowArt::DonateButton,      WindowArt::DonateButtonFrench};
}

TBitmap LoadWindowArt(WindowArt id) {
  LoadOptions options;
  options.KeepAlpha = WindowArtHasAlpha(id);
  return LoadPicture(DefaultArtworkDirectory() + "/" + WindowArtFileName(id), nullptr, options);
}

namespace {

// Copies a w x h rectangle into a new bitmap of the strip's own format. Only the right and bottom
// edges are clipped, so x0 and y0 must not be negative.
TBitmap Cell(const TBitmap& strip, int x0, int y0, int w, int h) {
  TBitmap cell;
  cell.SetPixelFormat(strip.PixelFormat());
  if (strip.PixelFormat() == pf32bit) cell.SetAlphaFormat(strip.AlphaFormat());
  cell.SetSize(w, h);
  const int bpp = strip.BytesPerPixel();
  for (int y = 0; y < h && y0 + y < strip.Height(); ++y) {
    // Columns the strip still has from x0: a 600-wide strip with x0 = 576 gives 24 of 32, and x0
    // past the edge gives 0.
    const int n = std::clamp(strip.Width() - x0, 0, w);
    std::copy_n(strip.ScanLine(y0 + y) + x0 * bpp, n * bpp, cell.ScanLine(y));
  }
  return cell;
}

}  // namespace

// The last icon, n = 18, covers columns 576 to 607.
TBitmap ToolbarIconCell(const TBitmap& strip, int n) { return Cell(strip, n * 32, 0, 32, 32); }

TBitmap BusyStripFrame(const TBitmap& strip, int n) { return Cell(strip, 0, n * 15, 220, 15); }
