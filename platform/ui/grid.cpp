/*
 * Keeps the cell texts in one row-major vector, with a second vector for the column widths and a
 * selected cell beside them. Setters check their arguments, store the value and then call Touch,
 * which reports to the control at once or, during an update, leaves a single report to EndUpdate.
 */
#include "platform/ui/grid.h"

#include <algorithm>

namespace {
const std::string kEmpty;
constexpr int kDefaultColWidth = 64;
}  // namespace

TStringGrid::TStringGrid(TWinControl* parent, std::string name)
    : TWinControl(parent, std::move(name)), cells_(25), widths_(5, kDefaultColWidth) {
  TabStop = true;
  color_ = clWindow;
  width_ = 320;
  height_ = 120;
}

void TStringGrid::Resize(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  if (cols == cols_ && rows == rows_) return;
  std::vector<std::string> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  // Index still multiplies by the old cols_ while the target uses the new cols: from 5 columns to
  // 3, column 1 of row 2 moves from 11 to 7. So cols_ may change only after this loop.
  for (int r = 0; r < std::min(rows, rows_); ++r)
    for (int c = 0; c < std::min(cols, cols_); ++c)
      cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[Index(c, r)]);
  cells_ = std::move(cells);
  widths_.resize(static_cast<size_t>(cols), kDefaultColWidth);
  cols_ = cols;
  rows_ = rows;
  col_ = std::min(col_, cols_ - 1);
  // With one row and FixedRows 1 the lower bound becomes min(1, 0) = 0; std::clamp must not get a
  // lower bound above the upper one.
  row_ = std::clamp(row_, std::min(FixedRows, rows_ - 1), rows_ - 1);
  Touch();
}

void TStringGrid::SetColCount(int count) { Resize(count, rows_); }
void TStringGrid::SetRowCount(int count) { Resize(cols_, count); }

const std::string& TStringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
  return cells_[Index(col, row)];
}

void TStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
  std::string& cell = cells_[Index(col, row)];
  if (cell == text) return;
  cell = std::move(text);
  Touch();
}

void TStringGrid::Touch() {
  if (updating_ > 0) {
    touched_ = true;
    return;
  }
  Changed();
}

void TStringGrid::EndUpdate() {
  // Nested updates report only at the outermost end, and an EndUpdate without a BeginUpdate leaves
  // the count at 0.
  if (updating_ == 0 || --updating_ > 0 || !touched_) return;
  touched_ = false;
  Changed();
}

int TStringGrid::ColWidth(int col) const { return col >= 0 && col < cols_ ? widths_[static_cast<size_t>(col)] : 0; }

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= cols_) return;
  widths_[static_cast<size_t>(col)] = width;
  Touch();
}

void TStringGrid::SetCol(int col) {
  col = std::clamp(col, 0, cols_ - 1);
  if (col == col_) return;
  col_ = col;
  Touch();
}

void TStringGrid::SetRow(int row) {
  row = std::clamp(row, std::min(FixedRows, rows_ - 1), rows_ - 1);
  if (row == row_) return;
  row_ = row;
  Touch();
}

void TStringGrid::SelectCell(int col, int row) {
  // A press on a fixed row is dropped here, whereas SetRow would clamp it to the first row below.
  if (col < 0 || col >= cols_ || row < FixedRows || row >= rows_) return;
  SetCol(col);
  SetRow(row);
}
