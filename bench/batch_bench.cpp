// The batch at 12 megapixels: 20 photographs rendered and saved through
// the batch dialog, beside the same effect's full-size run and the JPEG
// decode and encode of one file; the batch's own cost per file is the
// difference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "bench/support/bench_effects.h"
#include "bench/support/bench_run.h"
#include "panel/effect_panel.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/testing.h"

namespace fs = std::filesystem;

namespace {

constexpr int Files = 20;

// The folder of the 20 input files, written once per program.
const std::string& InputFolder() {
  static const std::string folder = [] {
    const std::string dir = "/tmp/am_batch_bench_" + std::to_string(::getpid());
    fs::create_directories(dir + "/in");
    const std::vector<uint8_t> jpeg = EncodeJPEG(BenchPhoto());
    for (int i = 0; i < Files; ++i) WriteFileAtomically(dir + "/in/photo" + std::to_string(i) + ".jpg", jpeg);
    return dir;
  }();
  return folder;
}

std::unique_ptr<Program> StartedProgram(TestDesktop& desk) {
  auto program = std::make_unique<Program>(desk.App, std::vector<std::string>{});
  program->Start();
  desk.App.RunUntilIdle();
  return program;
}

void BM_Batch20(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const std::string dir = InputFolder();
  std::vector<std::string> files;
  for (int i = 0; i < Files; ++i) files.push_back(dir + "/in/photo" + std::to_string(i) + ".jpg");
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir + "/out");
    fs::create_directories(dir + "/out");
    TestDesktop desk;
    std::unique_ptr<Program> program = StartedProgram(desk);
    TForm2& batch = program->Form2();
    TForm4& panel = program->Form4();
    program->Form1().Batchprocessing1Click();
    batch.FilesDrop(files);
    batch.Edit1.SetText(dir + "/out/");
    desk.Pump.After(1, [&] {
      panel.ListBox1.SetItemIndex(EffectRow(effect));
      panel.ListBox1Click();
      panel.SpeedButton1Click();
    });
    state.ResumeTiming();
    batch.Button5Click();
    state.PauseTiming();
    program->Form1().UndoPrefetch.Wait();
    program.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Files);
}

// The main window's own full-size run (the chain, the finishing pass, the
// result snapshot) on a 12-megapixel picture, as Draw starts it.
void BM_ProgramRun(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  TestDesktop desk;
  std::unique_ptr<Program> program = StartedProgram(desk);
  TForm1& main = program->Form1();
  TForm4& panel = program->Form4();
  panel.ListBox1.SetItemIndex(EffectRow(effect));
  panel.ListBox1Click();
  for (auto _ : state) {
    state.PauseTiming();
    main.PutBatchPicture(TBitmap(BenchPhoto()), "photo.jpg");
    program->Run.StopRequested = false;
    main.ArmRun(1);
    state.ResumeTiming();
    main.Timer1Timer();
  }
  main.UndoPrefetch.Wait();
}

void BM_FullSizeRun(benchmark::State& state) { BenchFullSizeEffect(state, static_cast<int>(state.range(0)), BenchPhoto()); }

void BM_DecodeAndEncode(benchmark::State& state) {
  const std::string dir = InputFolder();
  for (auto _ : state) {
    TBitmap picture = LoadPicture(dir + "/in/photo0.jpg");
    SaveJPEG(picture, dir + "/decoded.jpg");
  }
}

const bool registered = [] {
  for (int effect : {14, 1}) {
    benchmark::RegisterBenchmark("Batch20", BM_Batch20)->Arg(effect)->ArgName("effect")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ProgramRun", BM_ProgramRun)->Arg(effect)->ArgName("effect")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FullSizeRun", BM_FullSizeRun)->Arg(effect)->ArgName("effect")->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("DecodeAndEncode", BM_DecodeAndEncode)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
