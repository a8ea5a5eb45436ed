// Loading a script into the script window as the user does, the grid shown
// by its Qt view (on Qt's offscreen platform unless another is asked for):
// from the file's name to the grid painted with the lines. Every line
// filled, up to the most rows a script file may hold, and one line whose
// caption is tens of megabytes.
#include <benchmark/benchmark.h>

#include <string>

#include "automation/automation_forms.h"
#include "automation/script_file.h"
// Qt's keywords after the effect headers, which name a parameter "slots".
#include "bench/support/qt_program.h"
#include "tests/support/scratch.h"
#include <QElapsedTimer>

namespace {

QtProgram& Shared() { return SharedProgram("script_load"); }

// A script of `rows` rows, each below the header an effect line with all
// five values, or with one caption of `captionBytes` on its first line.
std::string WriteScript(int rows, size_t captionBytes) {
  ScriptCells script;
  script.Rows = rows;
  script.Cells.assign(static_cast<size_t>(ScriptColumns) * rows, std::string());
  script.At(0, 0) = "Action";
  for (int c = 1; c <= 5; ++c) script.At(c, 0) = std::to_string(c);
  for (int r = 1; r < rows; ++r) {
    script.At(0, r) = "Pencil sketch 2";
    for (int c = 1; c <= 5; ++c) script.At(c, r) = std::to_string((r * 7 + c * 13) % 101);
    script.At(ScriptCodeColumn, r) = "1";
  }
  if (captionBytes > 0) script.At(0, 1) = std::string(captionBytes, 'x');
  const std::string path =
      ScratchFolder() + "/script_" + std::to_string(rows) + "_" + std::to_string(captionBytes) + ".ams";
  SaveScriptFile(path, script);
  return path;
}

void LoadAndShow(benchmark::State& state, int rows, size_t captionBytes) {
  QtProgram& p = Shared();
  TForm14& window = *p.program->Form14Ptr();
  const std::string path = WriteScript(rows, captionBytes);
  p.app->Post([&] { window.Show(); });
  p.Settle();
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    p.app->Post([&] {
      window.LoadStringGrid(path);
      window.StringGrid1.SetRow(rows - 1);
      window.StringGrid1.Repaint();
    });
    p.Settle();
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    // The next load starts from the window's own grid.
    p.app->Post([&] { window.SetGridCells(ScriptCells{}); });
    p.Settle();
  }
  state.counters["rows"] = rows;
  ::unlink(path.c_str());
}

void BM_LoadFilledScript(benchmark::State& state) { LoadAndShow(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_LoadFilledScript)->Arg(2000)->Arg(MaxScriptRows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadHugeCaption(benchmark::State& state) {
  LoadAndShow(state, ScriptInitialRows, static_cast<size_t>(state.range(0)) << 20);
}
BENCHMARK(BM_LoadHugeCaption)->Arg(1)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
