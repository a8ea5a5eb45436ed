#include "imaging/parallel.h"

#include <gtest/gtest.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/threads.h"

TEST(ParallelRows, EveryRowOnceWhateverTheSplit) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    EXPECT_EQ(WorkerThreads(), threads);
    for (const auto& [rows, grain] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{7, 1}, std::pair{1000, 3},
                                      std::pair{1000, 2000}, std::pair{33, 0}}) {
      std::vector<std::atomic<int>> seen(rows);
      ParallelRows(rows, grain, [&](int first, int end) {
        ASSERT_LE(0, first);
        ASSERT_LT(first, end);
        ASSERT_LE(end, rows);
        for (int y = first; y < end; ++y) ++seen[y];
      });
      for (int y = 0; y < rows; ++y) EXPECT_EQ(seen[y], 1) << threads << " threads, row " << y << " of " << rows;
    }
  }
}

namespace {

// Whether two bands of ParallelRows ran at once at some point. Each band
// waits until another runs beside it, however late a busy machine lets the
// second thread start; done on one thread, the first band would wait its
// full minute.
bool TwoBandsRunTogether() {
  std::atomic<int> running{0};
  std::atomic<bool> together{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  ParallelRows(64, 1, [&](int, int) {
    if (++running >= 2) together = true;
    while (!together && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --running;
  });
  return together;
}

}  // namespace

TEST(ParallelRows, SeveralThreadsTakeBands) {
  WorkerThreadsScope scope(4);
  EXPECT_TRUE(TwoBandsRunTogether());
}

TEST(BandsOnCallingThread, EveryFormRunsItsBandsOnTheCallerWhileOneLives) {
  // Inside the scope, nested or not, every band of each form runs on the
  // calling thread and every row once; once the last scope ends, bands
  // split over the threads again.
  WorkerThreadsScope scope(4);
  const std::thread::id caller = std::this_thread::get_id();
  using Form = std::function<void(const RowBand&)>;
  const struct {
    const char* name;
    Form run;
  } forms[] = {
      {"ParallelRows", [](const RowBand& b) { ParallelRows(64, 1, b); }},
      {"ParallelRowsOn", [](const RowBand& b) { ParallelRowsOn(3, 64, 1, b); }},
      {"ParallelRowsReported", [](const RowBand& b) { ParallelRowsReported(64, 1, b, [](int) { return false; }); }},
      {"ParallelRowsAhead", [](const RowBand& b) { ParallelRowsAhead(64, 1, b, [](int) { return false; }); }},
  };
  for (const auto& form : forms) {
    for (const int depth : {1, 2}) {
      std::vector<std::atomic<int>> seen(64);
      std::atomic<bool> elsewhere{false};
      {
        BandsOnCallingThread outer;
        std::optional<BandsOnCallingThread> inner;
        if (depth == 2) inner.emplace();
        form.run([&](int first, int end) {
          // Long enough for the other threads to come for the bands, were
          // they handed out.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          if (std::this_thread::get_id() != caller) elsewhere = true;
          for (int y = first; y < end; ++y) ++seen[y];
        });
      }
      EXPECT_FALSE(elsewhere) << form.name << ", depth " << depth;
      for (int y = 0; y < 64; ++y) EXPECT_EQ(seen[y], 1) << form.name << ", depth " << depth << ", row " << y;
    }
  }
  EXPECT_TRUE(TwoBandsRunTogether()) << "after the scopes";
}

TEST(ParallelRows, OneThreadHoldsForTheWholeProcess) {
  // Work outside the bands (picture memory, the PNG encoder) keeps to it too.
  WorkerThreadsScope scope(1);
  std::mutex lock;
  std::vector<std::thread::id> ids;
  tbb::parallel_for(0, 16, [&](int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard g(lock);
    if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
      ids.push_back(std::this_thread::get_id());
  });
  EXPECT_EQ(ids, std::vector{std::this_thread::get_id()});
}

TEST(ParallelRowsOn, KeepsToItsNumberOfThreads) {
  // Bands that sleep give every thread of the arena time to join in; a
  // busy machine may let fewer in, never more.
  WorkerThreadsScope scope(4);
  struct Case {
    int most;
    size_t atMost;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{9, 4}}) {
    std::mutex lock;
    std::vector<std::thread::id> ids;
    std::vector<std::atomic<int>> seen(64);
    ParallelRowsOn(c.most, 64, 1, [&](int first, int end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      for (int y = first; y < end; ++y) ++seen[y];
      std::lock_guard g(lock);
      if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
        ids.push_back(std::this_thread::get_id());
    });
    EXPECT_LE(ids.size(), c.atMost) << "at most " << c.most;
    if (c.most == 1) {
      EXPECT_EQ(ids, std::vector{std::this_thread::get_id()});
    }
    for (int y = 0; y < 64; ++y) EXPECT_EQ(seen[y], 1) << "at most " << c.most << ", row " << y;
  }
}

TEST(ParallelRows, AnExceptionOfABandReachesTheCaller) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    EXPECT_THROW(ParallelRows(100, 1,
                              [](int first, int end) {
                                if (first <= 50 && 50 < end) throw std::runtime_error("band");
                              }),
                 std::runtime_error);
  }
}

