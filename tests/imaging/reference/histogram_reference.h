#pragma once
// Histogram equalisation as written: every pixel scaled in extended
// precision from its channel's cumulative weight. The reference the tabled
// routine must match.
#include <cmath>

#include "imaging/histogram.h"
#include "platform/core/arith.h"

inline void ReferenceEqualizeHistogram(TBitmap& bmp, float exponent) {
  Histogram hist[3];  // red, green, blue
  ComputeHistograms(bmp, hist[0], hist[1], hist[2]);
  HistogramWeights cum[3];
  float total[3];
  for (int ch = 0; ch < 3; ++ch) {
    HistogramWeights w;
    total[ch] = 0;
    for (int v = 0; v < 256; ++v) {
      const float count = static_cast<float>(hist[ch][v]);
      w[v] = count == 0 ? 0.0f : static_cast<float>(powl(count, exponent));
      total[ch] = static_cast<float>(static_cast<long double>(total[ch]) + w[v]);
    }
    AccumulateHistogram(w, cum[ch]);
  }
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x, p += 3) {
      p[2] = static_cast<uint8_t>(Trunc(255.0L / total[0] * cum[0][p[2]]));
      p[1] = static_cast<uint8_t>(Trunc(255.0L / total[1] * cum[1][p[1]]));
      p[0] = static_cast<uint8_t>(Trunc(255.0L / total[2] * cum[2][p[0]]));
    }
  }
}
