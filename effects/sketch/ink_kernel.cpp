#include "effects/sketch/ink_kernel.h"

InkKernelRows::InkKernelRows(const TBitmap& src) : src_(src), stride_(src.Width() * 3) {
  for (auto& s : sums_) s.assign(stride_, 0);
  out_.assign(stride_, 0);
}

const int32_t* InkKernelRows::Row(int y) {
  // Row sums over 5 columns for rows up to y + 2; row r lives in slot r mod 5.
  if (next_ < y - 2) next_ = y - 2;
  for (; next_ <= y + 2; ++next_) {
    const uint8_t* p = src_.ScanLine(next_);
    int32_t* s = sums_[next_ % 5].data();
    for (int i = 6; i < stride_ - 6; ++i) s[i] = p[i - 6] + p[i - 3] + p[i] + p[i + 3] + p[i + 6];
  }
  const int32_t* s0 = sums_[(y - 2) % 5].data();
  const int32_t* s1 = sums_[(y - 1) % 5].data();
  const int32_t* s2 = sums_[y % 5].data();
  const int32_t* s3 = sums_[(y + 1) % 5].data();
  const int32_t* s4 = sums_[(y + 2) % 5].data();
  const uint8_t* centre = src_.ScanLine(y);
  const uint8_t* below2 = src_.ScanLine(y + 2);
  for (int i = 6; i < stride_ - 6; ++i) {
    // 30 c - (the other 24 cells) - 4 more for the cell two rows below.
    const int32_t window = s0[i] + s1[i] + s2[i] + s3[i] + s4[i];
    out_[i] = 31 * centre[i] - window - 4 * below2[i];
  }
  return out_.data();
}
