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
void BM_PaintingWalkOn(benchmark::State& state, const char* name) {
  BasicRenderContext ctx;
  ctx.currentEffect = 4;
  ctx.LoadSliders(EffectByNumber(4).Defaults.data());
  ctx.sliders[2] = state.range(1);
  const TBitmap photo = LargePhoto(name, state.range(0) / 100.0);
  TBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work = photo;
    state.ResumeTiming();
    painting1::Walk(ctx, work);
  }
  state.SetItemsProcessed(state.iterations() * (state.range(1) + 1) * photo.Width() * photo.Height());
}
void BM_PaintingWalk(benchmark::State& state) { BM_PaintingWalkOn(state, "coffee.png"); }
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

// At 12 megapixels the walk waits mostly for memory, and how long depends
// on the photograph: enlarged, the coffee ends about half its strokes after
// one step and the camera nearly three in five, each a jump to a new place
// whose memory is asked for ahead, where nine in ten of the deep field's
// strokes take all eleven steps. Asking ahead for one kind of stroke's
// places can make one photograph faster and another slower, so forms of the
// requests are compared on all three.
BENCHMARK_CAPTURE(BM_PaintingWalkOn, camera, "camera.png")
    ->Args({1200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK_CAPTURE(BM_PaintingWalkOn, deep_field, "hubble_deep_field.jpg")
    ->Args({1200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);
// The camera 4096 pixels square (16.8 megapixels): its rows in the walk's
// layout would be exactly 16 KiB apart, a whole number of 4 KiB.
BENCHMARK_CAPTURE(BM_PaintingWalkOn, camera_4096_wide, "camera.png")
    ->Args({1678, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace
