#include "platform/graphics/canvas.h"

#include "platform/core/errors.h"

// Placeholder bodies; the raster work lands with the canvas.
int TFont::PixelHeight() const { return Height != 0 ? (Height < 0 ? -Height : Height) : (Size * 96 + 36) / 72; }
void TCanvas::MoveTo(int x, int y) { PenPos = {x, y}; }
void TCanvas::LineTo(int x, int y) { PenPos = {x, y}; }
void TCanvas::Polyline(const std::vector<TPoint>&) {}
void TCanvas::FillRect(const TRect&) {}
void TCanvas::Rectangle(int, int, int, int) {}
void TCanvas::Ellipse(int, int, int, int) {}
void TCanvas::Polygon(const std::vector<TPoint>&) {}
void TCanvas::FloodFill(int, int, TColor, TFillStyle) {}
TColor TCanvas::Pixel(int, int) const { return clNone; }
void TCanvas::SetPixel(int, int, TColor) {}
void TCanvas::Draw(int, int, const TBitmap&) {}
void TCanvas::StretchDraw(const TRect&, const TBitmap&) {}
void TCanvas::CopyRect(const TRect&, const TCanvas&, const TRect&) {}
void TCanvas::TextOut(int, int, const std::string&) {}
TSize TCanvas::TextExtent(const std::string&) { return {}; }
