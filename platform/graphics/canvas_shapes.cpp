#include "platform/graphics/canvas.h"

#include "platform/graphics/canvas_raster.h"

void TCanvas::Ellipse(int, int, int, int) {}
void TCanvas::Polygon(const std::vector<TPoint>&) {}
void TCanvas::FloodFill(int, int, TColor, TFillStyle) {}
