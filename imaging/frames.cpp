/*
 * Sets pictures into frames and shades or paints their edges. SetIntoFrame measures the opening of
 * a frame picture, scales the frame until the opening fits the picture, and draws the picture
 * there. MakeTriptych lays three panels on a coloured ground and darkens them through
 * ShadePanelEdges, which ShadeInnerEdges applies to a whole picture. BlendFrameBand fades a strip
 * of strokes into one side, at the place FrameBandRect gives.
 */
#include "imaging/frames.h"

#include <algorithm>
#include <cstdint>

#include "imaging/filters.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/work_bitmap.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace {

uint8_t Lower(uint8_t v, int by) { return static_cast<uint8_t>(std::max(0, v - by)); }

void LowerPixel(uint8_t* p, int by) {
  p[0] = Lower(p[0], by);
  p[1] = Lower(p[1], by);
  p[2] = Lower(p[2], by);
}

// An empty result would lose the picture: at least one pixel each way.
int AtLeastOne(int64_t n) { return static_cast<int>(std::max<int64_t>(n, 1)); }

}  // namespace

bool FrameBright(const TBitmap& frame, int x, int y) {
  const uint8_t* p = frame.ScanLine(y) + x * frame.BytesPerPixel();
  return RGB(p[2], p[1], p[0]) >= FrameBrightValue;
}

// Walks outwards from a quarter in along the two centre lines and keeps the last bright position.
// The pixel is read before the bounds test, so both sides must be at least 4: at width 3 the
// second walk would start at column 3, outside the frame.
FrameOpening FindFrameOpening(const TBitmap& frame) {
  const int w = frame.Width(), h = frame.Height();
  const int cx = w / 2, cy = h / 2;
  FrameOpening o;
  for (int x = w / 4; FrameBright(frame, x, cy) && x > 0; --x) o.Left = x;
  // In a frame 400 wide whose last bright column is 370, Right is 27, two less than the 29 columns
  // beyond it.
  for (int x = w - w / 4; FrameBright(frame, x, cy) && x < w - 1; ++x) o.Right = w - x - 3;
  for (int y = h / 4; FrameBright(frame, cx, y) && y > 0; --y) o.Top = y;
  for (int y = h - h / 4; FrameBright(frame, cx, y) && y < h - 1; ++y) o.Bottom = h - y - 3;
  return o;
}

void TintBitmap(TBitmap& bmp, int red, int green, int blue) {
  RequireWorkBitmap(bmp, "TintBitmap");
  auto add = [](uint8_t v, int by) { return static_cast<uint8_t>(std::clamp(v + by, 0, 255)); };
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3) {
      p[0] = add(p[0], blue);
      p[1] = add(p[1], green);
      p[2] = add(p[2], red);
    }
  }
}

void SetIntoFrame(TBitmap& bmp, const TBitmap& frame, const FrameTint* tint) {
  RequireWorkBitmap(bmp, "SetIntoFrame");
  if (bmp.Empty() || frame.Width() < 4 || frame.Height() < 4)
    throw EInvalidGraphic("SetIntoFrame: the picture or the frame picture is empty");
  TBitmap f = frame;
  f.SetPixelFormat(pf24bit);
  if (bmp.Height() > bmp.Width() && f.Width() > f.Height()) Rotate90InPlace(f, 90);
  // Measured after the turn, so the sides match the final layout, and before the tint, which would
  // change the colours the brightness test reads.
  const FrameOpening o = FindFrameOpening(f);
  if (tint) TintBitmap(f, tint->Red, tint->Green, tint->Blue);
  const int64_t w = f.Width(), h = f.Height();
  const int64_t ow = w - (o.Left + o.Right), oh = h - (o.Top + o.Bottom);
  // Scales are in 1/20000: a picture 800 wide and an opening of 400 give 40000, doubling the
  // frame, so an opening 50 in starts at 100. The 64-bit type keeps the products from overflowing.
  const int64_t sx = bmp.Width() * int64_t{20000} / ow, sy = bmp.Height() * int64_t{20000} / oh;
  TBitmap n(AtLeastOne(w * sx / 20000), AtLeastOne(h * sy / 20000 - 1));
  RequirePictureLimits(n, "SetIntoFrame");
  ResampleBilinear16(f, n);
  n.Canvas().Draw(static_cast<int>(o.Left * sx / 20000), static_cast<int>(o.Top * sy / 20000), bmp);
  bmp = std::move(n);
}

