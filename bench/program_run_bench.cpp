// The program's own run at 12 megapixels as the user starts it: the real
// forms and the Qt view (on Qt's offscreen platform unless another is
// asked for), timed from Draw! on the panel until the run has ended and the
// panel is back, at the fit zoom and at 100 %, beside the same effect's
// full-size run without any window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_run.h"
#include "effects/registry.h"
#include "panel/effect_panel.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"
// Qt's keywords after the effect headers, which name a parameter "slots".
#include "bench/support/qt_program.h"
#include <QElapsedTimer>
#include <QTimer>

namespace {

QtProgram& Shared() { return SharedProgram("program_run"); }

// From the launch to the main window on screen showing the photograph given
// on the command line, the splash's own pauses included; work_ms leaves
// them out.
void BM_StartUp(benchmark::State& state) {
  const std::string& photo = BenchPhotoFile("program_run");
  double work = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    QtProgram p("program_run", {photo});
    p.Start();
    TForm1& main = p.program->Form1();
    p.app->RunLoop([&] { return main.SourceWidth == BenchPhoto().Width(); });
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1e3);
    work += ms - p.clock.PausedMs();
  }
  state.counters["work_ms"] = work / static_cast<double>(state.iterations());
}

enum Zoom { Fit = 0, Natural = 100 };

void BM_DrawToEnd(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const Zoom zoom = static_cast<Zoom>(state.range(1));
  QtProgram& p = Shared();
  TForm1& main = p.program->Form1();
  TForm4& panel = p.program->Form4();
  for (auto _ : state) {
    state.PauseTiming();
    main.PutBatchPicture(TBitmap(BenchPhoto()), "photo.jpg");
    if (zoom == Fit)
      main.TrackBar3.SetPosition(std::min(
          {main.PaintBox2.Width() * 100 / main.ResultWidth, main.PaintBox2.Height() * 100 / main.ResultHeight, 100}));
    panel.Show();
    panel.ListBox1.SetItemIndex(EffectRow(effect));
    panel.ListBox1Click();
    p.Settle();
    RandSeed = 0;
    state.ResumeTiming();
    panel.SpeedButton1Click();
    p.app->RunLoop([&] { return main.Timer1.Interval() == 0 && !p.program->Run.Busy && panel.Visible(); });
  }
  state.SetItemsProcessed(state.iterations() * BenchPhoto().Width() * BenchPhoto().Height());
}

// A stop some time after Draw! (the user's Esc answered with OK; one second
// by default, AM_STOP_AFTER_MS to choose), timed to the end of the run;
// effects done before it report no stop.
void BM_StopMidRun(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  QtProgram& p = Shared();
  TForm1& main = p.program->Form1();
  TForm4& panel = p.program->Form4();
  double stopToEnd = 0;
  for (auto _ : state) {
    main.PutBatchPicture(TBitmap(BenchPhoto()), "photo.jpg");
    panel.Show();
    panel.ListBox1.SetItemIndex(EffectRow(effect));
    panel.ListBox1Click();
    p.Settle();
    RandSeed = 0;
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    const char* after = std::getenv("AM_STOP_AFTER_MS");
    // The stop belongs to this run: a run that ends before it takes it along.
    QObject thisRun;
    QTimer::singleShot(after ? std::atoi(after) : 1000, &thisRun, [&] {
      if (!p.program->Run.Busy) return;
      p.program->Run.StopRequested = true;
      p.program->Run.BatchCancelled = true;
      stoppedAt = clock.nsecsElapsed();
    });
    clock.start();
    panel.SpeedButton1Click();
    // A stopped run brings no panel back; the stop itself shows it.
    p.app->RunLoop([&] { return main.Timer1.Interval() == 0 && !p.program->Run.Busy; });
    if (stoppedAt >= 0) stopToEnd = static_cast<double>(clock.nsecsElapsed() - stoppedAt) / 1e6;
    p.program->Run.BatchCancelled = false;
  }
  state.counters["stop_to_end_ms"] = stopToEnd;
}

void BM_FullSizeRun(benchmark::State& state) {
  BenchFullSizeEffect(state, static_cast<int>(state.range(0)), BenchPhoto());
}

// AM_EFFECTS="4,28" limits the effects; every one by default.
std::vector<int> ChosenEffects() {
  std::vector<int> chosen;
  if (const char* list = std::getenv("AM_EFFECTS")) {
    for (const char* s = list; *s;) {
      char* end = nullptr;
      chosen.push_back(static_cast<int>(std::strtol(s, &end, 10)));
      s = *end ? end + 1 : end;
    }
    return chosen;
  }
  for (const EffectDescriptor* d : AllEffects()) chosen.push_back(d->Number);
  return chosen;
}

const bool registered = [] {
  // Before the others: it builds its own program, and only one lives at a time.
  benchmark::RegisterBenchmark("StartUp", BM_StartUp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
  for (int effect : ChosenEffects()) {
    benchmark::RegisterBenchmark("FullSizeRun", BM_FullSizeRun)
        ->Arg(effect)
        ->ArgName("effect")
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (int zoom : {Fit, Natural})
      benchmark::RegisterBenchmark("DrawToEnd", BM_DrawToEnd)
          ->Args({effect, zoom})
          ->ArgNames({"effect", "zoom"})
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StopMidRun", BM_StopMidRun)
        ->Arg(effect)
        ->ArgName("effect")
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
