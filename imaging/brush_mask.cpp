/*
 * Carries a brush stroke from its stamps to the finished blend. Each stamp tints a patch for
 * display and lowers cells of a shared mask. StrokeBounds turns the lowered cells into a box,
 * CopyRegion cuts such a box out of a picture, and BlendThroughMask mixes a new rendering into the
 * old pixels by the same cells. Reset raises the mask again, without which earlier stamps would
 * still count.
 */
#include "imaging/brush_mask.h"

#include <algorithm>

#include "platform/graphics/canvas.h"

BrushMask::BrushMask(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 255) {}

void BrushMask::Reset() { std::fill(cells_.begin(), cells_.end(), uint8_t{255}); }

void LightenByStrength(TBitmap& bmp, int strength) {
  uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<uint8_t>(BrushWeight(c, strength));
  const int bpp = bmp.BytesPerPixel();
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += bpp)
      for (int k = 0; k < 3; ++k) p[k] = table[p[k]];
  }
}

void StampBrushMask(TBitmap& patch, const TBitmap& tip, BrushMask& mask, int x, int y, int strength) {
  const int w = std::min(tip.Width(), patch.Width()), h = std::min(tip.Height(), patch.Height());
  const int tbpp = tip.BytesPerPixel(), pbpp = patch.BytesPerPixel();
  for (int j = 0; j < h; ++j) {
    const uint8_t* t = tip.ScanLine(j);
    uint8_t* p = patch.ScanLine(j);
    const int my = y + j;
    const bool rowInside = my >= 0 && my < mask.Height();
    for (int i = 0; i < w; ++i, t += tbpp, p += pbpp) {
      const int b = t[0], g = t[1], r = t[2];
      if (r < 250) {
        // A black tip pixel lifts red and blue to at least 150 and takes green to 0. Comparing
        // with the present value keeps a negative 150 - r or a 3 * g above 255 from reaching the
        // byte.
        p[2] = static_cast<uint8_t>(std::max<int>(p[2], 150 - r));
        p[1] = static_cast<uint8_t>(std::min<int>(p[1], 3 * g));
        p[0] = static_cast<uint8_t>(std::max<int>(p[0], 150 - b));
      }
      const int mx = x + i;
      if (rowInside && mx >= 0 && mx < mask.Width()) {
        uint8_t& cell = mask.At(mx, my);
        cell = static_cast<uint8_t>(std::min<int>(cell, BrushWeight(r, strength)));
      }
    }
  }
}

std::optional<TRect> StrokeBounds(const BrushMask& mask) {
  const int w = mask.Width(), h = mask.Height();
  // These starting values lie outside the mask, so the first marked cell sets all four sides, and
  // right stays -1 if there is none.
  int left = w, right = -1, top = h, bottom = -1;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      if (mask.At(x, y) < 255) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;
  // One marked cell at (20, 30) in a 100 x 100 mask gives the box 10, 20, 30, 40.
  return Rect(std::max(left - 10, 0), std::max(top - 10, 0), std::min(right + 10, w), std::min(bottom + 10, h));
}

void BlendThroughMask(TBitmap& old, const TBitmap& rendered, const BrushMask& mask, int left, int top) {
  const int w = std::min({old.Width(), rendered.Width(), mask.Width() - left});
  const int h = std::min({old.Height(), rendered.Height(), mask.Height() - top});
  const int obpp = old.BytesPerPixel(), rbpp = rendered.BytesPerPixel();
  for (int j = 0; j < h; ++j) {
    if (top + j < 0) continue;
    uint8_t* o = old.ScanLine(j);
    const uint8_t* d = rendered.ScanLine(j);
    for (int i = 0; i < w; ++i, o += obpp, d += rbpp) {
      // The loop header still advances both pointers on this skip, so they stay in step with i.
      if (left + i < 0) continue;
      const int m = mask.At(left + i, top + j);
      // With m 127, old 200 and rendered 100 the result is 38200 / 255 = 149.
      for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((m * o[k] + (255 - m) * d[k]) / 255);
    }
  }
}

TBitmap CopyRegion(const TBitmap& picture, const TRect& region) {
  TBitmap part(std::max(region.Right - region.Left, 0), std::max(region.Bottom - region.Top, 0));
  if (part.Empty() || picture.Empty()) return part;
  part.Canvas().Draw(-region.Left, -region.Top, picture);
  return part;
}

TPoint FramedResultOffset(int resultPaneWidth, int resultPaneHeight, int sourcePaneWidth, int sourcePaneHeight,
                          int zoom) {
  if (zoom <= 0 || resultPaneWidth <= sourcePaneWidth || resultPaneHeight <= sourcePaneHeight) return TPoint{0, 0};
  // Half of 500 - 400 is 50 pane pixels, which at zoom 50 are 100 picture pixels.
  return TPoint{(resultPaneWidth - sourcePaneWidth) / 2 * 100 / zoom,
                (resultPaneHeight - sourcePaneHeight) / 2 * 100 / zoom};
}
