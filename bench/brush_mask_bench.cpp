// The manual brush on a 12-megapixel result: one stamp of a 200-pixel tip
// (what each move of the pointer costs), and the stroke's end around the
// rendering: the box scan, the blend of a 300 x 300 region and the reset.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "imaging/brush_mask.h"
#include "platform/graphics/canvas.h"

namespace {

const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

TBitmap Tip(int side) {
  TBitmap tip(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int dx = 2 * x - side, dy = 2 * y - side;
      tip.ScanLine(y)[3 * x + 2] = dx * dx + dy * dy < side * side ? 0 : 255;
    }
  return tip;
}

void BM_StampTip200On12MP(benchmark::State& state) {
  TBitmap result = Photo();
  BrushMask mask(result.Width(), result.Height());
  const TBitmap tip = Tip(200);
  const int x = result.Width() / 2, y = result.Height() / 2;
  for (auto _ : state) {
    TBitmap patch = CopyRegion(result, Bounds(x, y, 200, 200));
    StampBrushMask(patch, tip, mask, x, y, 100);
    result.Canvas().Draw(x, y, patch);
  }
}
BENCHMARK(BM_StampTip200On12MP)->Unit(benchmark::kMicrosecond);

void BM_StrokeEndAround300Region12MP(benchmark::State& state) {
  TBitmap result = Photo();
  const TBitmap rendered = CopyRegion(Photo(), Bounds(1000, 1000, 300, 300));
  BrushMask mask(result.Width(), result.Height());
  const TBitmap tip = Tip(200);
  for (auto _ : state) {
    TBitmap patch(200, 200);
    StampBrushMask(patch, tip, mask, 1050, 1050, 100);
    const std::optional<TRect> box = StrokeBounds(mask);
    TBitmap old = CopyRegion(result, *box);
    BlendThroughMask(old, rendered, mask, box->Left, box->Top);
    result.Canvas().Draw(box->Left, box->Top, old);
    mask.Reset();
  }
}
BENCHMARK(BM_StrokeEndAround300Region12MP)->Unit(benchmark::kMillisecond);

}  // namespace
