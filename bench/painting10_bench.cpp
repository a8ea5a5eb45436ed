// Painting 10 (effect 28) through its full-size chain on a 12-megapixel
// photograph, default parameters; and the renderer against its plain form
// (every stamp's whole window, a square root and the stroke colour pixel by
// pixel) on a photograph of range(0) tenths of a megapixel, range(1) 0 the
// coffee cup, 1 the deep field.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"
#include "effects/registry.h"
#include "effects/painting/painting10.h"
#include "imaging/basic_context.h"
#include "tests/effects/reference/painting10_reference.h"

namespace {

void BM_Painting10_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 28, LargePhoto()); }
BENCHMARK(BM_Painting10_12MP)->Unit(benchmark::kSecond)->Iterations(1);

template <bool Plain>
void BM_Painting10Renderer(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.currentEffect = 28;
  ctx.LoadSliders(EffectByNumber(28).Defaults.data());
  const TBitmap photo = LargePhoto(state.range(1) ? "hubble_deep_field.jpg" : "coffee.png", state.range(0) / 10.0);
  const int* p = EffectByNumber(28).Defaults.data();
  for (auto _ : state) {
    TBitmap src = photo, dst;
    if (Plain)
      plain::RenderPainting10(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
    else
      RenderPainting10(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
  }
  state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
}
BENCHMARK_TEMPLATE(BM_Painting10Renderer, false)
    ->ArgsProduct({{10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Painting10Renderer, true)
    ->ArgsProduct({{10}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
