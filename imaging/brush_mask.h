#pragma once
// The manual brush's arithmetic: the mask that records, per pixel of the
// result, how much of a stroke's new rendering the pixel takes, the stamps
// that lower it and tint the stroke on the result, the stroke's bounding
// box and the blend through the mask.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

// One byte per result pixel, [x][y]: 255 keeps the old result, 0 takes the
// new rendering, values between mix linearly.
class BrushMask {
 public:
  BrushMask() = default;
  // Every cell 255.
  BrushMask(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return cells_.empty(); }
  uint8_t At(int x, int y) const { return cells_[static_cast<size_t>(x) * height_ + y]; }
  uint8_t& At(int x, int y) { return cells_[static_cast<size_t>(x) * height_ + y]; }
  // Every cell back to 255.
  void Reset();

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> cells_;  // column after column
};

// The mask value a tip's red value gives at `strength` percent: red 0 at
// 100 % gives 0, and at 50 % nothing goes below 127.
inline int BrushWeight(int tipRed, int strength) { return tipRed * strength / 100 + (100 - strength) * 255 / 100; }

// Each channel lightened as BrushWeight lightens a tip value, so a preview of
// the tip shows it as the mask will weight it.
void LightenByStrength(TBitmap& bmp, int strength);

// Side of the stroke's tip for the palette's brush size: made even, doubled
// with "X 2".
inline int BrushTipSide(int size, bool doubled) { return (size + size % 2) * (doubled ? 2 : 1); }

// One stamp of `tip` with its top-left corner at (x, y) of the result.
// `patch` holds the result's pixels under the tip (at least the tip's size)
// and is tinted where the tip's red is below 250: the stroke shows in
// magenta. Mask cells under the tip that lie inside the mask take the
// lower of their value and the tip's weight, so overlapping stamps keep the
// strongest.
void StampBrushMask(TBitmap& patch, const TBitmap& tip, BrushMask& mask, int x, int y, int strength);

// The box of the cells below 255 with a margin of 10 on each side, kept
// inside the mask; right and bottom are exclusive (the margin beyond the
// last marked column and row is 9). Nothing when no cell is marked.
std::optional<TRect> StrokeBounds(const BrushMask& mask);

// For each pixel of `old` (the result's region at (left, top)) that lies
// inside the mask: m x old + (255 - m) x rendered, divided by 255, m the
// pixel's mask cell. `rendered` is the region's new rendering.
void BlendThroughMask(TBitmap& old, const TBitmap& rendered, const BrushMask& mask, int left, int top);

// The part `region` of `picture` as a bitmap of the region's size; what
// lies outside the picture is white.
TBitmap CopyRegion(const TBitmap& picture, const TRect& region);

// Where a stroke's region lies on the source: a result larger than the
// source in both directions (a frame around it) holds the source centred,
// half the panes' difference in from its corner, in picture pixels at
// `zoom` percent. Otherwise the two share their corner.
TPoint FramedResultOffset(int resultPaneWidth, int resultPaneHeight, int sourcePaneWidth, int sourcePaneHeight,
                          int zoom);
