// Neighbourhood and local-contrast filters over a 12-megapixel photograph;
// the 9 x 9 local means beside the plain forms that sum each window afresh.
#include <benchmark/benchmark.h>

#include "bench/support/bench_run.h"
#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "imaging/local_contrast.h"
#include "tests/imaging/reference/plain_forms.h"

namespace {

// Times the neighbourhood and contrast filters, each through RunOnCopy, which hands its lambda a
// bitmap to change. The context filters build their BasicRenderContext before the run and lend it
// by reference. The plain forms take no context, so they get the average colour as this array
// instead; it has to follow the context's starting colour, or a pair would no longer do the same
// work.
const int64_t kAverage[3] = {69, 149, 116};  // B, G, R as the context starts

void BM_EnhanceLocalContrast(benchmark::State& state) {
  BasicRenderContext ctx;
  // The strength, 30, is repeated in the plain benchmark below; change both together, or the two
  // times stop being comparable.
  RunOnCopy(state, [&](TBitmap& b) { EnhanceLocalContrast(ctx, b, 30); });
}
void BM_EnhanceLocalContrastPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::EnhanceLocalContrast(b, 30, kAverage); });
}
void BM_AdaptiveDetailFilter(benchmark::State& state) {
  BasicRenderContext ctx;
  RunOnCopy(state, [&](TBitmap& b) { AdaptiveDetailFilter(ctx, b, 50); });
}
void BM_AdaptiveDetailFilterPlain(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { plain::AdaptiveDetailFilter(b, 50, kAverage); });
}
void BM_BlockLocalContrast(benchmark::State& state) {
  BasicRenderContext ctx;
  RunOnCopy(state, [&](TBitmap& b) { BlockLocalContrast(ctx, b, 50); });
}
void BM_SoftenBitmap(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { SoftenBitmap(b); });
}
void BM_BoxBlur3x3(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { BoxBlur3x3(b); });
}
void BM_SharpenBitmap(benchmark::State& state) {
  RunOnCopy(state, [](TBitmap& b) { SharpenBitmap(b); });
}
void BM_SharpenAdaptive(benchmark::State& state) {
  // The same bitmap is passed for both picture arguments, so this times the filter working in
  // place.
  RunOnCopy(state, [](TBitmap& b) { SharpenAdaptive(b, b, 20); });
}

}  // namespace

BENCHMARK(BM_EnhanceLocalContrast)->Unit(benchmark::kMillisecond);
// Iterations(1) fixes the count, so the library does not repeat the slow plain form to fill its
// minimum time.
BENCHMARK(BM_EnhanceLocalContrastPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AdaptiveDetailFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptiveDetailFilterPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BlockLocalContrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoftenBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpenBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharpenAdaptive)->Unit(benchmark::kMillisecond);
