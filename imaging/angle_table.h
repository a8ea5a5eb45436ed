#pragma once
// Edge directions by horizontal and vertical gradient, -255..255 each:
// ArcTan(gy / gx) + 1.5707, and 3.14159 where gx is 0. Filled once at
// start-up (FillAngleTable) and read by the stroke renderers.
class AngleTableType {
 public:
  double operator()(int gx, int gy) const { return cells_[gx + 255][gy + 255]; }
  void Fill();
  bool Filled() const { return filled_; }

 private:
  double cells_[511][511] = {};
  bool filled_ = false;
};

extern AngleTableType AngleTable;

inline void FillAngleTable() { AngleTable.Fill(); }