TEST(ParallelRowsReported, ReportsEachRowInOrderOnTheCallingThreadAfterItsBand) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    const auto caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> done(500);
    std::vector<int> reported;
    const int end = ParallelRowsReported(
        500, 3,
        [&](int first, int last) {
          for (int y = first; y < last; ++y) ++done[y];
        },
        [&](int y) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(done[y], 1) << y;
          reported.push_back(y);
          return false;
        });
    EXPECT_EQ(end, 500);
    ASSERT_EQ(reported.size(), 500u);
    for (int y = 0; y < 500; ++y) EXPECT_EQ(reported[y], y);
  }
}

TEST(ParallelRowsReported, StopsAtTheRowWhoseReportAsksIt) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    for (const int stopAt : {0, 1, 37, 299}) {
      int reports = 0;
      std::atomic<int> bandsAfterStop = 0;
      bool stopped = false;
      const int end = ParallelRowsReported(
          300, 1, [&](int, int) { bandsAfterStop += stopped; },
          [&](int y) {
            ++reports;
            stopped = y == stopAt;
            return stopped;
          });
      EXPECT_EQ(end, stopAt);
      EXPECT_EQ(reports, stopAt + 1);
      EXPECT_EQ(bandsAfterStop, 0);  // no band starts once the stop is seen
    }
    EXPECT_EQ(ParallelRowsReported(
                  0, 1, [](int, int) { FAIL(); }, [](int) { return true; }),
              0);
  }
}

TEST(ParallelRowsAhead, AsksEachRowAheadInOrderAndDoesOnlyTheRowsBeforeAStop) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    const auto caller = std::this_thread::get_id();
    for (const int stopAt : {-1, 0, 1, 37, 499}) {
      std::vector<std::atomic<int>> done(500);
      std::vector<int> asked;
      const int end = ParallelRowsAhead(
          500, 3,
          [&](int first, int last) {
            for (int y = first; y < last; ++y) ++done[y];
          },
          [&](int y) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            EXPECT_EQ(done[y], 0) << y;  // asked before its row is done
            asked.push_back(y);
            return y == stopAt;
          });
      const int expected = stopAt < 0 ? 500 : stopAt;
      EXPECT_EQ(end, expected);
      ASSERT_EQ(asked.size(), static_cast<size_t>(stopAt < 0 ? 500 : stopAt + 1));
      for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], static_cast<int>(i));
      for (int y = 0; y < 500; ++y) EXPECT_EQ(done[y], y < expected ? 1 : 0) << y << ", stop at " << stopAt;
    }
  }
}

TEST(BackgroundJobs, AJobRunsWhileTheCallerGoesOnAndTheNextAfterIt) {
  // The first job waits until the caller has seen it start, which the
  // caller could not if the job ran only when waited for.
  WorkerThreadsScope scope(4);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::atomic<bool> started{false}, seen{false};
  std::vector<int> order;
  BackgroundJobs jobs;
  jobs.Start([&] {
    started = true;
    while (!seen && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    order.push_back(1);
  });
  while (!started && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(started);
  seen = true;
  jobs.Start([&] {
    ParallelRows(64, 1, [](int, int) {});
    order.push_back(2);
  });
  jobs.Wait();
  EXPECT_EQ(order, (std::vector{1, 2}));
}

TEST(BackgroundJobs, OnOneThreadAJobRunsWhenWaitedFor) {
  WorkerThreadsScope scope(1);
  bool ran = false;
  BackgroundJobs jobs;
  jobs.Start([&] { ran = true; });
  EXPECT_FALSE(ran);
  jobs.Wait();
  EXPECT_TRUE(ran);
}

TEST(BackgroundJobs, AnExceptionOfAJobReachesTheWait) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    BackgroundJobs jobs;
    jobs.Start([] { throw std::runtime_error("job"); });
    EXPECT_THROW(jobs.Wait(), std::runtime_error);
    jobs.Wait();
    bool ran = false;
    jobs.Start([&] { ran = true; });
    jobs.Wait();
    EXPECT_TRUE(ran) << threads << " threads: a job after a failed one";
  }
}

