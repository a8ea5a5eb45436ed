#pragma once
// Qt's event queue as the application loop drives it.
#include "platform/ui/event_pump.h"

class QtEventPump : public EventPump {
 public:
  bool DispatchPending() override;
  void WaitForEvents(int64_t timeoutMs) override;
};