void MakeTriptych(TBitmap& bmp, int margin, int spacing, TColor fill) {
  RequireWorkBitmap(bmp, "MakeTriptych");
  if (margin < 0 || spacing < 0) throw ERangeError("MakeTriptych: the margin and the spacing must not be negative");
  const int t = bmp.Width() / 3, a = margin / 2;
  TBitmap n(AtLeastOne(int64_t{bmp.Width()} + 2 * int64_t{spacing} + margin - 1),
            AtLeastOne(int64_t{bmp.Height()} + margin));
  RequirePictureLimits(n, "MakeTriptych");
  n.Fill(fill);
  for (int k = 0; k < 3; ++k) {
    // With width 300, margin 20 and spacing 10 the panels are 100 wide and start at 10, 120 and
    // 230.
    const int left = a + k * (t + spacing);
    // Without a margin the last panel's last column falls off the ground.
    const int columns = std::min(t, n.Width() - left), rows = bmp.Height() - 1;
    for (int y = 0; y < rows && columns > 0; ++y)
      std::copy_n(bmp.ScanLine(y) + k * t * 3, columns * 3, n.ScanLine(a + y) + left * 3);
    ShadePanelEdges(n, left, a, left + t, bmp.Height() + a);
  }
  bmp = std::move(n);
}

void ShadePanelEdges(TBitmap& bmp, int left, int top, int right, int bottom) {
  RequireWorkBitmap(bmp, "ShadePanelEdges");
  const int y1 = std::min(bottom, bmp.Height()), x1 = std::min(right, bmp.Width());
  for (int y = std::max(top, 0); y < y1; ++y) {
    const int dy = y - top;
    uint8_t* row = bmp.ScanLine(y);
    // Only the first 11 columns and, near the top, the first 11 rows darken.
    const int xEnd = dy <= 10 ? x1 : std::min(x1, left + 11);
    for (int x = std::max(left, 0); x < xEnd; ++x) {
      const int dx = x - left;
      // The nearer edge decides: 3 columns and 7 rows in, each channel loses (10 - 3) * 8 = 56.
      // Splitting at the diagonal keeps a pixel from being darkened twice.
      if (dy <= 10 && dx > dy)
        LowerPixel(row + x * 3, (10 - dy) * 8);
      else if (dx <= 10 && dx <= dy)
        LowerPixel(row + x * 3, (10 - dx) * 8);
    }
  }
}

void ShadeInnerEdges(TBitmap& bmp) {
  RequireWorkBitmap(bmp, "ShadeInnerEdges");
  ShadePanelEdges(bmp, 0, 0, bmp.Width(), bmp.Height());
  const int w = std::min(10, bmp.Width()), h = std::min(10, bmp.Height());
  if (w == 0 || h == 0) return;
  TBitmap corner(w, h);
  corner.Canvas().Draw(0, 0, bmp);
  // Smooths the diagonal where the two shades meet. The blur leaves the border of its bitmap
  // alone, so in a full corner only pixels 1 to 8 each way change.
  BoxBlur3x3(corner);
  bmp.Canvas().Draw(0, 0, corner);
}

TRect FrameBandRect(const TBitmap& bmp, FrameBand band, int thickness) {
  const int w = bmp.Width(), h = bmp.Height();
  const int across = std::min(thickness, band == FrameBand::Top || band == FrameBand::Bottom ? h : w);
  switch (band) {
    case FrameBand::Top: return Rect(0, 0, w, across);
    case FrameBand::Bottom: return Rect(0, h - across, w, h);
    case FrameBand::Left: return Rect(0, 0, across, h);
    case FrameBand::Right: return Rect(w - across, 0, w, h);
  }
  return {};
}

void BlendFrameBand(TBitmap& bmp, const TBitmap& strokes, FrameBand band, int thickness) {
  RequireWorkBitmap(bmp, "BlendFrameBand");
  const TRect r = FrameBandRect(bmp, band, thickness);
  if (strokes.Width() != r.Width() || strokes.Height() != r.Height() || strokes.PixelFormat() != pf24bit)
    throw EInvalidGraphic("BlendFrameBand: the stroke band does not match the frame band");
  const bool vertical = band == FrameBand::Top || band == FrameBand::Bottom;
  const bool outerFirst = band == FrameBand::Top || band == FrameBand::Left;
  const int half = thickness / 2;
  // i counts across the band from its first row or column as if the band
  // were never clipped: for the bottom and right bands i = thickness - 1 is
  // the picture's edge.
  const int firstI = outerFirst ? 0 : thickness - (vertical ? r.Height() : r.Width());
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* d = bmp.ScanLine(y) + r.Left * 3;
    const uint8_t* s = strokes.ScanLine(y - r.Top);
    for (int x = 0; x < r.Width(); ++x, d += 3, s += 3) {
      // A bottom band of thickness 40 on a picture 30 high starts at i = 10 and still ends at 39.
      const int i = firstI + (vertical ? y - r.Top : x);
      int dist;
      if (outerFirst) {
        if (i <= half + 1)
          dist = 0;
        else
          dist = i - half;
      } else {
        if (i > half)
          dist = 0;
        else
          dist = half - i;
      }
      if (dist == 0) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      } else if (dist <= 20) {
        // At dist 2 the old pixel counts 10 percent, at 20 it counts fully. Farther pixels are
        // left alone, since the stroke weight 100 - 5 * dist would turn negative.
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((5 * dist * d[c] + (100 - 5 * dist) * s[c]) / 100);
      }
    }
  }
}
