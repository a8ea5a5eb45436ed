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

// Plain: each shape judged in turn on the calling thread (the reference).
// JudgedAhead: batches of coming shapes judged on all threads, each verdict
// checked against what was painted since; the same pixels.
enum class ShapeOrder { Plain, JudgedAhead };

void RenderColouredShapes(RenderContext& ctx, const TBitmap& src, TBitmap& dst, ShapeKind kind, const char* routine,
                          ShapeDecider decide = DecideShape, ShapeOrder order = ShapeOrder::JudgedAhead);
