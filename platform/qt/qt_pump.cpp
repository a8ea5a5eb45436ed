/*
 * Drives Qt's event queue through the current dispatcher, either handling what is pending or
 * sleeping until something arrives.
 */
#include "platform/qt/qt_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

bool QtEventPump::DispatchPending() {
  QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
  return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
}

void QtEventPump::WaitForEvents(int64_t timeoutMs) {
  if (timeoutMs == 0) return;
  QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
  if (!dispatcher) return;
  // A one-shot timer wakes the wait when the next model timer is due.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  // A negative timeout starts no timer, so only other events end the wait; the cap keeps a huge
  // 64-bit timeout within int.
  if (timeoutMs > 0) wake.start(static_cast<int>(std::min<int64_t>(timeoutMs, 1 << 30)));
  dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
