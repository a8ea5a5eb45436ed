// Paintings 5 and 6 (effects 8 and 9, the region growing on the watercolour
// and the impasto paper) through their full-size chains on a 12-megapixel
// photograph, default parameters; and the renderer against its plain form
// (the rings read pixel by pixel, the whole square measured and whitened)
// on a photograph of range(0) tenths of a megapixel, range(1) 0 the coffee
// cup, 1 the deep field.
#include <benchmark/benchmark.h>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"
#include "effects/registry.h"
#include "effects/painting/region_growing.h"
#include "imaging/basic_context.h"
#include "platform/core/random.h"
#include "tests/effects/reference/region_growing_reference.h"

namespace {

void BM_Painting5_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 8, LargePhoto()); }
void BM_Painting6_12MP(benchmark::State& state) { BenchFullSizeEffect(state, 9, LargePhoto()); }
BENCHMARK(BM_Painting5_12MP)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Painting6_12MP)->Unit(benchmark::kSecond)->Iterations(1);

template <bool Plain>
void BM_RegionGrowingRenderer(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.currentEffect = 8;
  ctx.LoadSliders(EffectByNumber(8).Defaults.data());
  ctx.busy = true;
  const TBitmap src = LargePhoto(state.range(1) ? "hubble_deep_field.jpg" : "coffee.png", state.range(0) / 10.0);
  for (auto _ : state) {
    TBitmap dst;
    RandSeed = 0;
    ctx.busy = true;
    if (Plain)
      plain::RenderRegionGrowing(ctx, src, dst, "Watercolor");
    else
      RenderRegionGrowing(ctx, src, dst, "Watercolor");
  }
  state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}
BENCHMARK_TEMPLATE(BM_RegionGrowingRenderer, false)
    ->ArgsProduct({{20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_TEMPLATE(BM_RegionGrowingRenderer, true)
    ->ArgsProduct({{20}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
