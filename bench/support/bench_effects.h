#pragma once
// One full-size run of an effect, as render-effect makes it, for timing.
#include <benchmark/benchmark.h>

#include "platform/graphics/bitmap.h"

// Runs `effect` at its default parameters on `photo` through the full-size
// chain once per iteration; the picture is set up outside the timing.
void BenchFullSizeEffect(benchmark::State& state, int effect, const TBitmap& photo);

// Registers `run` as a benchmark of whole full-size runs: one iteration, wall
// time and the process's processor time, in milliseconds.
inline benchmark::internal::Benchmark* RegisterFullSizeRun(const char* name, void (*run)(benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, run)->Iterations(1)->UseRealTime()->MeasureProcessCPUTime()->Unit(
      benchmark::kMillisecond);
}
