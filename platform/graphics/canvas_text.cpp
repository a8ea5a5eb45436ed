#include "platform/graphics/canvas.h"

void TCanvas::TextOut(int, int, const std::string&) {}
TSize TCanvas::TextExtent(const std::string&) { return {}; }
