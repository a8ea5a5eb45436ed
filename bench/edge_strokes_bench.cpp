// The edge-stroke layer on a 12-megapixel photograph, with the values two
// of the paintings pass (threshold 4, tone 180, length 20).
#include <benchmark/benchmark.h>

#include "bench/support/bench_run.h"
#include "effects/painting/edge_strokes.h"
#include "imaging/basic_context.h"

static void BM_EdgeStrokes12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  TBitmap dst;
  for (auto _ : state) {
    DrawEdgeStrokes(ctx, BenchPhoto(), dst, 4, 180, 20);
    benchmark::DoNotOptimize(dst.Bits());
  }
  CountPixels(state);
}
BENCHMARK(BM_EdgeStrokes12MP)->Unit(benchmark::kSecond)->Iterations(1);
