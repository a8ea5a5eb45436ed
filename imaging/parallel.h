#pragma once
// Work that does not depend on order, split over the processor's cores in
// bands of rows. The calling thread takes bands too and is the only one that
// touches the program (progress, event loop, preview, stop request): the
// reporting form calls back on it between rounds of bands. Bands write only
// their own rows, so the pixels are the same for any number of threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

// How many threads the bands (and everything else in the process that runs
// on the task library) may use; 0 (the default) means every core.
void SetWorkerThreads(int count);
// The number in use.
int WorkerThreads();

using RowBand = std::function<void(int first, int end)>;

// While one lives, the bands of ParallelRows and of the forms beside it that
// run on the task library run on the calling thread, however they would
// split: for work of some tens of microseconds whose split wakes the task
// library's workers, each of which then yields the processor over and over
// for a long while.
class BandsOnCallingThread {
 public:
  BandsOnCallingThread();
  BandsOnCallingThread(const BandsOnCallingThread&) = delete;
  BandsOnCallingThread& operator=(const BandsOnCallingThread&) = delete;
  ~BandsOnCallingThread();
};

// The grain for rows of `width` pixels: at least `least` rows, and enough
// that a band's work outweighs handing it to another thread, so the small
// pictures that stroke paintings turn and scale thousands of times a run
// stay on the calling thread.
int BandRows(int width, int least);

// Runs band(first, end) over rows [0, rows), in bands of about `grain` rows
// or more, on all threads; returns when every band is done. An exception of
// a band reaches the caller.
void ParallelRows(int rows, int grain, const RowBand& band);

// The same on at most `threads` threads, the calling one among them, for
// short rounds of work that come thousands of times a second: idle threads
// wait for the next round by spinning, so the threads that would gain the
// round little stay asleep instead.
void ParallelRowsOn(int threads, int rows, int grain, const RowBand& band);

// Rows [0, rows) in rounds: the round's rows are split into bands of at
// least `grain` rows (where there are that many) on all threads, then
// report(y) runs on the calling thread for each row of the round in order,
// as a one-thread loop would have run it before row y. When it returns true
// the run ends there. Rounds grow while they are quick and shrink when slow,
// so the caller hears from the event loop every few tens of
// milliseconds. Returns the row at which report stopped, or `rows`. After a
// stop, `unreported` (when given) gets the rows of the round that the bands
// did but no report reached, so the caller can put them back as a one-thread
// loop would have left them.
int ParallelRowsReported(int rows, int grain, const RowBand& band, const std::function<bool(int y)>& report,
                         const RowBand& unreported = nullptr);

// Rows [0, rows) in rounds, the calling thread first: for each row y of a
// round, in order, ahead(y) runs as a one-thread loop would have run it
// before row y (event loop, progress, stop test); when it returns true the
// run ends before row y. Then the round's rows up to there go to band on all
// threads. So a stop leaves every row from y on untouched without copies to
// put back; only the moment the event loop sees a row done comes a round
// later. Returns the row before which ahead stopped, or `rows`.
int ParallelRowsAhead(int rows, int grain, const RowBand& band, const std::function<bool(int y)>& ahead);

// For a walk over rows [0, rows) taken in order on the calling thread: what
// the source alone decides of each row, worked out on all threads a stretch
// of rows at a time just before the walk reaches it. Slot(i, fill) is row
// i's place in the stretch held; when row i lies past it, fill(from, first,
// end) first fills places [first, end) of the next stretch, which starts at
// row from = i, in bands of `grain` rows.
class RowsAhead {
 public:
  RowsAhead(int rows, int stretch, int grain)
      : rows_(rows), stretch_(stretch < 1 ? 1 : stretch), grain_(grain), from_(-stretch_) {}
  // The most places a stretch takes.
  int Held() const { return rows_ < 1 ? 1 : (stretch_ < rows_ ? stretch_ : rows_); }
  template <class Fill>
  int Slot(int i, const Fill& fill) {
    if (i >= from_ + stretch_) {
      from_ = i;
      ParallelRows(stretch_ < rows_ - i ? stretch_ : rows_ - i, grain_,
                   [&](int first, int end) { fill(i, first, end); });
    }
    return i - from_;
  }

 private:
  const int rows_, stretch_, grain_;
  int from_;
};

