// Painting 7 (effect 15) and the oil pastel sketch (effect 16) through
// their full-size chains on a 12-megapixel photograph at the default
// parameters, and their tip stamping against the plain form (the tip's
// source cut and scaled at every change, every trial painted into a patch
// and summed over the tip's whole square) on smaller pictures.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "effects/registry.h"
#include "effects/painting/pencil_strokes.h"
#include "effects/painting/random_strokes.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "imaging/parallel.h"
#include "platform/core/random.h"
#include "tests/effects/reference/tip_stamping_reference.h"

namespace {

void LoadDefaults(BasicRenderContext& ctx, int effect) {
  ctx.currentEffect = effect;
  ctx.sliderMax[2] = 100;
  ctx.LoadSliders(EffectByNumber(effect).Defaults.data());
}

// range(0): the effect; range(1): the custom brush (effect 15).
void BM_StrokeEffect12MP(benchmark::State& state) {
  BasicRenderContext ctx;
  const int effect = static_cast<int>(state.range(0));
  LoadDefaults(ctx, effect);
  ctx.useCustomBrush = state.range(1) != 0;
  ctx.source = LargePhoto();
  for (auto _ : state) {
    state.PauseTiming();
    ctx.result = ctx.source;
    state.ResumeTiming();
    RunFullSizeEffect(ctx, effect);
  }
  state.SetItemsProcessed(state.iterations() * ctx.source.Width() * ctx.source.Height());
}
BENCHMARK(BM_StrokeEffect12MP)->Args({15, 0})->Args({15, 1})->Args({16, 0})->Unit(benchmark::kSecond)->Iterations(1);

// The stamping alone at the defaults of effect range(0), on a photograph
// of range(1) tenths of a megapixel whose contrast the renderer has raised.
template <bool Plain>
void BM_TipStamping(benchmark::State& state) {
  BasicRenderContext ctx;
  const int effect = static_cast<int>(state.range(0));
  LoadDefaults(ctx, effect);
  TBitmap src = LargePhoto("coffee.png", state.range(1) / 10.0);
  EnhanceLocalContrast(ctx, src, 10);
  const int* p = EffectByNumber(effect).Defaults.data();
  const StampingRules rules = effect == 15
                                  ? random_strokes::Rules(ctx, src.Width(), src.Height(), p[0], p[1], p[2], p[4], true)
                                  : pencil_strokes::Rules(ctx, src.Width(), src.Height());
  TBitmap dst;
  for (auto _ : state) {
    state.PauseTiming();
    dst = TBitmap(src.Width(), src.Height());
    dst.Fill(effect == 15 ? 0xFBFFFF : 0xF0FFFF);
    RandSeed = 1969;
    state.ResumeTiming();
    if (Plain)
      plain::RunTipStamping(ctx, src, dst, rules);
    else
      RunTipStamping(ctx, src, dst, rules);
  }
  state.SetItemsProcessed(state.iterations() * src.Width() * src.Height());
}
// The last levels, from start size range(1) on, over a 12-megapixel canvas
// that a whole run of effect range(0) has painted, as the small tips find
// it; range(2) threads (0 for all); range(3) 1 to judge trials ahead even
// on one thread, which shows the work that judging ahead costs.
void BM_TipStampingLastLevels(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  BasicRenderContext ctx;
  LoadDefaults(ctx, effect);
  static TBitmap src;
  static TBitmap painted[2];
  if (src.Empty()) {
    src = LargePhoto();
    EnhanceLocalContrast(ctx, src, 10);
  }
  const int* p = EffectByNumber(effect).Defaults.data();
  StampingRules rules = effect == 15
                            ? random_strokes::Rules(ctx, src.Width(), src.Height(), p[0], p[1], p[2], p[4], false)
                            : pencil_strokes::Rules(ctx, src.Width(), src.Height());
  TBitmap& canvas = painted[effect == 15 ? 0 : 1];
  if (canvas.Empty()) {
    canvas = TBitmap(src.Width(), src.Height());
    canvas.Fill(effect == 15 ? 0xFBFFFF : 0xF0FFFF);
    RandSeed = 1969;
    RunTipStamping(ctx, src, canvas, rules);
  }
  rules.StartSize = static_cast<int>(state.range(1));
  SetWorkerThreads(static_cast<int>(state.range(2)));
  tip_stamping::UseJudgeAhead(state.range(3) ? tip_stamping::JudgeAhead::Always : tip_stamping::JudgeAhead::BySize);
  TBitmap dst;
  for (auto _ : state) {
    state.PauseTiming();
    dst = canvas;
    RandSeed = 1969;
    state.ResumeTiming();
    RunTipStamping(ctx, src, dst, rules);
  }
  SetWorkerThreads(0);
  tip_stamping::UseJudgeAhead(tip_stamping::JudgeAhead::BySize);
}
BENCHMARK(BM_TipStampingLastLevels)
    ->ArgsProduct({{15, 16}, {45}, {0, 1}, {0}})
    ->Args({15, 45, 1, 1})
    ->Args({16, 45, 1, 1})
    ->ArgNames({"effect", "size", "threads", "ahead"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

BENCHMARK_TEMPLATE(BM_TipStamping, false)->Args({15, 10})->Args({16, 10})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_TipStamping, true)->Args({15, 10})->Args({16, 10})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
