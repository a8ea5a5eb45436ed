// The batch at 12 megapixels on a handful of photographs, as the user runs
// it: the real batch window, main window and panel with the Qt view (on
// Qt's offscreen platform unless another is asked for), timed from Draw! on
// the panel to the end of the last file. Beside it, in the same iteration,
// the same files done directly: decoding each, the effect's full-size run,
// and encoding the result as the batch writes it. The counters give both
// per file and their ratio; the batch's own cost is the difference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "automation/automation_forms.h"
#include "bench/support/bench_photos.h"
#include "effects/effect_context.h"
#include "effects/registry.h"
#include "imaging/basic_context.h"
#include "panel/effect_panel.h"
#include "platform/core/random.h"
#include "platform/graphics/codecs.h"
// Qt's keywords after the effect headers, which name a parameter "slots".
#include "bench/support/qt_program.h"
#include "tests/support/scratch.h"
#include <QTimer>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::string& WorkFolder() {
  static const std::string dir = ScratchFolder() + "/batch";
  return dir;
}

// The photographs enlarged to 12 megapixels and stored as JPEG files, once
// per program.
const std::vector<std::string>& InputFiles() {
  static const std::vector<std::string> files = [] {
    fs::create_directories(WorkFolder() + "/in");
    std::vector<std::string> paths;
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "hubble_deep_field.jpg"}) {
      const std::string path = WorkFolder() + "/in/" + fs::path(name).stem().string() + ".jpg";
      SaveJPEG(LargePhoto(name), path);
      paths.push_back(path);
    }
    return paths;
  }();
  return files;
}

QtProgram& Shared() { return SharedProgram("batch"); }

struct Direct {
  double decode = 0, effect = 0, encode = 0;
};

// Each file decoded, rendered by the effect's full-size chain and written
// as a JPEG of the batch's quality, one after another on this thread.
Direct DirectWork(int effect, const std::vector<std::string>& files) {
  Direct d;
  for (const std::string& file : files) {
    Clock::time_point t = Clock::now();
    TBitmap picture = LoadPicture(file);
    d.decode += MsSince(t);
    BasicRenderContext ctx;
    ChooseEffect(ctx, EffectByNumber(effect));
    ctx.source = picture;
    ctx.result = std::move(picture);
    RandSeed = 0;
    t = Clock::now();
    RunFullSizeEffect(ctx, effect);
    d.effect += MsSince(t);
    t = Clock::now();
    SaveJPEG(ctx.result, WorkFolder() + "/direct.jpg", 95);
    d.encode += MsSince(t);
  }
  return d;
}

// Process on the batch window; the effect is chosen on the panel that comes
// up modally on the first file, and the time runs from Draw! there.
double BatchWork(int effect, const std::vector<std::string>& files) {
  QtProgram& p = Shared();
  const std::string out = WorkFolder() + "/out/";
  fs::remove_all(out);
  fs::create_directories(out);
  TForm2& batch = p.program->Form2();
  TForm4& panel = p.program->Form4();
  p.program->Form1().Batchprocessing1Click();
  batch.FilesDrop(files);
  batch.Edit1.SetText(out);
  Clock::time_point drawn;
  QTimer::singleShot(1, [&] {
    panel.ListBox1.SetItemIndex(EffectRow(effect));
    panel.ListBox1Click();
    RandSeed = 0;
    drawn = Clock::now();
    panel.SpeedButton1Click();
  });
  batch.Button5Click();
  const double ms = MsSince(drawn);
  if (!fs::exists(out + fs::path(files.back()).stem().string() + "_Artimorphica.jpg"))
    throw std::runtime_error("the batch wrote no result for its last file");
  p.app->ProcessMessages();
  return ms;
}

void BM_BatchBesideDirect(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const std::vector<std::string>& files = InputFiles();
  const double n = static_cast<double>(files.size());
  double batchMs = 0;
  Direct direct;
  for (auto _ : state) {
    const Direct d = DirectWork(effect, files);
    direct.decode += d.decode;
    direct.effect += d.effect;
    direct.encode += d.encode;
    batchMs += BatchWork(effect, files);
  }
  const double runs = static_cast<double>(state.iterations()) * n;
  const double sum = (direct.decode + direct.effect + direct.encode) / runs;
  state.counters["decode_ms"] = direct.decode / runs;
  state.counters["effect_ms"] = direct.effect / runs;
  state.counters["encode_ms"] = direct.encode / runs;
  state.counters["direct_ms"] = sum;
  state.counters["batch_ms"] = batchMs / runs;
  state.counters["ratio"] = batchMs / runs / sum;
}

const bool registered = [] {
  // Frame, texture and text only (next to no effect time: the fixed costs),
  // pencil sketch 1 and pencil sketch 2, of about a second each.
  for (int effect : {14, 0, 1})
    benchmark::RegisterBenchmark("BatchBesideDirect", BM_BatchBesideDirect)
        ->Arg(effect)
        ->ArgName("effect")
        ->Iterations(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
