// Painting 9 (effect 27) through its full-size chain on a 12-megapixel
// photograph at the default parameters, and the renderer against its plain
// form (every blob's whole box relieved and blended, one draw a pixel) on
// smaller pictures, where the plain form's cost, growing with the square of
// the area, still ends in reasonable time.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"
#include "effects/registry.h"
#include "effects/painting/painting9.h"
#include "imaging/basic_context.h"
#include "tests/effects/reference/painting9_reference.h"

namespace {

void BM_Painting9_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 27, LargePhoto()); }
BENCHMARK(BM_Painting9_12MP)->Unit(benchmark::kSecond)->Iterations(1);

// Default parameters on a photograph of range(0) tenths of a megapixel:
// range(1) 0 the coffee cup, 1 the deep field, whose dark sky lets the
// rays run to the picture's edges.
template <bool Plain>
void BM_Painting9Renderer(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.currentEffect = 27;
  ctx.LoadSliders(EffectByNumber(27).Defaults.data());
  const TBitmap src = LargePhoto(state.range(1) ? "hubble_deep_field.jpg" : "coffee.png", state.range(0) / 10.0);
  TBitmap dst(src.Width(), src.Height());
  const int* p = EffectByNumber(27).Defaults.data();
  for (auto _ : state) {
    if (Plain)
      plain::RenderPainting9(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
    else
      RenderPainting9(ctx, src, dst, p[0], p[1], p[2], p[3], p[4]);
  }
  state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}
BENCHMARK_TEMPLATE(BM_Painting9Renderer, false)
    ->ArgsProduct({{5, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_Painting9Renderer, true)
    ->ArgsProduct({{5, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
