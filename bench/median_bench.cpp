// The median filters over a 12-megapixel photograph: sliding histograms
// beside the plain forms that count or sort each window afresh.
#include <benchmark/benchmark.h>

#include "bench/support/bench_run.h"
#include "imaging/basic_context.h"
#include "imaging/median.h"
#include "tests/imaging/reference/plain_forms.h"

namespace {

// Times two median filters, each beside its plain form, on the shared photograph with the window
// size taken from range(0). The histogram pair writes into a bitmap sized once before the loop,
// while the sorted pair returns its result, so making that result is part of the time. CountPixels
// runs after each loop.
void BM_MedianFilterHistogram(benchmark::State& state) {
  BasicRenderContext ctx;
  TBitmap dst(BenchPhoto().Width(), BenchPhoto().Height());
  for (auto _ : state) MedianFilterHistogram(ctx, BenchPhoto(), dst, static_cast<int>(state.range(0)), 1, 1);
  CountPixels(state);
}
void BM_MedianFilterHistogramPlain(benchmark::State& state) {
  TBitmap dst(BenchPhoto().Width(), BenchPhoto().Height());
  for (auto _ : state) plain::MedianFilterHistogram(BenchPhoto(), dst, static_cast<int>(state.range(0)));
  CountPixels(state);
}
void BM_MedianFilterSorted(benchmark::State& state) {
  BasicRenderContext ctx;
  // DoNotOptimize uses the returned value, so the compiler cannot treat the result as unused and
  // drop work.
  for (auto _ : state)
    benchmark::DoNotOptimize(MedianFilterSorted(ctx, BenchPhoto(), static_cast<int>(state.range(0))));
  CountPixels(state);
}
void BM_MedianFilterSortedPlain(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(plain::MedianFilterSorted(BenchPhoto(), static_cast<int>(state.range(0))));
  CountPixels(state);
}

}  // namespace

BENCHMARK(BM_MedianFilterHistogram)->Arg(3)->Arg(5)->Arg(11)->Unit(benchmark::kMillisecond);
// The plain forms stop at size 5 and run once; the largest sizes, 11 here and 7 for the sorted
// filter, are timed only for the faster forms.
BENCHMARK(BM_MedianFilterHistogramPlain)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianFilterSorted)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianFilterSortedPlain)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
