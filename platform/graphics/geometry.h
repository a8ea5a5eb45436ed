/*
 * Plain integer points, rectangles and sizes, zero by default, with two helpers that build a
 * rectangle from its corners or from a corner and a size.
 */
#pragma once

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// Bounds(10, 20, 5, 5) ends at 15, 25.
inline TRect Bounds(int left, int top, int width, int height) { return TRect{left, top, left + width, top + height}; }

struct TSize {
  int cx = 0;
  int cy = 0;
};
