// Painting 1 (effect 4) through its full-size chain on a 12-megapixel
// photograph at the default parameters: the edge strokes, the engine's
// underpainting and 26 walking passes of 12 million steps each.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "effects/painting/painting.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"

namespace {

void BM_Painting(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.currentEffect = 4;
  ctx.LoadSliders(EffectByNumber(4).Defaults.data());
  ctx.source = LargePhoto("coffee.png", state.range(0) / 10.0);
  for (auto _ : state) RunFullSizeEffect(ctx, 4);
  state.SetItemsProcessed(state.iterations() * ctx.source.Width() * ctx.source.Height());
}
// Tenths of a megapixel.
BENCHMARK(BM_Painting)->Arg(120)->Arg(10)->Unit(benchmark::kSecond)->Iterations(1);

// The walking stage alone at the default colour blending: the cost of a
// step, for comparing forms of it.
void BM_PaintingWalk(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.currentEffect = 4;
  ctx.LoadSliders(EffectByNumber(4).Defaults.data());
  ctx.sliders[2] = state.range(1);
  const TBitmap photo = LargePhoto("coffee.png", state.range(0) / 100.0);
  TBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    painting1::Walk(ctx, work);
  }
  state.SetItemsProcessed(state.iterations() * (state.range(1) + 1) * photo.Width() * photo.Height());
}
// Hundredths of a megapixel, and the passes less one: 12 megapixels, one
// that fits the processor's last cache, and a picture whose pixels stay in
// its first caches; then the previews' three windows (200, 400 and 800
// pixels square) at the default strength.
BENCHMARK(BM_PaintingWalk)
    ->Args({1200, 1})
    ->Args({100, 1})
    ->Args({1, 99})
    ->Args({4, 25})
    ->Args({16, 25})
    ->Args({64, 25})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
