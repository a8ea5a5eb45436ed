// Reading and writing a 12-megapixel photograph: opening, saving and every
// history snapshot (a JPEG in memory) go through these.
#include <benchmark/benchmark.h>

#include "bench/support/bench_photos.h"
#include "platform/graphics/codecs.h"

namespace {

const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

const std::vector<uint8_t>& PhotoJPEG() {
  static const std::vector<uint8_t> bytes = EncodeJPEG(Photo());
  return bytes;
}

const std::vector<uint8_t>& PhotoPNG() {
  static const std::vector<uint8_t> bytes = EncodePNG(Photo());
  return bytes;
}

void Report(benchmark::State& state, size_t bytes) {
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_EncodeJPEG12MP(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = EncodeJPEG(Photo()).size();
  Report(state, size);
}

void BM_DecodeJPEG12MP(benchmark::State& state) {
  const auto& bytes = PhotoJPEG();
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes.data(), bytes.size(), "bench.jpg").Width());
  Report(state, bytes.size());
}

void BM_EncodePNG12MP(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = EncodePNG(Photo()).size();
  Report(state, size);
}

void BM_DecodePNG12MP(benchmark::State& state) {
  const auto& bytes = PhotoPNG();
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes.data(), bytes.size(), "bench.png").Width());
  Report(state, bytes.size());
}

}  // namespace

BENCHMARK(BM_EncodeJPEG12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJPEG12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePNG12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePNG12MP)->Unit(benchmark::kMillisecond);
