#pragma once
// Time as the event loop sees it. The program runs on the real clock; tests
// run on a virtual one that moves only when told, so "400 ms later" costs
// nothing and never depends on the machine's speed.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; never goes back.
  virtual int64_t NowMs() const = 0;
  // The same time read cheaply, a few milliseconds behind at most: for
  // checks made millions of times a run, where a fine read costs more than
  // the work between them.
  virtual int64_t CoarseNowMs() const { return NowMs(); }
  // Waits (the real clock) or moves on (the virtual one).
  virtual void Sleep(int64_t ms) = 0;
  // Millisecond part of the wall-clock time, 0..999.
  virtual int WallMilliseconds() const = 0;
};

class RealClock : public Clock {
 public:
  int64_t NowMs() const override;
  int64_t CoarseNowMs() const override;
  void Sleep(int64_t ms) override;
  int WallMilliseconds() const override;
};

class VirtualClock : public Clock {
 public:
  int64_t NowMs() const override { return now_; }
  void Sleep(int64_t ms) override { Advance(ms); }
  int WallMilliseconds() const override { return static_cast<int>(now_ % 1000); }
  void Advance(int64_t ms) {
    if (ms > 0) now_ += ms;
  }
  void Set(int64_t ms) {
    if (ms > now_) now_ = ms;
  }

 private:
  int64_t now_ = 0;
};
