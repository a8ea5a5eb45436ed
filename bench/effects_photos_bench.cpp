// Every effect's full-size chain at its default parameters on every shared
// photograph enlarged to 12 megapixels, on every core the process may use
// (pin it with taskset for fewer), and at its end a table of each effect's
// worst photograph and the ratio of its time to the best one's, so an
// effect that slows down on some content shows at once. One effect alone:
// --benchmark_filter='Photo/effect:8/'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_effects.h"
#include "bench/support/bench_photos.h"
#include "effects/registry.h"

namespace {

// The photographs of the shared test data; the damaged file and the 10 x 10
// palette test picture are left out.
const std::vector<std::string>& PhotoNames() {
  static const std::vector<std::string> names = {"astronaut.png", "camera.png", "chelsea.png", "coffee.png",
                                                 "hubble_deep_field.jpg"};
  return names;
}

// Each enlargement takes a few seconds, and every effect runs on each: they
// are made once, when first asked for.
const TBitmap& Photo(int index) {
  static std::vector<TBitmap> photos(PhotoNames().size());
  if (photos[index].Empty()) photos[index] = LargePhoto(PhotoNames()[index]);
  return photos[index];
}

void BM_Photo(benchmark::State& state) {
  const int photo = static_cast<int>(state.range(1));
  BenchFullSizeEffect(state, static_cast<int>(state.range(0)), Photo(photo));
  state.SetLabel(PhotoNames()[photo]);
}

// Keeps each run's times by effect and photograph for the table. With
// --benchmark_repetitions a photograph's figure is its fastest run, and the
// spread column is the largest slowest-to-fastest ratio over its photographs;
// the mean, median and deviation rows are not runs and are left out.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  struct Time {
    double wall, cpu;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.str();
      const size_t at = name.find("effect:");
      if (at == std::string::npos) continue;
      const int effect = std::stoi(name.substr(at + 7));
      const double n = static_cast<double>(run.iterations);
      times_[effect][run.report_label].push_back({run.real_accumulated_time / n, run.cpu_accumulated_time / n});
    }
  }

  void PrintTable() const {
    if (times_.empty()) return;
    std::printf("\n%-6s %-32s %9s %9s %-22s %9s %9s %-22s %6s %6s\n", "effect", "name", "worst s", "cpu s",
                "worst photograph", "best s", "cpu s", "best photograph", "ratio", "spread");
    auto faster = [](const Time& a, const Time& b) { return a.wall < b.wall; };
    for (const auto& [effect, photos] : times_) {
      struct Photo {
        Time fastest;
        const std::string* name;
      };
      std::vector<Photo> fastest;
      double spread = 1;
      for (const auto& [photo, runs] : photos) {
        const auto [low, high] = std::minmax_element(runs.begin(), runs.end(), faster);
        fastest.push_back({*low, &photo});
        if (low->wall > 0) spread = std::max(spread, high->wall / low->wall);
      }
      const auto [best, worst] = std::minmax_element(
          fastest.begin(), fastest.end(), [&](const Photo& a, const Photo& b) { return faster(a.fastest, b.fastest); });
      std::printf("%-6d %-32.32s %9.2f %9.2f %-22s %9.2f %9.2f %-22s %6.2f %6.2f\n", effect,
                  EffectByNumber(effect).ListText, worst->fastest.wall, worst->fastest.cpu, worst->name->c_str(),
                  best->fastest.wall, best->fastest.cpu, best->name->c_str(),
                  best->fastest.wall > 0 ? worst->fastest.wall / best->fastest.wall : 0.0, spread);
    }
  }

 private:
  std::map<int, std::map<std::string, std::vector<Time>>> times_;
};

const bool registered = [] {
  for (const EffectDescriptor* d : AllEffects())
    for (int photo = 0; photo < static_cast<int>(PhotoNames().size()); ++photo)
      RegisterFullSizeRun("Photo", BM_Photo)->Args({d->Number, photo})->ArgNames({"effect", "photo"});
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
