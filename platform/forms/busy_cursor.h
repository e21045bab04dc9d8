#pragma once
// The wait cursor over every window of the program while long work runs on
// the user-interface thread; the cursor comes back when the work's scope
// ends. Scopes nest.

#include <QCursor>
#include <QGuiApplication>

namespace platform::forms {

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace platform::forms
