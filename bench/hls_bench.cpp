// The colour model over a whole 12-megapixel photograph: the hue and
// luminance effects run it per pixel.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "platform/graphics/hls.h"

static void BM_HLSRoundTrip12MP(benchmark::State& state) {
  TBitmap photo = LargePhoto();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (int y = 0; y < photo.Height(); ++y) {
      const uint8_t* p = photo.ScanLine(y);
      for (int x = 0; x < photo.Width(); ++x, p += 3) {
        int h, l, s;
        ColorRGBToHLS(RGB(p[2], p[1], p[0]), h, l, s);
        sum += ColorHLSToRGB(h, l, s);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * photo.Width() * photo.Height());
}
BENCHMARK(BM_HLSRoundTrip12MP)->Unit(benchmark::kMillisecond);
