#pragma once
// Edge directions by horizontal and vertical gradient, -255..255 each:
// ArcTan(gy / gx) + 1.5707, and 3.14159 where gx is 0. Filled by the first
// renderer that needs it (FillAngleTable, from any thread) and read by the
// stroke renderers.
class AngleTableType {
 public:
  double operator()(int gx, int gy) const { return cells_[gx + 255][gy + 255]; }
  void Fill();

 private:
  double cells_[511][511] = {};
};

extern AngleTableType AngleTable;

// Fills the table once; later calls, from any thread, return at once.
void FillAngleTable();
