#pragma once
#include <string>

// Whether a line reads right to left as a whole (its first letter with a
// direction is Arabic, Hebrew or the like), so TCanvas::TextOut lays its
// start on the right and white space at its end on the left.
bool TextRightToLeft(const std::string& text);
