// Each primitive beside its OpenCV counterpart on the same 12-megapixel
// photograph, in one process, at one thread (argument 1) and at every core
// (argument 0). OpenCV only serves as the yardstick here; the program never
// links it.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/support/bench_run.h"
#include "imaging/basic_context.h"
#include "imaging/filters.h"
#include "imaging/histogram.h"
#include "imaging/median.h"
#include "imaging/parallel.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "imaging/tone.h"

namespace {

// Times this program's filters and OpenCV's on the same shared photograph. Each benchmark calls
// Threads first, because the thread count is a process-wide setting that would otherwise carry
// over from the run before. The filters that work in place go through RunOnCopy; the others loop
// themselves and then call CountPixels. OpenCV reads the photograph through View, and Sizes
// registers the runs, with the thread count as range(0) and the size as range(1).
cv::Mat View(const TBitmap& b) {
  // The Mat is only a header over the bitmap's own memory: it copies and owns nothing, so the
  // bitmap must outlive it. The const_cast is there because the constructor wants a writable
  // pointer; pass the view only as an input, or the shared photograph changes for later
  // benchmarks. RowBytes gives the real distance between rows, padding included.
  return cv::Mat(b.Height(), b.Width(), CV_8UC3, const_cast<uint8_t*>(b.Bits()), b.RowBytes());
}

// The photograph is made before any timing starts.
const bool photoReady = !BenchPhoto().Empty();

// Both libraries at the benchmark's thread count.
void Threads(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SetWorkerThreads(n);
  // Zero means every core here, but OpenCV takes 0 as no threading at all; a negative number
  // restores its default count.
  cv::setNumThreads(n == 0 ? -1 : n);
}

void Ours_MedianSorted(benchmark::State& state) {
  Threads(state);
  BasicRenderContext ctx;
  for (auto _ : state)
    benchmark::DoNotOptimize(MedianFilterSorted(ctx, BenchPhoto(), static_cast<int>(state.range(1))));
  CountPixels(state);
}
void Ours_MedianHistogram(benchmark::State& state) {
  Threads(state);
  BasicRenderContext ctx;
  TBitmap dst(BenchPhoto().Width(), BenchPhoto().Height());
  for (auto _ : state) MedianFilterHistogram(ctx, BenchPhoto(), dst, static_cast<int>(state.range(1)), 1, 1);
  CountPixels(state);
}
void OpenCV_MedianBlur(benchmark::State& state) {
  Threads(state);
  cv::Mat out;
  // medianBlur accepts only odd sizes, so the 6 and 8 given to Ours_MedianHistogram have no
  // counterpart here. OpenCV allocates out on the first pass and reuses it while size and type
  // stay the same.
  for (auto _ : state) cv::medianBlur(View(BenchPhoto()), out, static_cast<int>(state.range(1)));
  CountPixels(state);
}

void Ours_HLSRoundTrip(benchmark::State& state) {
  Threads(state);
  TBitmap dst(BenchPhoto().Width(), BenchPhoto().Height());
  for (auto _ : state) BoostSaturationAndLight(BenchPhoto(), dst);
  CountPixels(state);
}
void OpenCV_HLSRoundTrip(benchmark::State& state) {
  Threads(state);
  cv::Mat hls, out;
  for (auto _ : state) {
    // The _FULL codes spread the hue over the whole byte instead of 0 to 179, so both conversions
    // must use them or the hues come back wrong.
    cv::cvtColor(View(BenchPhoto()), hls, cv::COLOR_BGR2HLS_FULL);
    cv::cvtColor(hls, out, cv::COLOR_HLS2BGR_FULL);
  }
  CountPixels(state);
}

// Scale in percent of the photograph's side.
void Ours_Resample(benchmark::State& state) {
  Threads(state);
  TBitmap src = BenchPhoto();
  const int pct = static_cast<int>(state.range(1));
  // Multiplying before dividing keeps the percentage in whole numbers: 4000 x 3000 at 25 gives
  // 1000 x 750. OpenCV_Resize computes its size the same way, so both fill equally large pictures.
  TBitmap dst(src.Width() * pct / 100, src.Height() * pct / 100);
  for (auto _ : state) ResampleBilinear16(src, dst);
  CountPixels(state);
}
void OpenCV_Resize(benchmark::State& state) {
  Threads(state);
  const int pct = static_cast<int>(state.range(1));
  cv::Mat out;
  const cv::Size size(BenchPhoto().Width() * pct / 100, BenchPhoto().Height() * pct / 100);
  // The two zeros are the scale factors, which OpenCV derives from size when it is given.
  for (auto _ : state) cv::resize(View(BenchPhoto()), out, size, 0, 0, cv::INTER_LINEAR);
  CountPixels(state);
}

void Ours_Rotate(benchmark::State& state) {
  Threads(state);
  BasicRenderContext ctx;
  TBitmap dst;
  for (auto _ : state) RotateBitmapToBounds(ctx, BenchPhoto(), dst, static_cast<int>(state.range(1)));
  CountPixels(state);
}
void OpenCV_Rotate(benchmark::State& state) {
  Threads(state);
  const double degrees = static_cast<double>(state.range(1));
  const cv::Point2f centre(BenchPhoto().Width() / 2.0f, BenchPhoto().Height() / 2.0f);
  // The box that holds the turned picture: 4000 x 3000 at 30 degrees needs about 4964 x 4598.
  const cv::Rect2f box =
      cv::RotatedRect(centre, cv::Size2f(BenchPhoto().Width(), BenchPhoto().Height()), degrees).boundingRect2f();
  // Positive angles turn counter-clockwise in getRotationMatrix2D but clockwise in RotatedRect,
  // hence the minus sign.
  cv::Mat m = cv::getRotationMatrix2D(centre, -degrees, 1.0);
  // Moves the picture's centre to the centre of the larger box, or the corners would be cut off.
  // In the 30 degree example the shift is about 482 across and 799 down.
  m.at<double>(0, 2) += box.width / 2.0 - centre.x;
  m.at<double>(1, 2) += box.height / 2.0 - centre.y;
  cv::Mat out;
  for (auto _ : state)
    cv::warpAffine(View(BenchPhoto()), out, m, box.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255));
  CountPixels(state);
}

