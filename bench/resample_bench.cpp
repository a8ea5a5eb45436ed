// The general resize on a 12-megapixel photograph (the resize command and
// the full-screen view), against its plain per-pixel form, and the
// preview's lighter scaling.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "imaging/resample.h"
#include "tests/imaging/reference/resample_reference.h"

static TBitmap& Photo() {
  static TBitmap photo = LargePhoto();
  return photo;
}

static void BM_ResampleBilinear16Half(benchmark::State& state) {
  TBitmap dst(Photo().Width() / 2, Photo().Height() / 2);
  for (auto _ : state) ResampleBilinear16(Photo(), dst);
}
BENCHMARK(BM_ResampleBilinear16Half)->Unit(benchmark::kMillisecond);

static void BM_ResampleBilinear16HalfPlain(benchmark::State& state) {
  TBitmap dst(Photo().Width() / 2, Photo().Height() / 2);
  for (auto _ : state) ReferenceResampleBilinear16(Photo(), dst);
}
BENCHMARK(BM_ResampleBilinear16HalfPlain)->Unit(benchmark::kMillisecond);

// Up to 12 megapixels from a quarter of the size.
static void BM_ResampleBilinear16Up(benchmark::State& state) {
  TBitmap src(Photo().Width() / 2, Photo().Height() / 2);
  ResampleBilinear16(Photo(), src);
  TBitmap dst(Photo().Width(), Photo().Height());
  for (auto _ : state) ResampleBilinear16(src, dst);
}
BENCHMARK(BM_ResampleBilinear16Up)->Unit(benchmark::kMillisecond);

static void BM_ResampleBilinear16UpPlain(benchmark::State& state) {
  TBitmap src(Photo().Width() / 2, Photo().Height() / 2);
  ResampleBilinear16(Photo(), src);
  TBitmap dst(Photo().Width(), Photo().Height());
  for (auto _ : state) ReferenceResampleBilinear16(src, dst);
}
BENCHMARK(BM_ResampleBilinear16UpPlain)->Unit(benchmark::kMillisecond);

static void BM_ResampleBilinear15Half(benchmark::State& state) {
  TBitmap dst(Photo().Width() / 2, Photo().Height() / 2);
  for (auto _ : state) ResampleBilinear15(Photo(), dst);
}
BENCHMARK(BM_ResampleBilinear15Half)->Unit(benchmark::kMillisecond);

// Brush tips: the stamping paintings scale small tips thousands of times a
// run, so the set-up of each call counts.
static void ResampleTip(benchmark::State& state, int from, int to) {
  TBitmap tip(from, from);
  ResampleBilinear16(Photo(), tip);
  TBitmap dst(to, to);
  for (auto _ : state) ResampleBilinear16(tip, dst);
}
static void BM_ResampleBilinear16TipDown(benchmark::State& state) { ResampleTip(state, 64, 26); }
BENCHMARK(BM_ResampleBilinear16TipDown)->Unit(benchmark::kMicrosecond);
static void BM_ResampleBilinear16TipUp(benchmark::State& state) { ResampleTip(state, 32, 50); }
BENCHMARK(BM_ResampleBilinear16TipUp)->Unit(benchmark::kMicrosecond);

// Half the width but two rows: mostly the call's set-up of its column
// tables, which runs before the threads start.
static void BM_ResampleBilinear16HalfSetUp(benchmark::State& state) {
  TBitmap dst(Photo().Width() / 2, 2);
  for (auto _ : state) ResampleBilinear16(Photo(), dst);
}
BENCHMARK(BM_ResampleBilinear16HalfSetUp)->Unit(benchmark::kMicrosecond);
