#pragma once
// Maps of how a canvas stands against its source that the tip stamping
// keeps up to date under its stamps, so that its trials at random places
// read a little memory rather than both pictures.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"

// Where the canvas still differs from the source in red by a threshold or
// more, one bit a pixel. The search for a place tests several random
// pixels an attempt; the bits of a 12-megapixel picture take 1.5 MB.
class PlaceMask {
 public:
  // Every pixel of `src` and `dst` (pf24bit, the same size), rows on all
  // threads.
  void Build(const TBitmap& src, const TBitmap& dst, int threshold);

  bool Differs(int x, int y) const { return (words_[Word(x, y)] >> (x & 63)) & 1; }
  // The word that holds the bit, to be asked for ahead.
  const uint64_t* Line(int x, int y) const { return words_.data() + Word(x, y); }
  // The bits row by row, bit x & 63 of word x >> 6 of each row's Stride().
  const uint64_t* Words() const { return words_.data(); }
  size_t Stride() const { return stride_; }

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

// Each pixel's error, |source - canvas| summed over the channels and kept
// within 255, a byte a pixel. At the small tips nearly every trial is
// refused because its error before is below 1024; these bytes show that
// from a sixth of the memory the two pictures take there.
class ErrorMap {
 public:
  bool Ready() const { return !bytes_.empty(); }
  // The errors row by row; 16 bytes past the last pixel may be read.
  const uint8_t* Bits() const { return bytes_.data(); }
  uint8_t At(int x, int y) const { return bytes_[static_cast<size_t>(y) * w_ + x]; }

  // Every pixel of `src` and `dst` (pf24bit, the same size), rows on all
  // threads.
  void Build(const TBitmap& src, const TBitmap& dst);
  // Again for columns [x0, x1] of rows [y0, y1] after `dst` changed there.
  void Update(const TBitmap& src, const TBitmap& dst, int x0, int x1, int y0, int y1);

 private:
  PixelStore bytes_;  // in large pages: trials read it far apart
  int w_ = 0;
};
