// Histogram equalisation on a 12-megapixel photograph (the automatic
// contrast command, pencil sketch 5), tabled per value against the plain
// per-pixel scaling in extended precision.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "imaging/histogram.h"
#include "tests/imaging/reference/histogram_reference.h"

static const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

static void BM_EqualizeHistogram(benchmark::State& state) {
  TBitmap bmp;
  for (auto _ : state) {
    state.PauseTiming();
    bmp.Assign(Photo());
    state.ResumeTiming();
    EqualizeHistogram(bmp, 0.2f);
  }
}
BENCHMARK(BM_EqualizeHistogram)->Unit(benchmark::kMillisecond);

static void BM_EqualizeHistogramPlain(benchmark::State& state) {
  TBitmap bmp;
  for (auto _ : state) {
    state.PauseTiming();
    bmp.Assign(Photo());
    state.ResumeTiming();
    ReferenceEqualizeHistogram(bmp, 0.2f);
  }
}
BENCHMARK(BM_EqualizeHistogramPlain)->Unit(benchmark::kMillisecond);
