#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"

// What a drawing has changed since the result pane last showed it, by
// cells of 16 x 16 pixels: the regions that region-growing effects paint
// between two looks lie scattered over the picture on a night sky, most of
// them a few pixels across, and one box around them all would copy most of
// the picture each time.
class ChangedCells {
 public:
  ChangedCells(int w, int h)
      : w_(w), h_(h), cols_((w + Cell - 1) / Cell), rows_((h + Cell - 1) / Cell), changed_(cols_ * rows_) {}
  void All() { std::fill(changed_.begin(), changed_.end(), uint8_t{1}); }
  // Columns x0..x1, rows y0..y1.
  void Touch(int x0, int y0, int x1, int y1) {
    for (int cy = y0 / Cell; cy <= y1 / Cell; ++cy)
      std::fill_n(&changed_[static_cast<size_t>(cy) * cols_ + x0 / Cell], x1 / Cell - x0 / Cell + 1, uint8_t{1});
  }
  // Calls copy(rect) for each run of changed cells along a row of cells,
  // and forgets them.
  template <class F>
  void Flush(F copy) {
    for (int cy = 0; cy < rows_; ++cy) {
      uint8_t* row = &changed_[static_cast<size_t>(cy) * cols_];
      for (int cx = 0; cx < cols_;) {
        if (!row[cx]) {
          ++cx;
          continue;
        }
        const int first = cx;
        while (cx < cols_ && row[cx]) row[cx++] = 0;
        copy(Rect(Cell * first, Cell * cy, std::min(w_, Cell * cx), std::min(h_, Cell * cy + Cell)));
      }
    }
  }

 private:
  static constexpr int Cell = 16;
  int w_, h_, cols_, rows_;
  std::vector<uint8_t> changed_;
};
