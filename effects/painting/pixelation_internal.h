#pragma once
// The pieces of the pixelation renderers that tests hold against a plain
// form: the decision for one shape.
#include <cstdint>
#include <vector>

#include "imaging/render_context.h"

struct ShapeRows {
  int w = 0, h = 0;
  std::vector<const uint8_t*> src, dst;
};

struct ShapeDecision {
  bool paint = false;
  int r = 0, g = 0, b = 0;  // the window's source mean
};

// Whether a shape of size s centred on (x, y) is painted at threshold
// `level` (slot 0), over the square window of 2 * (s div 2) + 1 pixels
// around (x, y) less column 0, row 0 and what lies outside the picture.
using ShapeDecider = ShapeDecision (*)(const ShapeRows& rows, int x, int y, int s, int level);

ShapeDecision DecideShape(const ShapeRows& rows, int x, int y, int s, int level);

enum class ShapeKind { Square, Dot };

// With `plain`, each shape's window is judged by it in turn (the reference);
// without, its error and drawing total come from sums kept up to date as the
// shapes are painted, and only the windows they leave open are read. The
// same pixels.
void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider plain = nullptr);

// Pictures above a megapixel judge their places' windows ahead, a round of
// places at a time on all threads, and keep each verdict that no shape
// painted since could change; smaller ones judge each place as it comes.
// With `always`, every picture takes rounds, so tests can hold small ones to
// the same pixels.
void ForceRounds(bool always);
