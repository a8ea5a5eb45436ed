#pragma once
// Histogram equalisation with softened weights: each value's count is
// raised to a small exponent before accumulating, so frequent values get
// less room than in plain equalisation (exponent 1).
#include <array>
#include <cstdint>

#include "platform/graphics/bitmap.h"

using Histogram = std::array<int32_t, 256>;
// Weights and running sums, single precision as the tables were made.
using HistogramWeights = std::array<float, 256>;

// Clears the three histograms, makes `bmp` pf24bit and counts every pixel's
// red, green and blue value.
void ComputeHistograms(TBitmap& bmp, Histogram& histR, Histogram& histG, Histogram& histB);

// out[i] = out[i - 1] + in[i], each sum formed in extended precision and
// stored as a single.
void AccumulateHistogram(HistogramWeights in, HistogramWeights& out);

// Spreads each channel over 0..255 in place (pf24bit first). Callers use
// exponents of 0.2 to 0.23.
void EqualizeHistogram(TBitmap& bmp, float exponent);
