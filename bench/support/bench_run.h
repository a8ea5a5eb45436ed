#pragma once
// Running a picture routine on the 12-megapixel photograph.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_photos.h"
#include "platform/graphics/codecs.h"
#include "tests/support/scratch.h"

// The photograph, made once per program.
inline const TBitmap& BenchPhoto() {
  static const TBitmap photo = LargePhoto();
  return photo;
}

// The photograph as a JPEG file in /tmp, written once; `name` tells whose.
inline const std::string& BenchPhotoFile(const char* name) {
  static const std::string path = [name] {
    const std::string file = ScratchFolder() + "/" + name + ".jpg";
    WriteFileAtomically(file, EncodeJPEG(BenchPhoto()));
    return file;
  }();
  return path;
}

inline void CountPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * BenchPhoto().Width() * BenchPhoto().Height());
}

// Runs `op` on a fresh copy of the photograph each iteration, the copy untimed.
template <class Op>
void RunOnCopy(benchmark::State& state, Op op) {
  TBitmap work;
  for (auto _ : state) {
    state.PauseTiming();
    work = BenchPhoto();
    state.ResumeTiming();
    op(work);
    benchmark::DoNotOptimize(work.Bits());
  }
  CountPixels(state);
}
