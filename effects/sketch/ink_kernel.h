#pragma once
// The 5 x 5 ink kernel that cartoon 2 and pen and ink 2 share: weight 30 at
// the centre, -5 two rows below it, -1 elsewhere (the weights sum to 2). A
// strongly negative sum marks a dark line on a lighter ground.
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

// Walks the rows 2..H-3 of a pf24bit picture top to bottom and gives, for
// each, the kernel sum of every channel byte of the columns 2..W-3. Keeps
// the 5-pixel row sums of the five rows under the kernel, so each row costs
// one new row of sums instead of 25 reads per value.
class InkKernelRows {
 public:
  explicit InkKernelRows(const TBitmap& src);
  // The sums for row y (2 <= y <= H - 3, visited in increasing order):
  // element i is the sum for byte i of the row (bytes 6 .. 3W - 7 hold
  // values; the others are 0).
  const int32_t* Row(int y);

 private:
  const TBitmap& src_;
  int stride_;
  int next_ = 0;  // next row whose 5-sums are to be made
  std::vector<int32_t> sums_[5];
  std::vector<int32_t> out_;
};