// Jobs that run on the threads, one after another, while the calling thread
// goes on with other work, which must leave alone what the jobs touch until
// it waits for them. With one thread in use a job runs when waited for.
class BackgroundJobs {
 public:
  BackgroundJobs();
  BackgroundJobs(const BackgroundJobs&) = delete;
  BackgroundJobs& operator=(const BackgroundJobs&) = delete;
  // Waits for the jobs (an exception of theirs is dropped).
  ~BackgroundJobs();
  // Waits for the job before, then hands `job` over.
  void Start(std::function<void()> job);
  // Returns when every job handed over has ended; an exception of a job
  // reaches the caller here.
  void Wait();

 private:
  struct Group;
  std::unique_ptr<Group> group_;
};

// How long a thread of the quick rounds spins after its part in a round
// before it sleeps: about as long as the next round usually takes to come.
// A caller whose threads often wait longer than that for their next round
// (the tail of a round they have no rows left in, and the caller's own work
// after it) asks for more, so that they are not woken, late, for each.
inline constexpr std::chrono::microseconds QuickLinger{50};

// The same as ParallelRowsOn for rounds that come tens of thousands of times
// a run and last microseconds: rows are taken `grain` at a time by whichever
// thread comes first, the calling one among them, so a thread the machine
// has lent elsewhere holds up a round by the rows it took at most, and a
// thread without a round spins only `linger` before it sleeps. Never more
// threads than WorkerThreads(); a round asked for while another runs (from
// another thread or from a band) runs on the calling thread alone.
void ParallelRowsQuick(int threads, int rows, int grain, const RowBand& band,
                       std::chrono::microseconds linger = QuickLinger);

// Rows [0, rows) that the quick rounds' threads take `grain` at a time while
// the calling thread goes on, for work whose results the caller takes as they
// come (it tells itself which are done): when it wants one not done yet, it
// helps with the rows left. The band may read what the caller leaves alone
// until Stop. Where the quick rounds' threads are in use, or one thread is
// allowed, only the caller's help does the rows.
class RowsBehind {
 public:
  RowsBehind();
  RowsBehind(const RowsBehind&) = delete;
  RowsBehind& operator=(const RowsBehind&) = delete;
  // Stops (an exception of a band is dropped).
  ~RowsBehind();
  // Stops the rows before, then starts these on up to threads - 1 other
  // threads, which spin `linger` after their part; the band is kept until
  // Stop. A linger of 0 sends them to sleep at once: for rows that are done
  // long before the caller stops them, where the spinning would only burn
  // the processor.
  void Start(int threads, int rows, int grain, RowBand band, std::chrono::microseconds linger = QuickLinger);
  // Does the next band of rows not taken yet on the calling thread; false
  // when none are left (or nothing was started).
  bool Help();
  // No further rows are taken; returns once the bands under way have
  // ended. Rows not taken are left undone. An exception of a band reaches
  // the caller here.
  void Stop();
  bool Running() const { return running_; }

 private:
  struct Round;
  std::unique_ptr<Round> round_;
  bool running_ = false;
};

// A moment's pause in a loop that waits for another thread.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A wait for another thread that spins a few microseconds, then lets the
// processor go to whatever else waits for it (the thread waited for, on a
// loaded machine) at each turn.
class SpinWait {
 public:
  void Once() {
    if (++spins_ < 256)
      SpinPause();
    else
      std::this_thread::yield();
  }

 private:
  int spins_ = 0;
};

// The same for a thread that holds work the others wait for: it spins for
// `spin` before it lets the processor go, since on a loaded machine a turn
// given away comes back only after the other threads' time slices, and the
// work held waits as long.
class SpinWaitFor {
 public:
  explicit SpinWaitFor(std::chrono::nanoseconds spin) : until_(std::chrono::steady_clock::now() + spin) {}
  void Once() {
    if (spinning_ && (++spins_ & 63) == 0) spinning_ = std::chrono::steady_clock::now() < until_;
    if (spinning_)
      SpinPause();
    else
      std::this_thread::yield();
  }

 private:
  std::chrono::steady_clock::time_point until_;
  int spins_ = 0;
  bool spinning_ = true;
};

// A count of changes that threads waiting for work watch: a waiter notes the
// count, looks for work and, finding none, waits for the count to move,
// spinning half a millisecond (longer than a pipeline of small pieces of
// work usually leaves it without one) and then asleep on a futex. A change
// wakes the sleepers only when there are any, so while they spin it costs
// no system call, and they never yield the processor over and over.
class ChangeSignal {
 public:
  uint32_t Seen() const { return count_.load(); }
  void Changed() {
    count_.fetch_add(1);
    if (sleepers_.load() > 0) count_.notify_all();
  }
  // Returns once the count is no longer `seen`.
  void WaitPast(uint32_t seen);

 private:
  std::atomic<uint32_t> count_{0};
  std::atomic<int> sleepers_{0};
};