TEST(ParallelRowsQuick, EveryRowOnceOnAtMostItsThreads) {
  // Bands that sleep give every thread time to join in; a busy machine may
  // let fewer in, never more. Rows fewer than a grain stay on the caller.
  WorkerThreadsScope scope(4);
  struct Case {
    int most, rows, grain;
    size_t atMost;
  };
  for (const Case& c : {Case{1, 64, 1, 1}, Case{3, 64, 1, 3}, Case{9, 64, 5, 4}, Case{4, 7, 8, 1}, Case{4, 0, 1, 1}}) {
    std::mutex lock;
    std::vector<std::thread::id> ids;
    std::vector<std::atomic<int>> seen(c.rows);
    ParallelRowsQuick(c.most, c.rows, c.grain, [&](int first, int end) {
      ASSERT_LE(0, first);
      ASSERT_LT(first, end);
      ASSERT_LE(end, c.rows);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      for (int y = first; y < end; ++y) ++seen[y];
      std::lock_guard g(lock);
      if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) == ids.end())
        ids.push_back(std::this_thread::get_id());
    });
    EXPECT_LE(ids.size(), c.atMost) << "at most " << c.most << ", " << c.rows << " rows";
    if (c.atMost == 1 && c.rows > 0) {
      EXPECT_EQ(ids, std::vector{std::this_thread::get_id()});
    }
    for (int y = 0; y < c.rows; ++y) EXPECT_EQ(seen[y], 1) << "at most " << c.most << ", row " << y;
  }
}

TEST(ParallelRowsQuick, ThousandsOfShortRoundsAndARoundWithinABand) {
  // Rounds as the stamping makes them, a few microseconds each, whether the
  // other threads still spin or have gone to sleep, at the usual linger and
  // at one longer than the pauses between some rounds, so that threads
  // sleep after a long linger too and the rounds after it wake them; a
  // round asked for inside a band runs there on its own.
  WorkerThreadsScope scope(4);
  struct Case {
    std::chrono::microseconds linger;
    int every;  // rounds between pauses
    std::chrono::microseconds pause;
  };
  for (const Case& c : {Case{QuickLinger, 1000, std::chrono::milliseconds(5)},
                        Case{std::chrono::milliseconds(2), 100, std::chrono::microseconds(500)},
                        Case{std::chrono::milliseconds(2), 1000, std::chrono::milliseconds(5)}}) {
    std::vector<std::atomic<int>> seen(40);
    for (int round = 0; round < 3000; ++round) {
      if (round % c.every == c.every - 1) std::this_thread::sleep_for(c.pause);
      ParallelRowsQuick(
          4, 40, 2,
          [&](int first, int end) {
            for (int y = first; y < end; ++y) ++seen[y];
          },
          c.linger);
    }
    for (int y = 0; y < 40; ++y)
      EXPECT_EQ(seen[y], 3000) << "linger " << c.linger.count() << " us, pause " << c.pause.count() << " us, row " << y;
  }
  std::atomic<int> inner{0};
  ParallelRowsQuick(4, 8, 1,
                    [&](int, int) { ParallelRowsQuick(4, 10, 1, [&](int first, int end) { inner += end - first; }); });
  EXPECT_EQ(inner, 80);
}

TEST(ParallelRowsQuick, AnExceptionOfABandReachesTheCallerAndTheNextRoundRuns) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    EXPECT_THROW(ParallelRowsQuick(4, 100, 1,
                                   [](int first, int end) {
                                     if (first <= 50 && 50 < end) throw std::runtime_error("band");
                                   }),
                 std::runtime_error);
    std::atomic<int> rows{0};
    ParallelRowsQuick(4, 100, 1, [&](int first, int end) { rows += end - first; });
    EXPECT_EQ(rows, 100) << threads << " threads";
  }
}

