#pragma once
// Running a picture routine on the 12-megapixel photograph.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"

// The photograph, made once per program.
inline const TBitmap& BenchPhoto() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

inline void CountPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * BenchPhoto().Width() * BenchPhoto().Height());
}

// Runs `op` on a fresh copy of the photograph each iteration, the copy untimed.
template <class Op>
void RunOnCopy(benchmark::State& state, Op op) {
  TBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work = BenchPhoto();
    state.ResumeTiming();
    op(work);
    benchmark::DoNotOptimize(work.Bits());
  }
  CountPixels(state);
}
