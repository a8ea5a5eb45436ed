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
  void SetCell(int col, int row, std::string text);

  // Changes between BeginUpdate and the matching EndUpdate reach the view
  // once, at the end: a view shown anew for every cell set makes filling a
  // grid take time that grows with the square of its cells.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // BeginUpdate for the scope, EndUpdate however it ends.
  class Update {
   public:
    explicit Update(TStringGrid& grid) : grid_(grid) { grid_.BeginUpdate(); }
    ~Update() { grid_.EndUpdate(); }
    Update(const Update&) = delete;
    Update& operator=(const Update&) = delete;

   private:
    TStringGrid& grid_;
  };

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
  // Changed(), or once at EndUpdate while an update runs.
  void Touch();
  int cols_ = 5, rows_ = 5;
  int updating_ = 0;
  bool touched_ = false;
  std::vector<std::string> cells_;
  std::vector<int> widths_;
  int col_ = 0, row_ = 1;
};
