#pragma once
// Cartoon 1: flat patches of colour grown around random seeds, evened out
// by 2 x 2 block averaging, lightened or darkened, outlined where the
// source has strong edges, then given local contrast and a saturation
// change. Draws from the running generator (no seed of its own) and clears
// Busy at its end.
#include <cstdint>
#include <vector>

#include "imaging/render_context.h"
#include "platform/graphics/geometry.h"

// The sliders of cartoon 1, in slot order.
enum class Cartoon1Slot { Strength, Simplification, DarkenLighten, EdgeIntensity, ColorIntensity };

void RenderCartoon(RenderContext& ctx, const TBitmap& source, TBitmap& destination);

namespace cartoon {

// The colour a grown region is flood-filled with in the scratch picture
// (red 255, green 127, blue 0).
constexpr TColor RegionMark = 0x007FFF;

// The patch stage on `destination` (white, the source's size) with the
// white `scratch` picture of the same size. Returns false when a stop
// request ended it. `painted` receives the count of pixels the patch fills
// painted. Exposed so tests can hold it against its plain form.
bool PaintPatches(RenderContext& ctx, const TBitmap& source, TBitmap& destination, TBitmap& scratch, int64_t& painted);

// Work in progress shows in the main window's result pane during a
// full-size run (Busy set, panel hidden, no manual brush stroke).
inline bool ResultPaneShown(const RenderContext& ctx) {
  return ctx.Busy() && !ctx.PanelVisible() && !ctx.ManualBrushActive();
}

// The bounds the box scan over a grown region keeps, columns outer and
// rows inner, starting from minX = W, maxX = 1, minY = H, maxY = 1: each
// marked pixel lowers a minimum or else raises the maximum, so the scan's
// first pixel never counts towards a maximum. The marked pixels may come in
// any order; they are sorted in the one case where that first pixel alone
// holds the largest row and the scan has to be replayed.
struct ScanBounds {
  int MinX, MaxX, MinY, MaxY;
};
ScanBounds MarkedScanBounds(std::vector<TPoint>& marked, int w, int h);

// The outline stage: darkens `bmp` where `blurred` (the same size) has
// strong edges, at the edge intensity slider's threshold as it stands when
// each column's turn comes. Exposed so tests can hold it against its plain
// form.
void DrawOutlines(RenderContext& ctx, const TBitmap& blurred, TBitmap& bmp);

// W x H div `per`, at least 1: the share of the picture that one coverage
// or progress step stands for (tiny pictures would give 0).
inline int64_t PixelsPer(int64_t pixels, int per) { return pixels / per > 0 ? pixels / per : 1; }

}  // namespace cartoon
