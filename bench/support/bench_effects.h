#pragma once
// One full-size run of an effect, as render-effect makes it, for timing.
#include <benchmark/benchmark.h>

#include "platform/graphics/bitmap.h"

// Runs `effect` at its default parameters on `photo` through the full-size
// chain once per iteration; the picture is set up outside the timing.
void BenchFullSizeEffect(benchmark::State& state, int effect, const TBitmap& photo);
