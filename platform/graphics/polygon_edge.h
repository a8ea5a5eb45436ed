#pragma once
// A polygon's side as the canvas's even-odd fill walks it, for the fill
// itself and for code that must cover the same pixels.
#include <cstdint>

// A non-horizontal edge, top end first. On row y it crosses the pixel-centre
// line y + 0.5; the first pixel at or right of the crossing is
// xa + ceil(((2 (y - ya) + 1) dx - dy) / 2 dy), stepped exactly from row to row.
struct PolygonEdge {
  int64_t xa, ya, yb, dx, dy;
  int64_t x, rem, qStep, rStep, den;  // x = ceil(num / den), rem = x den - num

  void Start(int64_t y) {
    using i128 = __int128;
    den = 2 * dy;
    const i128 num = static_cast<i128>(2 * (y - ya) + 1) * dx - dy;
    i128 q = num / den;
    if (q * den < num) ++q;  // ceil
    x = xa + static_cast<int64_t>(q);
    rem = static_cast<int64_t>(q * den - num);
    const int64_t step = 2 * dx;
    qStep = step / den;
    if (qStep * den > step) --qStep;  // floor
    rStep = step - qStep * den;
  }
  void Next() {
    x += qStep;
    rem -= rStep;
    if (rem < 0) {
      rem += den;
      ++x;
    }
  }
};
