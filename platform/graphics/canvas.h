#pragma once
// Drawing on a bitmap with the raster rules the renderers were written
// against: LineTo leaves out its end pixel, FillRect and Rectangle leave out
// the right column and bottom row, every call clips to the bitmap, and
// coordinates may be negative or beyond the edges. Works the same on pf24bit
// and pf32bit (a pf32bit pixel drawn by the canvas becomes opaque).
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

enum TPenStyle { psSolid, psDash, psDot, psClear };
// pmNot inverts the destination, pmXor xors it with the pen colour.
enum TPenMode { pmCopy, pmNot, pmXor };
enum TBrushStyle { bsSolid, bsClear };
enum TFillStyle { fsSurface, fsBorder };

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TFont {
  std::string Name = "DejaVu Sans";
  // Points at 96 pixels per inch; Height (pixels, negative = character
  // height without internal leading) wins when it is not 0.
  int Size = 8;
  int Height = 0;
  TColor Color = clBlack;
  int Style = 0;  // TFontStyle bits
  // Baseline angle in tenths of a degree, counter-clockwise.
  int Orientation = 0;
  // The character set the text is meant for (1 the default, 129 Korean);
  // the text itself is UTF-8 whatever it says.
  int Charset = 1;
  // Pixel height the font renders at.
  int PixelHeight() const;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(&bitmap) {}
  // A bitmap that moved rebinds its canvas here.
  void Rebind(TBitmap& bitmap) { bitmap_ = &bitmap; }
  TBitmap& Bitmap() const { return *bitmap_; }

  TPen Pen;
  TBrush Brush;
  TFont Font;
  TPoint PenPos;

  void MoveTo(int x, int y);
  // Draws from PenPos to (x, y) without (x, y) itself, then moves PenPos there.
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);

  // Brush colour over the rectangle, right/bottom exclusive. Ignores the
  // brush style, as the system call does.
  void FillRect(const TRect& rect);
  // Pen outline of the rectangle (x1, y1)-(x2 - 1, y2 - 1), brush inside.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Ellipse inscribed in (x1, y1)-(x2 - 1, y2 - 1): brush fill, pen outline.
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  // Closed polygon, alternate (even-odd) fill with the brush, pen outline.
  void Polygon(const std::vector<TPoint>& points);

  // Fills with the brush colour, starting at (x, y). fsSurface: the
  // 4-connected area whose colour is `color`; fsBorder: the area bounded by
  // `color`. Iterative, and ends also when the brush colour equals the
  // surface colour.
  void FloodFill(int x, int y, TColor color, TFillStyle style);

  // clNone outside the bitmap.
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // Draws `source` with its top-left at (x, y); a pf32bit source with
  // afDefined alpha blends by its alpha.
  void Draw(int x, int y, const TBitmap& source);
  // Scales `source` into `dest` (nearest pixel), blending like Draw.
  void StretchDraw(const TRect& dest, const TBitmap& source);
  // Scales the `sourceRect` part of `source`'s bitmap into `dest`.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect);

  // UTF-8 text with its top-left at (x, y) in the font's colour; when the
  // brush is solid the text's cell is filled with the brush colour first.
  void TextOut(int x, int y, const std::string& text);
  TSize TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }

 private:
  TBitmap* bitmap_;
};

// Keeps the scaled copies (StretchDraw, CopyRect) and the one-colour runs of
// the fills to one pixel at a time; false puts back the widest lanes the
// processor has. For tests, which check both.
void CanvasNarrowLanes(bool narrow);
