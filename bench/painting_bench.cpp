// Painting 1 (effect 4) through its full-size chain on a 12-megapixel
// photograph at the default parameters: the edge strokes, the engine's
// underpainting and 26 walking passes of 12 million steps each.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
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

}  // namespace
