#pragma once
// Running picture routines at one thread and at many.
#include <algorithm>
#include <thread>
#include <vector>

#include "imaging/parallel.h"

// One thread, and every core but never fewer than four, so that bands are
// really split even on a small machine.
inline std::vector<int> TestThreadCounts() {
  return {1, static_cast<int>(std::max(4u, std::thread::hardware_concurrency()))};
}

// Sets the thread count for a scope and puts the default back after it.
class WorkerThreadsScope {
 public:
  explicit WorkerThreadsScope(int count) { SetWorkerThreads(count); }
  ~WorkerThreadsScope() { SetWorkerThreads(0); }
  WorkerThreadsScope(const WorkerThreadsScope&) = delete;
  WorkerThreadsScope& operator=(const WorkerThreadsScope&) = delete;
};
