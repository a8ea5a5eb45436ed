/*
 * Computes the shared edge-angle table under a once-flag, so threads arriving during the first
 * fill wait until it is complete.
 */
#include "imaging/angle_table.h"

#include <cmath>
#include <mutex>

AngleTableType AngleTable;

void AngleTableType::Fill() {
  for (int i = -255; i <= 255; ++i)
    for (int j = -255; j <= 255; ++j)
      cells_[i + 255][j + 255] =
          i == 0 ? 3.14159 : static_cast<double>(std::atan(static_cast<long double>(j) / i) + 1.5707L);
}

void FillAngleTable() {
  static std::once_flag filled;
  std::call_once(filled, [] { AngleTable.Fill(); });
}
