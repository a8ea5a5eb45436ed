#include "imaging/parallel.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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

// How many BandsOnCallingThread live on this thread.
thread_local int bandsHere = 0;

// Splits [first, end) into at most four bands a thread, each of at least
// `grain` rows, and runs them in the arena of at most `most` threads (all
// of them when 0).
void RunBands(int first, int end, int grain, const RowBand& band, int most = 0) {
  const int rows = end - first;
  if (rows <= 0) return;
  tbb::task_arena& a = ArenaOf(most);
  const int threads = a.max_concurrency();
  const int count = std::clamp(rows / std::max(grain, 1), 1, threads * 4);
  if (count == 1 || threads == 1 || bandsHere > 0) {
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

BandsOnCallingThread::BandsOnCallingThread() { ++bandsHere; }

BandsOnCallingThread::~BandsOnCallingThread() { --bandsHere; }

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

namespace {

// Threads of their own for ParallelRowsQuick: a task library's workers
// look for work a long while after a round, yielding the processor over and
// over, which at tens of thousands of rounds a run cost several times the
// work in processor time and made the runs as unsteady as the machine's
// scheduler. These spin for the round's linger after it, a few tens of
// microseconds unless its caller asks for more, and then sleep on a futex.
class QuickPool {
 public:
  static QuickPool& Get() {
    static QuickPool pool;
    return pool;
  }

  ~QuickPool() {
    for (SpinWait wait; busy_.exchange(true);) wait.Once();
    quit_.store(true);
    round_.fetch_add(1);
    for (auto& w : workers_) Wake(*w);
    for (auto& w : workers_) w->thread.join();
  }

  // Opens a round of `rows` rows on up to threads - 1 helpers, the band
  // kept while it runs; false (and nothing opened) when the pool is in use,
  // by another thread or by a round this one opened.
  bool Open(int threads, int rows, int grain, RowBand band, std::chrono::microseconds linger) {
    if (busy_.exchange(true)) return false;
    const int helpers = threads - 1;
    while (static_cast<int>(workers_.size()) < helpers) {
      workers_.push_back(std::make_unique<Worker>());
      Worker& w = *workers_.back();
      const int id = static_cast<int>(workers_.size()) - 1;
      // The round it is made for is new to it, and so is the last one.
      w.thread = std::thread([this, id, &w, seen = round_.load()] { Serve(id, w, seen); });
    }
    band_ = std::move(band);
    rows_ = rows;
    grain_ = grain;
    helpers_ = helpers;
    linger_ = linger;
    next_.store(0);
    error_ = nullptr;
    open_.store(true);
    round_.fetch_add(1);
    // The first helper wakes the next ones, so that a round costs this
    // thread one wake at most.
    WakeFrom(0);
    return true;
  }

  // Takes one band of the open round; false when no rows are left.
  bool TakeOne() {
    const int first = next_.fetch_add(grain_);
    if (first >= rows_) return false;
    try {
      band_(first, std::min(first + grain_, rows_));
    } catch (...) {
      std::lock_guard errors(errorLock_);
      if (!error_) error_ = std::current_exception();
      next_.store(rows_);
    }
    return true;
  }

  // Ends the open round: the rows not taken yet are given up, and it waits
  // for the bands under way, even one the machine paused.
  void Close() {
    next_.store(rows_);
    open_.store(false);
    for (SpinWait wait; active_.load() > 0;) wait.Once();
    band_ = nullptr;
    const std::exception_ptr error = std::exchange(error_, nullptr);
    busy_.store(false);
    if (error) std::rethrow_exception(error);
  }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<uint32_t> wake{0};
    std::atomic<bool> sleeping{false};
  };

  // Helper `id`, when asleep, and the helpers after it that it wakes in
  // turn: 2 id + 1 and 2 id + 2.
  void WakeFrom(int id) {
    if (id < helpers_ && workers_[id]->sleeping.load()) Wake(*workers_[id]);
  }

  static void Wake(Worker& w) {
    w.wake.fetch_add(1);
    w.wake.notify_one();
  }

  // Takes bands until no rows are left; an exception gives up the rows not
  // taken yet.
  void Take() {
    while (TakeOne()) {
    }
  }

  void Serve(int id, Worker& me, uint32_t seen) {
    using Clock = std::chrono::steady_clock;
    auto linger = QuickLinger;
    auto until = Clock::now() + linger;
    for (;;) {
      // Spinning a while after the last round it took part in, then asleep
      // until a round wants it.
      for (int spins = 0; round_.load() == seen; ++spins) {
        SpinPause();
        if ((spins & 63) == 63 && Clock::now() > until) {
          const uint32_t w = me.wake.load();
          me.sleeping.store(true);
          if (round_.load() == seen) me.wake.wait(w);
          me.sleeping.store(false);
          until = Clock::now() + linger;
        }
      }
      seen = round_.load();
      if (quit_.load()) return;
      active_.fetch_add(1);
      // Only while the round seen is open are the fields its own: its
      // caller changes them only once it closed it and no thread is in it.
      const bool takes = open_.load() && round_.load() == seen && id < helpers_;
      if (takes) {
        WakeFrom(2 * id + 1);
        WakeFrom(2 * id + 2);
        linger = linger_;
        Take();
      }
      active_.fetch_sub(1);
      if (takes) until = Clock::now() + linger;
    }
  }

  std::atomic<bool> busy_{false};
  std::mutex errorLock_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<uint32_t> round_{0};
  std::atomic<bool> open_{false}, quit_{false};
  std::atomic<int> active_{0}, next_{0};
  RowBand band_;
  int rows_ = 0, grain_ = 1, helpers_ = 0;
  std::chrono::microseconds linger_ = QuickLinger;
  std::exception_ptr error_;
};

}  // namespace

void ParallelRowsQuick(int threads, int rows, int grain, const RowBand& band, std::chrono::microseconds linger) {
  if (rows <= 0) return;
  threads = std::clamp(threads, 1, WorkerThreads());
  grain = std::max(grain, 1);
  QuickPool& pool = QuickPool::Get();
  // The band is borrowed for the round, which ends before this returns.
  if (threads <= 1 || rows <= grain || !pool.Open(threads, rows, grain, std::cref(band), linger)) {
    band(0, rows);
    return;
  }
  while (pool.TakeOne()) {
  }
  pool.Close();
}

struct RowsBehind::Round {
  // Without the pool (in use, or one thread) the caller takes every band.
  bool pooled = false;
  RowBand band;
  int rows = 0, grain = 1;
  std::atomic<int> next{0};
  std::exception_ptr error;
};

RowsBehind::RowsBehind() : round_(std::make_unique<Round>()) {}

RowsBehind::~RowsBehind() {
  try {
    Stop();
  } catch (...) {
  }
}

void RowsBehind::Start(int threads, int rows, int grain, RowBand band, std::chrono::microseconds linger) {
  Stop();
  Round& r = *round_;
  r.rows = std::max(rows, 0);
  r.grain = std::max(grain, 1);
  r.next.store(0);
  threads = std::clamp(threads, 1, WorkerThreads());
  r.pooled = threads > 1 && r.rows > r.grain && QuickPool::Get().Open(threads, r.rows, r.grain, band, linger);
  if (!r.pooled) r.band = std::move(band);
  running_ = true;
}

bool RowsBehind::Help() {
  if (!running_) return false;
  Round& r = *round_;
  if (r.pooled) return QuickPool::Get().TakeOne();
  const int first = r.next.fetch_add(r.grain);
  if (first >= r.rows) return false;
  try {
    r.band(first, std::min(first + r.grain, r.rows));
  } catch (...) {
    // Held for Stop, as the pool holds its threads' exceptions.
    r.error = std::current_exception();
    r.next.store(r.rows);
  }
  return true;
}

void RowsBehind::Stop() {
  if (!running_) return;
  running_ = false;
  Round& r = *round_;
  r.band = nullptr;
  if (r.pooled) QuickPool::Get().Close();
  if (const std::exception_ptr error = std::exchange(r.error, nullptr)) std::rethrow_exception(error);
}

void ChangeSignal::WaitPast(uint32_t seen) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::microseconds(500);
  for (int spins = 0; count_.load() == seen; ++spins) {
    SpinPause();
    if ((spins & 63) == 63 && Clock::now() > until) {
      // Counted before the last look, so a change after it sees a sleeper.
      sleepers_.fetch_add(1);
      while (count_.load() == seen) count_.wait(seen);
      sleepers_.fetch_sub(1);
      return;
    }
  }
}
