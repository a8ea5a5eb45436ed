// What handing rows to the threads costs: an empty job, and bands that only
// read or write the 12-megapixel photograph's memory, at every thread count,
// to tell the split's own cost from the memory's.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/bench_run.h"
#include "imaging/parallel.h"

namespace {

void Threads(benchmark::State& state) { SetWorkerThreads(static_cast<int>(state.range(0))); }

// 3000 rows of 4000 pixels, the grain the tone tables use.
void BM_EmptyBands(benchmark::State& state) {
  Threads(state);
  const int grain = BandRows(4000, 64);
  for (auto _ : state) ParallelRows(3000, grain, [](int first, int end) { benchmark::DoNotOptimize(first + end); });
  SetWorkerThreads(0);
}

void BM_EmptyBandsAhead(benchmark::State& state) {
  Threads(state);
  const int grain = BandRows(4000, 8);
  for (auto _ : state)
    ParallelRowsAhead(
        3000, grain, [](int first, int end) { benchmark::DoNotOptimize(first + end); }, [](int y) { return y < 0; });
  SetWorkerThreads(0);
}

// Reads every byte of the photograph.
void BM_ReadBands(benchmark::State& state) {
  Threads(state);
  const TBitmap& photo = BenchPhoto();
  for (auto _ : state)
    ParallelRows(photo.Height(), BandRows(photo.Width(), 64), [&](int first, int end) {
      uint64_t sum = 0;
      for (int y = first; y < end; ++y) {
        const uint8_t* p = photo.ScanLine(y);
        for (size_t i = 0; i + 8 <= photo.RowBytes(); i += 8) {
          uint64_t v;
          std::memcpy(&v, p + i, 8);
          sum += v;
        }
      }
      benchmark::DoNotOptimize(sum);
    });
  CountPixels(state);
  SetWorkerThreads(0);
}

// Copies the photograph into another picture, row by row.
void BM_CopyBands(benchmark::State& state) {
  Threads(state);
  const TBitmap& photo = BenchPhoto();
  TBitmap dst(photo.Width(), photo.Height());
  for (auto _ : state)
    ParallelRows(photo.Height(), BandRows(photo.Width(), 64), [&](int first, int end) {
      for (int y = first; y < end; ++y) std::memcpy(dst.ScanLine(y), photo.ScanLine(y), photo.RowBytes());
    });
  CountPixels(state);
  SetWorkerThreads(0);
}

void ThreadCounts(benchmark::internal::Benchmark* b) {
  for (int n : {1, 2, 4, 8}) b->Arg(n);
  b->ArgName("threads")->UseRealTime();
}

}  // namespace

BENCHMARK(BM_EmptyBands)->Apply(ThreadCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyBandsAhead)->Apply(ThreadCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadBands)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBands)->Apply(ThreadCounts)->Unit(benchmark::kMillisecond);
