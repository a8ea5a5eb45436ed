#include "imaging/parallel.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

namespace {

std::mutex arenaLock;
int requested = 0;
std::unique_ptr<tbb::task_arena> arena;
// Smaller arenas by their number of threads, made when first asked for.
std::map<int, std::unique_ptr<tbb::task_arena>> smaller;
// Caps the whole process too, so the picture memory's fills and copies and
// the PNG encoder keep to the same number.
std::unique_ptr<tbb::global_control> cap;

tbb::task_arena& Arena() {
  std::lock_guard lock(arenaLock);
  if (!arena) {
    const int n = requested > 0 ? requested : tbb::info::default_concurrency();
    arena = std::make_unique<tbb::task_arena>(n);
  }
  return *arena;
}

// An arena of at most `threads` threads (all of them when 0 or more).
tbb::task_arena& ArenaOf(int threads) {
  tbb::task_arena& all = Arena();
  if (threads <= 0 || threads >= all.max_concurrency()) return all;
  std::lock_guard lock(arenaLock);
  std::unique_ptr<tbb::task_arena>& a = smaller[threads];
  if (!a) a = std::make_unique<tbb::task_arena>(threads);
  return *a;
}

// Splits [first, end) into at most four bands a thread, each of at least
// `grain` rows, and runs them in the arena of at most `most` threads (all
// of them when 0).
void RunBands(int first, int end, int grain, const RowBand& band, int most = 0) {
  const int rows = end - first;
  if (rows <= 0) return;
  tbb::task_arena& a = ArenaOf(most);
  const int threads = a.max_concurrency();
  const int count = std::clamp(rows / std::max(grain, 1), 1, threads * 4);
  if (count == 1 || threads == 1) {
    band(first, end);
    return;
  }
  a.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& r) {
          for (int i = r.begin(); i != r.end(); ++i)
            band(first + static_cast<int>(static_cast<int64_t>(rows) * i / count),
                 first + static_cast<int>(static_cast<int64_t>(rows) * (i + 1) / count));
        },
        tbb::simple_partitioner());
  });
}

}  // namespace

void SetWorkerThreads(int count) {
  std::lock_guard lock(arenaLock);
  requested = std::max(count, 0);
  arena.reset();
  smaller.clear();
  cap.reset();
  if (requested > 0)
    cap = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, requested);
}

int WorkerThreads() { return Arena().max_concurrency(); }

int BandRows(int width, int least) {
  constexpr int BandPixels = 1 << 16;
  return std::max(least, BandPixels / std::max(width, 1));
}

void ParallelRows(int rows, int grain, const RowBand& band) { RunBands(0, rows, grain, band); }

void ParallelRowsOn(int threads, int rows, int grain, const RowBand& band) {
  RunBands(0, rows, grain, band, std::max(threads, 1));
}

int ParallelRowsReported(int rows, int grain, const RowBand& band, const std::function<bool(int y)>& report,
                         const RowBand& unreported) {
  using Clock = std::chrono::steady_clock;
  // The first round gives each thread one band; later rounds aim at 10 to
  // 40 ms of work.
  grain = std::max(grain, 1);
  const int least = WorkerThreads() * grain;
  int round = least;
  for (int y = 0; y < rows;) {
    const int end = std::min(rows, y + round);
    const auto start = Clock::now();
    RunBands(y, end, grain, band);
    const auto took = Clock::now() - start;
    for (; y < end; ++y)
      if (report(y)) {
        if (unreported) unreported(y, end);
        return y;
      }
    if (took < std::chrono::milliseconds(10))
      round = std::min(round * 2, rows);
    else if (took > std::chrono::milliseconds(40))
      round = std::max(round / 2, least);
  }
  return rows;
}

int ParallelRowsAhead(int rows, int grain, const RowBand& band, const std::function<bool(int y)>& ahead) {
  using Clock = std::chrono::steady_clock;
  grain = std::max(grain, 1);
  // A few bands a thread in the first round; later rounds grow while they
  // are quick and shrink when slow, so the event loop still runs every few
  // milliseconds while the threads meet less often.
  const int least = grain * WorkerThreads() * 2;
  int round = least;
  for (int y = 0; y < rows;) {
    const int end = std::min(rows, y + round);
    int stop = end;
    for (int r = y; r < end; ++r)
      if (ahead(r)) {
        stop = r;
        break;
      }
    const auto start = Clock::now();
    RunBands(y, stop, grain, band);
    const auto took = Clock::now() - start;
    if (stop < end) return stop;
    y = end;
    if (took < std::chrono::milliseconds(4))
      round = std::min(round * 2, rows);
    else if (took > std::chrono::milliseconds(16))
      round = std::max(round / 2, least);
  }
  return rows;
}

struct BackgroundJobs::Group {
  tbb::task_group group;
  tbb::task_arena* arena = nullptr;  // where the job handed over runs, none when all have been waited for
};

BackgroundJobs::BackgroundJobs() : group_(std::make_unique<Group>()) {}

BackgroundJobs::~BackgroundJobs() {
  try {
    Wait();
  } catch (...) {
  }
}

void BackgroundJobs::Start(std::function<void()> job) {
  Wait();
  tbb::task_arena& a = Arena();
  // A task the calling thread leaves behind in the arena goes to its threads.
  a.execute([&] { group_->group.run(std::move(job)); });
  group_->arena = &a;
}

void BackgroundJobs::Wait() {
  tbb::task_arena* a = std::exchange(group_->arena, nullptr);
  if (a != nullptr) a->execute([&] { group_->group.wait(); });
}
