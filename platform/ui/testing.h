#pragma once
// Headless running for tests: a virtual clock, a scripted event queue and
// the recording services, wired to one application.
#include <cstdint>
#include <functional>
#include <map>

#include "platform/ui/clock.h"
#include "platform/ui/event_pump.h"
#include "platform/ui/fakes.h"
#include "platform/ui/forms.h"

// The user's input as timed events on the virtual clock.
class VirtualPump : public EventPump {
 public:
  explicit VirtualPump(VirtualClock& clock) : clock_(clock) {}
  // Input waiting now, or arriving at a clock time, or after a delay.
  void Post(std::function<void()> input) { At(clock_.NowMs(), std::move(input)); }
  void At(int64_t time, std::function<void()> input);
  void After(int64_t ms, std::function<void()> input) { At(clock_.NowMs() + ms, std::move(input)); }
  // Asked at every look at the queue, also inside ProcessMessages during a
  // run: returns true when it delivered input (Esc in the middle of a run).
  std::function<bool()> OnDispatch;
  int DispatchCalls() const { return dispatchCalls_; }
  bool Empty() const { return inputs_.empty(); }

  bool DispatchPending() override;
  // Moves the clock to the next input or by the timeout; waiting with no
  // input and no timeout would never end and throws LoopStalled.
  void WaitForEvents(int64_t timeoutMs) override;

 private:
  VirtualClock& clock_;
  std::multimap<int64_t, std::function<void()>> inputs_;
  int dispatchCalls_ = 0;
};

struct TestDesktop {
  VirtualClock Clock;
  VirtualPump Pump{Clock};
  FakeServices Fakes;
  TApplication App{Clock, &Pump, Fakes.All()};
};
