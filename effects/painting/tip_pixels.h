#pragma once
// A brush tip's paint pixels listed in row order, so that a footprint costs
// what the tip paints, not its whole square.
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

struct TipPixels {
  std::vector<int16_t> col, row;
  std::vector<uint8_t> red;
  // Bytes from the tip's pixel (origin, origin), placed in a picture
  // `width` pixels wide (rows are contiguous).
  std::vector<int> offset;
  // The pixels of tip row j are [rowStart[j], rowStart[j + 1]).
  std::vector<int> rowStart;

  // The pixels of the square pf24bit `tip` whose red is below `outside`.
  void List(const TBitmap& tip, int outside, int origin, int width) {
    const int size = tip.Width();
    col.clear();
    row.clear();
    red.clear();
    offset.clear();
    rowStart.assign(size + 1, 0);
    for (int j = 0; j < size; ++j) {
      const uint8_t* p = tip.ScanLine(j);
      rowStart[j] = static_cast<int>(red.size());
      for (int i = 0; i < size; ++i) {
        if (p[i * 3 + 2] >= outside) continue;
        col.push_back(static_cast<int16_t>(i));
        row.push_back(static_cast<int16_t>(j));
        red.push_back(p[i * 3 + 2]);
        offset.push_back(((j - origin) * width + (i - origin)) * 3);
      }
    }
    rowStart[size] = static_cast<int>(red.size());
  }
  int Count() const { return static_cast<int>(red.size()); }
};
