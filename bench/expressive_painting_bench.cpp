// Painting 8 (effect 20) through its full-size chain on a 12-megapixel
// photograph at the default parameters, and its brush-stamp engine against
// the plain form (every footprint visited whole, blocks scanned afresh) on
// smaller pictures, where the plain form still ends in reasonable time.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "effects/registry.h"
#include "effects/painting/brush_strokes.h"
#include "imaging/basic_context.h"
#include "tests/effects/reference/brush_strokes_reference.h"

namespace {

void LoadDefaults(BasicRenderContext& ctx, int effect) {
  ctx.currentEffect = effect;
  ctx.LoadSliders(EffectByNumber(effect).Defaults.data());
}

void BM_ExpressivePainting12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  LoadDefaults(ctx, 20);
  ctx.useCustomBrush = state.range(0) != 0;
  ctx.source = LargePhoto();
  for (auto _ : state) RunFullSizeEffect(ctx, 20);
  state.SetItemsProcessed(state.iterations() * ctx.source.Width() * ctx.source.Height());
}
BENCHMARK(BM_ExpressivePainting12MP)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

// The first layer's engine call at the defaults (size 27 made 28, count
// 199, range 104) on a photograph of range(0) tenths of a megapixel.
template <bool Plain>
void BM_BrushEngine(benchmark::State& state) {
  BasicRenderContext ctx;
  LoadDefaults(ctx, 20);
  const TBitmap src = LargePhoto("coffee.png", state.range(0) / 10.0);
  TBitmap dst;
  for (auto _ : state) {
    state.PauseTiming();
    dst = src;
    state.ResumeTiming();
    if (Plain)
      plain::PaintBrushStrokes(ctx, src, dst, 27, 199, 104, 1);
    else
      PaintBrushStrokes(ctx, src, dst, 27, 199, 104, 1);
  }
  state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}
BENCHMARK_TEMPLATE(BM_BrushEngine, false)->Arg(10)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_BrushEngine, true)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
