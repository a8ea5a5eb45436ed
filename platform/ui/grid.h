#pragma once
// A grid of texts: columns and rows of cells, fixed rows at the top, one
// selected cell. Cells change only by code; the view shows them and reports
// the user's clicks (a left press selects the cell under the pointer, then
// the press and release reach OnMouseDown and OnMouseUp as on any control).
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TStringGrid : public TWinControl {
 public:
  TStringGrid(TWinControl* parent, std::string name);
  const char* ClassName() const override { return "TStringGrid"; }

  int ColCount() const { return cols_; }
  int RowCount() const { return rows_; }
  // At least one column and one row; cells beyond the new size are lost,
  // new cells are empty.
  void SetColCount(int count);
  void SetRowCount(int count);
  int FixedRows = 1;

  // "" outside the grid; writes outside it are ignored.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, const std::string& text);

  // -1 hides the column.
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultRowHeight = 19;

  // The selected cell; kept inside the grid and below the fixed rows.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCol(int col);
  void SetRow(int row);
  // The user pressed the left button on a cell (from the view).
  void SelectCell(int col, int row);
  // The first row shown below the fixed rows (the view scrolls to it).
  int TopRow = 1;

 private:
  int Index(int col, int row) const { return row * cols_ + col; }
  void Resize(int cols, int rows);
  int cols_ = 5, rows_ = 5;
  std::vector<std::string> cells_;
  std::vector<int> widths_;
  int col_ = 0, row_ = 1;
};
