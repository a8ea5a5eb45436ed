#include "platform/ui/clock.h"

#include <time.h>

#include <chrono>
#include <thread>

int64_t RealClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The steady clock's own base, from the kernel's last tick: no clock
// source is read, so it stays a few nanoseconds where a fine read costs
// tens (more on a virtual machine).
int64_t RealClock::CoarseNowMs() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void RealClock::Sleep(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int RealClock::WallMilliseconds() const {
  using namespace std::chrono;
  return static_cast<int>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000);
}
