// The turns on a 12-megapixel photograph: pencil sketch 1 runs between the
// keep-size turns by 40 and -40 degrees, the halftone effect between two
// bounded turns, the rotate commands use the quarter turn. The plain forms
// work out every pixel in extended precision.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "imaging/basic_context.h"
#include "imaging/rotate.h"
#include "tests/imaging/reference/rotate_reference.h"

static TBitmap& Photo() {
  static TBitmap photo = LargePhoto();
  return photo;
}

static void BM_RotateBitmapKeepSize(benchmark::State& state) {
  BasicRenderContext ctx;
  TBitmap dst;
  for (auto _ : state) RotateBitmapKeepSize(ctx, Photo(), dst, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RotateBitmapKeepSize)->Arg(40)->Arg(-40)->Arg(90)->Arg(180)->Unit(benchmark::kMillisecond);

static void BM_RotateBitmapKeepSizePlain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceRotateKeepSize(Photo(), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RotateBitmapKeepSizePlain)->Arg(40)->Arg(-40)->Unit(benchmark::kMillisecond);

static void BM_RotateBitmapToBounds(benchmark::State& state) {
  BasicRenderContext ctx;
  TBitmap dst;
  for (auto _ : state) RotateBitmapToBounds(ctx, Photo(), dst, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RotateBitmapToBounds)->Arg(30)->Arg(-45)->Unit(benchmark::kMillisecond);

// Into a new picture each time, as the halftone effect turns.
static void BM_RotateBitmapToBoundsNew(benchmark::State& state) {
  BasicRenderContext ctx;
  for (auto _ : state) {
    TBitmap dst;
    RotateBitmapToBounds(ctx, Photo(), dst, static_cast<int>(state.range(0)));
  }
}
BENCHMARK(BM_RotateBitmapToBoundsNew)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RotateBitmapToBoundsPlain(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceRotateToBounds(Photo(), static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RotateBitmapToBoundsPlain)->Arg(30)->Unit(benchmark::kMillisecond);

static void BM_Rotate90InPlace(benchmark::State& state) {
  TBitmap bmp = Photo();
  for (auto _ : state) Rotate90InPlace(bmp, 90);
}
BENCHMARK(BM_Rotate90InPlace)->Unit(benchmark::kMillisecond);

static void BM_Rotate90Copy(benchmark::State& state) {
  TBitmap dst;
  for (auto _ : state) Rotate90Copy(1, Photo(), dst);
}
BENCHMARK(BM_Rotate90Copy)->Unit(benchmark::kMillisecond);
