// The undo history at 12 megapixels: what recording a snapshot and stepping
// back cost the window (the encode and the next Undo's decode run on
// workers), and what a step whose picture was not decoded ahead costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/main_window.h"
#include "app/program.h"
#include "bench/support/bench_photos.h"
#include "platform/ui/testing.h"

namespace {

struct Window {
  TestDesktop desk;
  std::unique_ptr<Program> program;
  Window() {
    program = std::make_unique<Program>(desk.App, std::vector<std::string>{});
    program->Start();
    desk.App.RunUntilIdle();
    static const TBitmap photo = LargePhoto();
    Main().Image1.SetPicture(photo);
    Main().Image2.SetPicture(photo);
  }
  TForm1& Main() { return program->Form1(); }
};

void Report(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * 12000000); }

// The window's share of recording: the copy handed to the encoder and the
// source's average colour.
void BM_SaveToHistory12MP(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    w.Main().SaveToHistory(1);
    state.PauseTiming();
    w.Main().SourceShots.back().Jpeg();
    w.Main().UndoPrefetch.Wait();
    state.ResumeTiming();
  }
  Report(state);
}

// Recording until the snapshot is encoded.
void BM_SaveToHistoryEncoded12MP(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    w.Main().SaveToHistory(1);
    w.Main().SourceShots.back().Jpeg();
    state.PauseTiming();
    w.Main().UndoPrefetch.Wait();
    state.ResumeTiming();
  }
  Report(state);
}

// Undo once the worker has decoded its picture ahead.
void BM_Undo12MP(benchmark::State& state) {
  Window w;
  TForm1& main = w.Main();
  main.SaveToHistory(1);
  main.SaveToHistory(1);
  for (auto _ : state) {
    state.PauseTiming();
    main.SourceShots.back().Jpeg();
    main.UndoPrefetch.Wait();
    state.ResumeTiming();
    main.undo();
    state.PauseTiming();
    main.redo();
    state.ResumeTiming();
  }
  Report(state);
}

// Redo once its picture was decoded ahead.
void BM_Redo12MP(benchmark::State& state) {
  Window w;
  TForm1& main = w.Main();
  main.SaveToHistory(1);
  main.SaveToHistory(1);
  main.SourceShots.back().Jpeg();
  for (auto _ : state) {
    state.PauseTiming();
    main.UndoPrefetch.Wait();
    main.undo();
    main.RedoPrefetch.Wait();
    state.ResumeTiming();
    main.redo();
  }
  Report(state);
}

// A step whose picture is decoded on the window: a snapshot's decode.
void BM_DecodeSnapshot12MP(benchmark::State& state) {
  Window w;
  w.Main().SaveToHistory(1);
  const Snapshot& shot = w.Main().SourceShots.back();
  shot.Jpeg();
  for (auto _ : state) benchmark::DoNotOptimize(shot.Decode().Width());
  Report(state);
}

}  // namespace

BENCHMARK(BM_SaveToHistory12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToHistoryEncoded12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Undo12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Redo12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeSnapshot12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