void Ours_BoxBlur3x3(benchmark::State& state) {
  Threads(state);
  RunOnCopy(state, [](TBitmap& b) { BoxBlur3x3(b); });
}
void OpenCV_Blur3x3(benchmark::State& state) {
  Threads(state);
  cv::Mat out;
  for (auto _ : state) cv::blur(View(BenchPhoto()), out, cv::Size(3, 3));
  CountPixels(state);
}
void Ours_Soften(benchmark::State& state) {
  Threads(state);
  RunOnCopy(state, [](TBitmap& b) { SoftenBitmap(b); });
}
void Ours_Sharpen(benchmark::State& state) {
  Threads(state);
  RunOnCopy(state, [](TBitmap& b) { SharpenBitmap(b); });
}
void OpenCV_Filter3x3(benchmark::State& state) {
  Threads(state);
  const float k[9] = {-1 / 32.f, -1 / 32.f, -1 / 32.f, -1 / 32.f, 1.25f + 1 / 32.f,
                      -1 / 32.f, -1 / 32.f, -1 / 32.f, -1 / 32.f};
  // This Mat also only wraps k, so the array has to live as long as the kernel is used.
  const cv::Mat kernel(3, 3, CV_32F, const_cast<float*>(k));
  cv::Mat out;
  // A depth of -1 keeps the output at the source's 8 bits per channel.
  for (auto _ : state) cv::filter2D(View(BenchPhoto()), out, -1, kernel);
  CountPixels(state);
}
void Ours_Equalize(benchmark::State& state) {
  Threads(state);
  RunOnCopy(state, [](TBitmap& b) { EqualizeHistogram(b, 0.2f); });
}
void OpenCV_Equalize(benchmark::State& state) {
  Threads(state);
  std::vector<cv::Mat> planes;
  cv::Mat out;
  for (auto _ : state) {
    // equalizeHist takes only single-channel pictures, so the channels are split, equalised in
    // place and merged again, all inside the timed loop.
    cv::split(View(BenchPhoto()), planes);
    for (auto& p : planes) cv::equalizeHist(p, p);
    cv::merge(planes, out);
  }
  CountPixels(state);
}
void Ours_Brightness(benchmark::State& state) {
  Threads(state);
  RunOnCopy(state, [](TBitmap& b) { ChangeBrightness(b, 20); });
}
void OpenCV_Lut(benchmark::State& state) {
  Threads(state);
  cv::Mat table(1, 256, CV_8U), out;
  // Lifts each value by 20 percent of its distance to white: 0 becomes 51, 100 becomes 131 and 255
  // stays 255. No entry passes 255, so the cast cannot wrap. The single-channel table serves all
  // three channels.
  for (int i = 0; i < 256; ++i) table.at<uint8_t>(i) = static_cast<uint8_t>(i + (255 - i) * 20 / 100);
  for (auto _ : state) cv::LUT(View(BenchPhoto()), table, out);
  CountPixels(state);
}

