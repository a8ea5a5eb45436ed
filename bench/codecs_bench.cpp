// Reading and writing a 12-megapixel photograph: opening, saving and every
// history snapshot (a JPEG in memory) go through these. Each runs on one
// thread and on all (the argument: 1 or 0 for every core); beside them the
// plain forms the banded and direct ones replaced.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/support/bench_photos.h"
#include "imaging/parallel.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/codecs_internal.h"

namespace {

const TBitmap& Photo() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

// Encoded on the first call and kept. The decoding benchmarks fetch it before their loop, so the
// encoding is not in their time.
const std::vector<uint8_t>& PhotoJPEG() {
  static const std::vector<uint8_t> bytes = EncodeJPEG(Photo());
  return bytes;
}

const std::vector<uint8_t>& PhotoPNG() {
  static const std::vector<uint8_t> bytes = EncodePNG(Photo());
  return bytes;
}

// Sets the thread count for the run and puts it back after.
struct Threads {
  explicit Threads(const benchmark::State& state) { SetWorkerThreads(static_cast<int>(state.range(0))); }
  // Goes back to zero, the setting for every core, and not to a remembered count.
  ~Threads() { SetWorkerThreads(0); }
};

void Report(benchmark::State& state, size_t bytes) {
  // Items are pixels of the photograph, so the rate can be compared between formats.
  state.SetItemsProcessed(state.iterations() * Photo().Width() * Photo().Height());
  // In millions of bytes: 3,500,000 shows as 3.5.
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_EncodeJPEG12MP(benchmark::State& state) {
  // Has to be a named object that lives to the end of the function; a temporary would reset the
  // count before the loop began.
  const Threads threads(state);
  size_t size = 0;
  // Every pass encodes the same picture, so the last size stands for all of them.
  for (auto _ : state) size = EncodeJPEG(Photo()).size();
  Report(state, size);
}

void BM_DecodeJPEG12MP(benchmark::State& state) {
  const auto& bytes = PhotoJPEG();
  const Threads threads(state);
  // Asking for the width gives the decoded picture a use, so the work cannot be optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes.data(), bytes.size(), "bench.jpg").Width());
  Report(state, bytes.size());
}

// The forms the banded ones replaced: one libjpeg pass without restart
// markers, and one pass reading.
void BM_EncodeJPEG12MPOnePass(benchmark::State& state) {
  const Threads threads(state);
  size_t size = 0;
  // The rows from 0 to the full height make the whole picture one piece.
  for (auto _ : state) size = codecs_detail::EncodeJpegRows(Photo(), 0, Photo().Height(), 95, 0, false).size();
  Report(state, size);
}

void BM_DecodeJPEG12MPOnePass(benchmark::State& state) {
  const auto& bytes = PhotoJPEG();
  const Threads threads(state);
  // Required by the decoder's signature; nothing here reads it.
  PictureInfo info;
  for (auto _ : state)
    benchmark::DoNotOptimize(codecs_detail::DecodeJPEG(bytes.data(), bytes.size(), "bench.jpg", info, 1).Width());
  Report(state, bytes.size());
}

void BM_EncodePNG12MP(benchmark::State& state) {
  const Threads threads(state);
  size_t size = 0;
  for (auto _ : state) size = EncodePNG(Photo()).size();
  Report(state, size);
}

void BM_DecodePNG12MP(benchmark::State& state) {
  const auto& bytes = PhotoPNG();
  const Threads threads(state);
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes.data(), bytes.size(), "bench.png").Width());
  Report(state, bytes.size());
}

// Decodes the same bytes as BM_DecodePNG12MP but names the libpng row reader, so the two can be
// set side by side.
void BM_DecodePNG12MPLibpngRows(benchmark::State& state) {
  const auto& bytes = PhotoPNG();
  const Threads threads(state);
  PictureInfo info;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        codecs_detail::DecodePNG(bytes.data(), bytes.size(), "bench.png", info, {}, codecs_detail::PngRowReader::Libpng)
            .Width());
  Report(state, bytes.size());
}

const std::vector<uint8_t>& PhotoBMP() {
  static const std::vector<uint8_t> bytes = EncodeBMP(Photo());
  return bytes;
}

void BM_EncodeBMP12MP(benchmark::State& state) {
  const Threads threads(state);
  size_t size = 0;
  for (auto _ : state) size = EncodeBMP(Photo()).size();
  Report(state, size);
}

void BM_DecodeBMP12MP(benchmark::State& state) {
  const auto& bytes = PhotoBMP();
  const Threads threads(state);
  for (auto _ : state) benchmark::DoNotOptimize(DecodePicture(bytes.data(), bytes.size(), "bench.bmp").Width());
  Report(state, bytes.size());
}

// Opening a file (held in the system's cache): reading it and decoding.
// The files are written once and removed at exit.
struct PhotoFiles {
  // The process id keeps two runs at the same time from overwriting or removing each other's
  // files. As a member initialiser it is set before the constructor's body uses it.
  std::string base = "/tmp/am_codecs_bench_" + std::to_string(::getpid());
  PhotoFiles() {
    WriteFileAtomically(base + ".jpg", PhotoJPEG());
    WriteFileAtomically(base + ".png", PhotoPNG());
    WriteFileAtomically(base + ".bmp", PhotoBMP());
  }
  ~PhotoFiles() {
    // The result is ignored, so a file that is already gone does no harm.
    for (const char* ext : {".jpg", ".png", ".bmp"}) std::remove((base + ext).c_str());
  }
};

void BM_Load12MP(benchmark::State& state, const char* ext) {
  // One static set serves all three formats and both thread counts. It is written before the loop,
  // outside the timing, and its destructor runs when the program exits normally.
  static const PhotoFiles files;
  const Threads threads(state);
  for (auto _ : state) benchmark::DoNotOptimize(LoadPicture(files.base + ext).Width());
  // The file's size is not looked up here, so file_MB shows 0.
  Report(state, 0);
}

}  // namespace

// Wall time is what counts here: by default the library measures the main thread's CPU time, which
// misses the work done on other threads.
BENCHMARK(BM_EncodeJPEG12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJPEG12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
// One thread only, as the baseline for the run above with the same argument.
BENCHMARK(BM_EncodeJPEG12MPOnePass)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJPEG12MPOnePass)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePNG12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePNG12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePNG12MPLibpngRows)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodeBMP12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeBMP12MP)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime();
// The second argument becomes part of the benchmark's name, the third is passed on as ext and must
// be one of the endings PhotoFiles writes.
BENCHMARK_CAPTURE(BM_Load12MP, jpeg, ".jpg")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Load12MP, png, ".png")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Load12MP, bmp, ".bmp")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
