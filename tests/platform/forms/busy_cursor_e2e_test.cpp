// On a real X server: the user's keys wait while long work runs beside the
// user-interface thread, and reach the window once it is done, without
// waiting for a further event; or, when the windows are to answer, reach it
// while the work runs.
#include "platform/forms/busy_cursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/desktop/x11_test_client.h"

namespace platform::forms {
namespace {

class KeyWindow : public QWidget {
 public:
  std::atomic<int> keys{0};
  std::atomic<int> resizes{0};

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
  void resizeEvent(QResizeEvent*) override { ++resizes; }
};

// Handles events on this thread until `done` or 30 s have passed.
bool pump_until(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

// Waits on the calling thread until `done` or 30 s have passed.
bool wait_until(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// A window with the keyboard's focus that has seen one key.
void show_with_focus(KeyWindow& window, zorvia_test::XTestKeyboard& keyboard) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  window.setFocusPolicy(Qt::StrongFocus);
  window.setGeometry(100, 100, 300, 200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(pump_until([&] { return window.isActiveWindow(); }));
  ASSERT_TRUE(keyboard.ok());
  // With nothing running, a key reaches the window.
  keyboard.press({}, XK_a);
  ASSERT_TRUE(pump_until([&] { return window.keys == 1; }));
}

TEST(BusyCursorPaintWhileOnScreen, TheUsersKeysWaitUntilTheWorkEnds) {
  KeyWindow window;
  zorvia_test::XTestKeyboard keyboard;
  ASSERT_NO_FATAL_FAILURE(show_with_focus(window, keyboard));

  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(x), 0);
  const auto id = static_cast<xcb_window_t>(window.winId());
  const int resizes_before = window.resizes;
  int keys_during = 0;
  {
    BusyCursor busy;
    keys_during = busy.paint_while([&] {
      keyboard.press({}, XK_b);  // the server has it when this returns
      // A resize made after the key reaches the program behind it: once the
      // window has seen the resize, the key has come in too.
      const std::uint32_t width = 310;
      xcb_configure_window(x, id, XCB_CONFIG_WINDOW_WIDTH, &width);
      xcb_flush(x);
      if (!wait_until([&] { return window.resizes > resizes_before; })) return -1;
      // The X events that follow the resize come in meanwhile, so none is
      // left to wake the event loop once the work is done.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return window.keys.load();
    });
  }
  xcb_disconnect(x);
  EXPECT_EQ(keys_during, 1) << "-1: the window never saw the resize";
  EXPECT_TRUE(pump_until([&] { return window.keys == 2; }));
}

TEST(BusyCursorAnswerWhileOnScreen, TheUsersKeysReachTheWindowWhileTheWorkRuns) {
  KeyWindow window;
  zorvia_test::XTestKeyboard keyboard;
  ASSERT_NO_FATAL_FAILURE(show_with_focus(window, keyboard));
  bool seen_during = false;
  {
    BusyCursor busy(BusyCursor::Kind::working);
    seen_during = busy.answer_while([&] {
      keyboard.press({}, XK_b);
      return wait_until([&] { return window.keys == 2; });
    });
  }
  EXPECT_TRUE(seen_during) << "the key came in after the work";
  EXPECT_EQ(window.keys, 2);
}

}  // namespace
}  // namespace platform::forms