void Sizes(benchmark::internal::Benchmark* b, std::initializer_list<int> args) {
  // One run for each pair: {3, 5} gives (1, 3), (1, 5), (0, 3) and (0, 5).
  for (int threads : {1, 0})
    for (int a : args) b->Args({threads, a});
  // Real time is needed because the main thread's CPU time would leave out work done on other
  // threads.
  b->Unit(benchmark::kMillisecond)->ArgNames({"threads", "size"})->UseRealTime();
}

}  // namespace

BENCHMARK(Ours_MedianSorted)->Apply([](auto* b) { Sizes(b, {3, 5}); });
BENCHMARK(Ours_MedianHistogram)->Apply([](auto* b) { Sizes(b, {3, 5, 6, 7, 8, 11}); });
BENCHMARK(OpenCV_MedianBlur)->Apply([](auto* b) { Sizes(b, {3, 5, 7, 11}); });
// This benchmark never reads its size; the lone 0 is there because an empty list would register no
// thread counts either.
BENCHMARK(Ours_HLSRoundTrip)->Apply([](auto* b) { Sizes(b, {0}); });
BENCHMARK(OpenCV_HLSRoundTrip)->Apply([](auto* b) { Sizes(b, {0}); });
BENCHMARK(Ours_Resample)->Apply([](auto* b) { Sizes(b, {25, 50, 80, 125}); });
BENCHMARK(OpenCV_Resize)->Apply([](auto* b) { Sizes(b, {25, 50, 80, 125}); });
BENCHMARK(Ours_Rotate)->Apply([](auto* b) { Sizes(b, {30, -45}); });
BENCHMARK(OpenCV_Rotate)->Apply([](auto* b) { Sizes(b, {30, -45}); });
BENCHMARK(Ours_BoxBlur3x3)->Apply([](auto* b) { Sizes(b, {3}); });
BENCHMARK(OpenCV_Blur3x3)->Apply([](auto* b) { Sizes(b, {3}); });
BENCHMARK(Ours_Soften)->Apply([](auto* b) { Sizes(b, {3}); });
BENCHMARK(Ours_Sharpen)->Apply([](auto* b) { Sizes(b, {3}); });
BENCHMARK(OpenCV_Filter3x3)->Apply([](auto* b) { Sizes(b, {3}); });
BENCHMARK(Ours_Equalize)->Apply([](auto* b) { Sizes(b, {0}); });
BENCHMARK(OpenCV_Equalize)->Apply([](auto* b) { Sizes(b, {0}); });
BENCHMARK(Ours_Brightness)->Apply([](auto* b) { Sizes(b, {0}); });
BENCHMARK(OpenCV_Lut)->Apply([](auto* b) { Sizes(b, {0}); });
