/*
 * Runs scripted input against a virtual clock: waiting jumps the clock to the next input's time,
 * and the next dispatch then delivers all that is due.
 */
#include "platform/ui/testing.h"

void VirtualPump::At(int64_t time, std::function<void()> input) { inputs_.emplace(time, std::move(input)); }

bool VirtualPump::DispatchPending() {
  ++dispatchCalls_;
  bool any = false;
  if (OnDispatch) {
    bool delivered = false;
    Dispatch([&] { delivered = OnDispatch(); });
    any = delivered;
  }
  const int64_t now = clock_.NowMs();
  while (!inputs_.empty() && inputs_.begin()->first <= now) {
    // Moved out and erased before it runs, because the input may itself post more input or pump
    // the queue again.
    std::function<void()> input = std::move(inputs_.begin()->second);
    inputs_.erase(inputs_.begin());
    Dispatch(input);
    any = true;
  }
  return any;
}

void VirtualPump::WaitForEvents(int64_t timeoutMs) {
  const int64_t now = clock_.NowMs();
  if (!inputs_.empty() && (timeoutMs < 0 || inputs_.begin()->first <= now + timeoutMs)) {
    clock_.Set(inputs_.begin()->first);
    return;
  }
  if (timeoutMs < 0) throw LoopStalled{"the loop waits for input that never comes"};
  clock_.Advance(timeoutMs);
}
