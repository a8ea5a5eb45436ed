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

  // `wide` joins each row's pieces sixteen rows at a time (AVX-512, where
  // the processor has it); the rows are the same either way.
  void Build(const TPoint (&corners)[4], bool wide);

  int Top() const { return top_; }
  int Rows() const { return rows_; }
  // Row Top() + r: its runs from left to right, apart and not touching.
  const Run* Runs(int r) const { return runs_.data() + static_cast<size_t>(r) * kPieces; }
  int Count(int r) const { return counts_[static_cast<size_t>(r)]; }

 private:
  // A row's pieces: two fill spans and one pen run for each side at most.
  static constexpr int kPieces = 6;
  static constexpr int kNone = 1 << 30;
  void FillCrossings(int side, TPoint from, TPoint to);
  void PenRuns(int side, TPoint from, TPoint to);
  void Join(size_t r);
  void JoinLanes();
  void MakeRuns(size_t r);

  int top_ = 0, rows_ = 0;
  size_t stride_ = 0;  // rows, rounded up to sixteen
  std::vector<Run> runs_;
  std::vector<int> counts_;
  // By row, each `stride_` long: each side's crossing of the fill (kNone
  // where it has none) and its pen run (kNone, -kNone where empty) ...
  std::vector<int> crossings_, penLeft_, penRight_;
  // ... and, joined, the pieces' left ends in order, the furthest right end
  // up to each, and the breaks: bit k where piece k + 1 starts past them.
  std::vector<int> lefts_, reach_, breaks_;
};
