/*
 * Checks the gradient directions: once FillAngleTable has run, AngleTable(gx, gy) is atan(gy / gx)
 * + 1.5707, or 3.14159 where gx is 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "imaging/angle_table.h"

TEST(AngleTable, DirectionsByGradient) {
  FillAngleTable();
  const struct {
    int gx, gy;
    double want;
  } cases[] = {
      {0, 0, 3.14159},
      {0, 255, 3.14159},
      {0, -17, 3.14159},
      {1, 0, 1.5707},
      {-5, 0, 1.5707},
      {10, 10, std::atan(1.0) + 1.5707},
      {-10, 10, 1.5707 - std::atan(1.0)},
      {255, -255, 1.5707 - std::atan(1.0)},
      {3, 255, std::atan(85.0) + 1.5707},
  };
  // The tolerance is tight enough to tell the short constant 1.5707 from a true half pi.
  for (const auto& c : cases) EXPECT_NEAR(AngleTable(c.gx, c.gy), c.want, 1e-12) << c.gx << "," << c.gy;
}