TEST(RowsBehind, OtherThreadsTakeTheRowsWhileTheCallerGoesOn) {
  // The caller never helps: the rows are done all the same, on threads of
  // their own, whether they come to the rows spinning after the round
  // before or asleep after a long linger.
  WorkerThreadsScope scope(4);
  struct Case {
    std::chrono::microseconds linger, before;  // the rounds' linger, the pause before the second
  };
  for (const Case& c : {Case{QuickLinger, std::chrono::microseconds(0)},
                        Case{std::chrono::milliseconds(2), std::chrono::microseconds(200)},
                        Case{std::chrono::milliseconds(2), std::chrono::milliseconds(10)}}) {
    for (int round = 0; round < 2; ++round) {
      if (round == 1) std::this_thread::sleep_for(c.before);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      std::vector<std::atomic<int>> seen(64);
      std::atomic<int> done{0};
      std::atomic<bool> onCaller{false};
      const std::thread::id caller = std::this_thread::get_id();
      RowsBehind rows;
      rows.Start(
          4, 64, 4,
          [&](int first, int end) {
            if (std::this_thread::get_id() == caller) onCaller = true;
            for (int y = first; y < end; ++y) ++seen[y];
            done += end - first;
          },
          c.linger);
      EXPECT_TRUE(rows.Running());
      while (done < 64 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      rows.Stop();
      EXPECT_FALSE(rows.Running());
      EXPECT_FALSE(onCaller);
      for (int y = 0; y < 64; ++y)
        EXPECT_EQ(seen[y], 1) << "linger " << c.linger.count() << " us, round " << round << ", row " << y;
    }
  }
}

TEST(RowsBehind, ThreadsThatSleepAtOnceAreWokenForEachRound) {
  // Rounds whose threads go to sleep as soon as they find no rows left,
  // the caller never helping: each round's rows are done by threads woken
  // for it, whether the last round's are still on their way to sleep or
  // long asleep.
  WorkerThreadsScope scope(4);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  RowsBehind rows;
  for (int round = 0; round < 300; ++round) {
    if (round % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<int> done{0};
    rows.Start(
        4, 12, 1, [&](int first, int end) { done += end - first; }, std::chrono::microseconds(0));
    while (done < 12 && std::chrono::steady_clock::now() < deadline) SpinPause();
    rows.Stop();
    ASSERT_EQ(done, 12) << "round " << round;
  }
}

TEST(RowsBehind, HelpDoesTheRowsLeftAndStopLeavesTheRestUndone) {
  // On one thread only the caller's help does rows; on several, a stop
  // soon after the start leaves most rows of slow bands untaken, and the
  // bands under way end before Stop returns.
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    std::vector<std::atomic<int>> seen(32);
    RowsBehind rows;
    rows.Start(threads, 32, 1, [&](int first, int end) {
      for (int y = first; y < end; ++y) ++seen[y];
    });
    int helped = 0;
    while (rows.Help()) ++helped;
    rows.Stop();
    EXPECT_FALSE(rows.Help());
    for (int y = 0; y < 32; ++y) EXPECT_EQ(seen[y], 1) << threads << " threads, row " << y;
    if (threads == 1) {
      EXPECT_EQ(helped, 32);
    }

    std::atomic<int> started{0}, ended{0};
    RowsBehind slow;
    slow.Start(threads, 1000, 1, [&](int, int) {
      ++started;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++ended;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    slow.Stop();
    EXPECT_EQ(started, ended);
    EXPECT_LT(started, 1000) << threads << " threads";
  }
}

TEST(RowsBehind, AnExceptionOfABandReachesTheStop) {
  for (const int threads : TestThreadCounts()) {
    WorkerThreadsScope scope(threads);
    RowsBehind rows;
    rows.Start(threads, 16, 1, [](int first, int) {
      if (first == 3) throw std::runtime_error("band");
    });
    while (rows.Help()) {
    }
    EXPECT_THROW(rows.Stop(), std::runtime_error);
    rows.Stop();
    std::atomic<int> done{0};
    rows.Start(threads, 16, 1, [&](int first, int end) { done += end - first; });
    while (rows.Help()) {
    }
    rows.Stop();
    EXPECT_EQ(done, 16) << threads << " threads: rows after a failed start";
  }
}

// Two threads hand a turn back and forth, each waiting for the other's
// change: quickly, while the waiter still spins, and after pauses long
// enough that it sleeps. A change missed by a sleeper would hang here.
TEST(ChangeSignal, AWaiterWakesForEveryChangeWhetherSpinningOrAsleep) {
  ChangeSignal signal;
  std::atomic<int> turn{0};
  constexpr int kTurns = 400;
  auto play = [&](int parity) {
    for (int t = parity; t < kTurns; t += 2) {
      for (;;) {
        const uint32_t seen = signal.Seen();
        if (turn.load() == t) break;
        signal.WaitPast(seen);
      }
      if (t % 50 < 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      turn.store(t + 1);
      signal.Changed();
    }
  };
  std::thread other(play, 1);
  play(0);
  other.join();
  EXPECT_EQ(turn.load(), kTurns);
}
