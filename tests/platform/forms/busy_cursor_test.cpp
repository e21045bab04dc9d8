// Long work off the user-interface thread: its result or exception comes
// back, and the thread meanwhile serves its timers, posted events and paints.
#include "platform/forms/busy_cursor.h"

#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace platform::forms {
namespace {

// Waits on the calling thread, with a generous limit, until `seen` holds.
bool wait_for(const std::atomic<bool>& seen) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!seen.load() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return seen.load();
}

// Sets a flag when its event arrives, noting whether that was on the
// thread it lives on.
class Receiver : public QObject {
 public:
  std::atomic<bool> seen{false};
  std::atomic<bool> on_own_thread{false};

 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    on_own_thread = QThread::currentThread() == thread();
    seen = true;
    return true;
  }
};

class PaintFlag : public QWidget {
 public:
  std::atomic<bool> painted{false};

 protected:
  void paintEvent(QPaintEvent*) override { painted = true; }
};

TEST(BusyCursorPaintWhile, GivesTheWorksResultOrItsException) {
  BusyCursor busy;
  EXPECT_EQ(busy.paint_while([] { return 42; }), 42);
  const auto owned = busy.paint_while([] { return std::make_unique<std::string>("written"); });
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(*owned, "written");
  bool ran = false;
  busy.paint_while([&] { ran = true; });
  EXPECT_TRUE(ran);
  try {
    busy.paint_while([]() -> int { throw std::runtime_error("disk full"); });
    ADD_FAILURE() << "the exception was lost";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  // The work ran on a thread of its own.
  EXPECT_NE(busy.paint_while([] { return QThread::currentThread(); }), QThread::currentThread());
}

TEST(BusyCursorPaintWhile, ServesTimersPostedEventsAndPaintsWhileTheWorkRuns) {
  std::atomic<bool> timer_served{false};
  std::atomic<bool> timer_on_ui_thread{false};
  QTimer::singleShot(0, [&] {
    timer_on_ui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    timer_served = true;
  });
  Receiver receiver;
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  PaintFlag window;
  window.resize(200, 100);
  window.show();
  window.update();

  BusyCursor busy;
  // The work waits for what only this thread can do while it runs.
  const bool served_meanwhile =
      busy.paint_while([&] { return wait_for(timer_served) && wait_for(receiver.seen) && wait_for(window.painted); });
  EXPECT_TRUE(served_meanwhile);
  EXPECT_TRUE(timer_on_ui_thread);
  EXPECT_TRUE(receiver.on_own_thread);
}

}  // namespace
}  // namespace platform::forms
