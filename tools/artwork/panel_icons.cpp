// The effect panel's small pictures, 28 x 28 each in one row: the list's
// drop-down arrow in the three styles, the collapse and script buttons with
// their hover forms, the "MAX" arrow and the Draw button's brush.
#include "platform/graphics/canvas.h"
#include "tools/artwork/draw.h"

namespace {

constexpr int kSide = 28;

void Cell(TCanvas& c, int index, TColor background) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = background;
  c.FillRect(Bounds(index * kSide, 0, kSide, kSide));
}

std::vector<TPoint> Moved(std::vector<TPoint> points, int index) {
  for (TPoint& p : points) p.X += index * kSide;
  return points;
}

void Shape(TCanvas& c, int index, TColor colour, const std::vector<TPoint>& points) {
  c.Pen.Color = colour;
  c.Brush.Style = bsSolid;
  c.Brush.Color = colour;
  c.Polygon(Moved(points, index));
}

// A downward arrow on the style's field colour (23 x 23 of the cell).
void Arrow(TCanvas& c, int index, TColor field, TColor arrow) {
  Cell(c, index, field);
  c.Pen.Color = arrow;
  c.Brush.Style = bsClear;
  c.Rectangle(Bounds(index * kSide, 0, 23, 23));
  Shape(c, index, arrow, {{6, 9}, {17, 9}, {11, 15}});
}

// Four corners drawn in toward the centre.
void CollapseButton(TCanvas& c, int index, TColor background, TColor ink) {
  Cell(c, index, background);
  Shape(c, index, ink, {{4, 4}, {12, 4}, {12, 6}, {6, 6}, {6, 12}, {4, 12}});
  Shape(c, index, ink, {{23, 23}, {15, 23}, {15, 21}, {21, 21}, {21, 15}, {23, 15}});
  Shape(c, index, ink, {{9, 9}, {18, 9}, {18, 18}, {9, 18}});
}

// A page with lines: the script window.
void ScriptButton(TCanvas& c, int index, TColor background, TColor ink) {
  Cell(c, index, background);
  Shape(c, index, ink, {{6, 3}, {19, 3}, {23, 7}, {23, 25}, {6, 25}});
  c.Pen.Color = background;
  for (int y = 9; y <= 21; y += 4) {
    c.MoveTo(index * kSide + 9, y);
    c.LineTo(index * kSide + 21, y);
  }
}

}  // namespace

TBitmap DrawPanelIcons() {
  TBitmap strip(9 * kSide, kSide);
  TCanvas& c = strip.Canvas();
  const TColor panel = RGB(64, 64, 64);
  Arrow(c, 0, RGB(35, 35, 35), clSilver);
  Arrow(c, 1, clWhite, RGB(40, 120, 80));
  Arrow(c, 2, clWhite, RGB(40, 40, 40));
  CollapseButton(c, 3, panel, RGB(170, 170, 170));
  CollapseButton(c, 4, panel, RGB(255, 187, 102));
  ScriptButton(c, 5, panel, RGB(170, 170, 170));
  ScriptButton(c, 6, panel, RGB(255, 187, 102));
  // "MAX": a small right-pointing arrow in the top-left 10 x 8.
  Cell(c, 7, panel);
  Shape(c, 7, RGB(255, 187, 102), {{0, 2}, {5, 2}, {5, 0}, {9, 4}, {5, 8}, {5, 6}, {0, 6}});
  // Draw: a brush laying a stroke.
  Cell(c, 8, RGB(96, 96, 96));
  Shape(c, 8, RGB(255, 153, 51), {{3, 24}, {9, 18}, {12, 21}, {6, 26}});
  Shape(c, 8, RGB(200, 170, 120), {{10, 17}, {22, 3}, {25, 6}, {13, 20}});
  Shape(c, 8, RGB(90, 90, 200), {{2, 26}, {16, 26}, {16, 27}, {2, 27}});
  return strip;
}
