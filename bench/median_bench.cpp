// The median filters over a 12-megapixel photograph: sliding histograms
// beside the plain forms that count or sort each window afresh.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "imaging/basic_context.h"
#include "imaging/median.h"
#include "tests/imaging/reference/plain_forms.h"

namespace {

const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

void Items(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
}

void BM_MedianFilterHistogram(benchmark::State& state) {
  BasicRenderContext ctx;
  TBitmap dst(Photo().Width(), Photo().Height());
  for (auto _ : state) MedianFilterHistogram(ctx, Photo(), dst, static_cast<int>(state.range(0)), 1, 1);
  Items(state);
}
void BM_MedianFilterHistogramPlain(benchmark::State& state) {
  TBitmap dst(Photo().Width(), Photo().Height());
  for (auto _ : state) plain::MedianFilterHistogram(Photo(), dst, static_cast<int>(state.range(0)));
  Items(state);
}
void BM_MedianFilterSorted(benchmark::State& state) {
  BasicRenderContext ctx;
  for (auto _ : state) benchmark::DoNotOptimize(MedianFilterSorted(ctx, Photo(), static_cast<int>(state.range(0))));
  Items(state);
}
void BM_MedianFilterSortedPlain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plain::MedianFilterSorted(Photo(), static_cast<int>(state.range(0))));
  Items(state);
}

}  // namespace

BENCHMARK(BM_MedianFilterHistogram)->Arg(3)->Arg(5)->Arg(11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianFilterHistogramPlain)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MedianFilterSorted)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianFilterSortedPlain)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);
