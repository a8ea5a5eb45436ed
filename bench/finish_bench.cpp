// The finishing pass, the vintage photo and the merge on a 12-megapixel
// photograph.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "effects/painting/alpha_blend.h"
#include "imaging/basic_context.h"
#include "imaging/finish.h"
#include "effects/painting/sepia.h"

namespace {

// Times whole-picture rendering steps on one photograph, built on the first call here and then
// shared by reference. Each benchmark sets up its own context before its loop, so no option or
// slider carries over from another. The loops render from the shared photograph or from a copy of
// it, and Report then turns the iteration count into a pixel rate.
const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

void Report(benchmark::State& state) {
  // The 64-bit iteration count comes first, so the whole product is 64-bit: 1000 runs of 12
  // million pixels make 12 billion, too many for an int.
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
}

void BM_FinishSoftenAndTexture12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.softenEdges = true;
  ctx.paperTexture = true;
  ctx.textureStrengthIndex = 1;
  SelectPaperTexture(ctx.Artworks(), 2);
  TBitmap out;
  for (auto _ : state) ApplyFinishOptions(ctx, Photo(), out);
  Report(state);
}

void BM_FinishTextureOnly12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.paperTexture = true;
  ctx.textureStrengthIndex = 2;
  TBitmap out;
  for (auto _ : state) ApplyFinishOptions(ctx, Photo(), out);
  Report(state);
}

// Full-size run (vignette on) at the effect's default sliders, then at the
// most blur (26 softening passes).
void BM_Sepia12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  // Only the second slider varies; it takes 0, 127 and 255 from the Arg calls at the end.
  const int sliders[5] = {255, static_cast<int>(state.range(0)), 50, 220, 140};
  for (int i = 0; i < 5; ++i) ctx.sliders[i] = sliders[i];
  TBitmap out;
  for (auto _ : state) {
    state.PauseTiming();
    // Each run gets a fresh copy, made with the clock stopped, so nothing done to work reaches the
    // next run.
    TBitmap work(Photo());
    state.ResumeTiming();
    RenderSepia(ctx, work, out);
  }
  Report(state);
}

void BM_AlphaBlend12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  ctx.sliders[0] = 127;
  ctx.sliders[1] = 100;
  ctx.sliders[2] = 50;
  TBitmap dst(Photo());
  for (auto _ : state) RenderAlphaBlend(ctx, Photo(), dst);
  Report(state);
}

}  // namespace

BENCHMARK(BM_FinishSoftenAndTexture12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinishTextureOnly12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sepia12MP)->Arg(0)->Arg(127)->Arg(255)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlend12MP)->Unit(benchmark::kMillisecond);
