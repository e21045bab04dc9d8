#include "platform/forms/busy_cursor.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace platform::forms {

BusyCursor::~BusyCursor() {
  QGuiApplication::restoreOverrideCursor();
  // The clicks and keys held while the windows painted go out at the event
  // loop's next turn: the X11 connection hands them on only when woken,
  // and no new event may come to wake it.
  if (auto* events = QAbstractEventDispatcher::instance()) events->wakeUp();
}

BusyCursor::WorkEnd::WorkEnd() : events_(QAbstractEventDispatcher::instance(QThread::currentThread())) {}

void BusyCursor::WorkEnd::set() {
  set_.store(true, std::memory_order_release);
  // A wake-up that comes before the wait still ends it.
  if (events_) events_->wakeUp();
}

void BusyCursor::WorkEnd::serve_until_set(QEventLoop::ProcessEventsFlags served) {
  if (!events_) return;  // no event loop here: nothing to serve
  while (!set_.load(std::memory_order_acquire)) {
    QCoreApplication::processEvents(served | QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace platform::forms
