// Every effect's live preview chain, as the panel runs it (panel visible,
// Busy only for the effects whose preview sets it): the 200-pixel window at
// 100 % from a sample photograph, and the 400-pixel window at 50 % and the
// 800-pixel one at 25 % from the photograph enlarged. Time is wall time, as
// the user waits for it; CPU is the whole process's, workers included.
#include <benchmark/benchmark.h>

#include <cctype>
#include <string>

#include "bench/support/bench_photos.h"
#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/angle_table.h"
#include "imaging/basic_context.h"
#include "imaging/local_contrast.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"

namespace {

TBitmap CentreWindow(const TBitmap& picture, int side) {
  TBitmap window(side, side);
  const int x0 = (picture.Width() - side) / 2, y0 = (picture.Height() - side) / 2;
  for (int y = 0; y < side; ++y) {
    const uint8_t* from = picture.ScanLine(y0 + y) + 3 * x0;
    std::copy(from, from + 3 * side, window.ScanLine(y));
  }
  return window;
}

const TBitmap& Window(int side) {
  static const TBitmap small = CentreWindow(LoadPicture(std::string(AM_TESTDATA_DIR) + "/photos/coffee.png"), 200);
  if (side == 200) return small;
  static const TBitmap enlarged = LargePhoto("coffee.png", 1.0);
  static const TBitmap half = CentreWindow(enlarged, 400);
  static const TBitmap quarter = CentreWindow(enlarged, 800);
  return side == 400 ? half : quarter;
}

// The panel's state before a preview of `effect`.
void SetUp(BasicRenderContext& ctx, const EffectDescriptor& e, const TBitmap& window) {
  ChooseEffect(ctx, e);
  ctx.panelVisible = true;
  ctx.busy = e.PreviewExtras.SetsBusy;
  ctx.stopRequested = false;
  ctx.source = window;
  ctx.result = window;
  ctx.SetAverageColour(116, 149, 69);
  ComputeAverageColour(ctx, ctx.source);
}

void RunChain(BasicRenderContext& ctx, const EffectDescriptor& e, const TBitmap& window) {
  TBitmap crop(window);
  TBitmap preview(crop.Width(), crop.Height());
  if (e.PreviewExtras.StartsFromResult) preview.Assign(window);
  RandSeed = 0;
  e.Preview(ctx, crop, preview);
  benchmark::DoNotOptimize(preview.Bits());
}

void BM_Preview(benchmark::State& state, int effect) {
  const int side = static_cast<int>(state.range(0));
  const EffectDescriptor& e = EffectByNumber(effect);
  static const bool angles = (FillAngleTable(), true);
  benchmark::DoNotOptimize(angles);
  const TBitmap& window = Window(side);
  // One context for all runs, as the program keeps its pictures loaded: the
  // first run, untimed, loads the built-in pictures the effect uses.
  BasicRenderContext ctx;
  SetUp(ctx, e, window);
  RunChain(ctx, e, window);
  for (auto _ : state) {
    state.PauseTiming();
    SetUp(ctx, e, window);
    state.ResumeTiming();
    RunChain(ctx, e, window);
  }
}

const int kRegistered = [] {
  for (int effect = 0; effect < EffectCount(); ++effect) {
    // "BM_Preview/22_Emergence/200": the number and the list text, spaces and
    // signs as underscores.
    std::string text = EffectByNumber(effect).ListText;
    for (char& c : text)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const std::string name = "BM_Preview/" + std::to_string(effect) + "_" + text;
    benchmark::RegisterBenchmark(name.c_str(), BM_Preview, effect)
        ->Arg(200)
        ->Arg(400)
        ->Arg(800)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
