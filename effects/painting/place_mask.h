#pragma once
// Where a canvas still differs from its source in red by a threshold or
// more, one bit a pixel. The tip stamping searches random places for such a
// pixel several times an attempt; the bits of a 12-megapixel picture take
// 1.5 MB, where testing the two pictures themselves takes a far memory
// read from each at every draw.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

class PlaceMask {
 public:
  // Every pixel of `src` and `dst` (pf24bit, the same size), rows on all
  // threads.
  void Build(const TBitmap& src, const TBitmap& dst, int threshold);

  bool Differs(int x, int y) const { return (words_[Word(x, y)] >> (x & 63)) & 1; }

  // Again for columns [x0, x1] of rows [y0, y1] after `dst` changed there
  // (the ranges within the picture).
  void Update(const TBitmap& src, const TBitmap& dst, int x0, int x1, int y0, int y1);

 private:
  size_t Word(int x, int y) const { return static_cast<size_t>(y) * stride_ + (x >> 6); }
  void Row(const uint8_t* s, const uint8_t* d, const uint8_t* end, int y, int x0, int x1);

  std::vector<uint64_t> words_;
  size_t stride_ = 0;  // words a row
  int threshold_ = 0;
};
