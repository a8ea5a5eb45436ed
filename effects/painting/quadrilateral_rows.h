#pragma once
// The pixels the canvas's Polygon covers for four corners with a solid
// brush and a solid one-pixel pen of the same colour: the even-odd fill of
// the pixel centres and the outline, as runs of columns row by row. A trial
// shape is judged and drawn from them without being drawn first. The
// corners lie on the picture, so nothing is clipped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"

class QuadrilateralRows {
 public:
  // Columns [Left, Right) of one row.
  struct Run {
    int Left, Right;
  };

  void Build(const TPoint (&corners)[4]);

  int Top() const { return top_; }
  int Rows() const { return rows_; }
  // Row Top() + r: its runs from left to right, apart and not touching.
  const Run* Runs(int r) const { return runs_.data() + static_cast<size_t>(r) * kPerRow; }
  int Count(int r) const { return counts_[static_cast<size_t>(r)]; }

 private:
  // Two fill spans and one run for each side at most.
  static constexpr int kPerRow = 6;
  // Rows [First, First + Count) of one side's crossings or pen runs.
  struct Range {
    int First = 0, Count = 0;
    bool Holds(int r) const { return static_cast<unsigned>(r - First) < static_cast<unsigned>(Count); }
  };
  int FillCrossings(const TPoint (&corners)[4]);
  void PenRuns(int side, TPoint from, TPoint to);

  int top_ = 0, rows_ = 0;
  std::vector<Run> runs_;
  std::vector<int> counts_;
  // Each side's crossing of the fill and pen run, by row.
  std::vector<int> crossings_;
  std::vector<Run> pen_;
  Range crossingRows_[4], penRows_[4];
};
