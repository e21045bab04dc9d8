#pragma once
// The wait cursor over every window of the program while long work runs on
// the user-interface thread; the cursor comes back when the work's scope
// ends. Scopes nest. Work that goes on in steps while the windows answer
// shows the working cursor (the arrow with the wait sign) instead.

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>

namespace platform::forms {

class BusyCursor {
 public:
  enum class Kind { wait, working };
  explicit BusyCursor(Kind kind = Kind::wait) {
    QGuiApplication::setOverrideCursor(QCursor(kind == Kind::wait ? Qt::WaitCursor : Qt::BusyCursor));
  }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Lets the windows paint between parts of the work; the user's clicks
  // and keys wait until the work is done.
  void paint_pending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
};

}  // namespace platform::forms
