#pragma once
// The platform's event queue as the application loop drives it: the Qt
// view's queue in the program, a scripted queue in tests.
#include <cstdint>
#include <functional>

class EventPump {
 public:
  using Dispatcher = std::function<void(const std::function<void()>&)>;
  virtual ~EventPump() = default;
  // Handles the events that are waiting; true when there were any.
  virtual bool DispatchPending() = 0;
  // Blocks until an event waits or timeoutMs has passed (-1: no limit).
  virtual void WaitForEvents(int64_t timeoutMs) = 0;
  // The application hands over its guarded dispatcher: every handler an
  // event reaches runs through it.
  void Bind(Dispatcher dispatch) { dispatch_ = std::move(dispatch); }

 protected:
  void Dispatch(const std::function<void()>& handler) {
    if (dispatch_)
      dispatch_(handler);
    else
      handler();
  }

 private:
  Dispatcher dispatch_;
};
