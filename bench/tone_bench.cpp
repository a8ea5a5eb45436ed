// Tone operations over a 12-megapixel photograph, each fast form beside the
// plain per-pixel form it must match.
#include <benchmark/benchmark.h>

#include "bench/support/bench_run.h"
#include "imaging/basic_context.h"
#include "imaging/tone.h"
#include "tests/imaging/reference/plain_forms.h"

namespace {

// Passing b twice makes the copy both source and destination; the plain form is called the same
// way, so the two times compare.
void BM_BoostSaturationAndLight(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { BoostSaturationAndLight(b, b); });
}
void BM_BoostSaturationAndLightPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::BoostSaturationAndLight(b, b); });
}
// The amount must stay equal to the plain form's below, or the pair would time different work.
void BM_ChangeBrightness(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { ChangeBrightness(b, 35); });
}
void BM_ChangeBrightnessPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::ChangeBrightness(b, 35); });
}
// The context is built once, before the timed loop, and captured by reference, so making it never
// counts; the plain form takes none.
void BM_ChangeSaturation(benchmark::State& state) {
  BasicRenderContext ctx;
  RunOnCopy(state, [&](TBitmap& b) { ChangeSaturation(ctx, b, 40); });
}
void BM_ChangeSaturationPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::ChangeSaturation(b, 40); });
}
// Both forms get 127 and 10; change them together.
void BM_ChangeContrastAround(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { ChangeContrastAround(b, 127, 10); });
}
void BM_ChangeContrastAroundPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::ChangeContrastAround(b, 127, 10); });
}
// This one has no plain partner here, so its time stands alone.
void BM_InvertBitmap(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { InvertBitmap(b); });
}

}  // namespace

// Google Benchmark runs these in registration order by default, which puts a fast form next to its
// plain one in the report. No iteration count is fixed, so the library chooses it.
BENCHMARK(BM_BoostSaturationAndLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostSaturationAndLightPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeBrightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeBrightnessPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeSaturation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeSaturationPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeContrastAround)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeContrastAroundPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvertBitmap)->Unit(benchmark::kMillisecond);
