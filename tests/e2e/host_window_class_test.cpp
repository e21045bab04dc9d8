// The host's windows as the X server sees them being made: the clock finds
// the document and slide-show windows by title and class together, so a
// window must carry its host class before it carries its title. A window
// titled while it still had the toolkit's class could be found with the
// wrong one by anybody looking at that moment.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/services/services.h"

namespace {

// Every change of WM_CLASS and _NET_WM_NAME on this process's windows, in the
// order the X server made them (the toolkit asks for property changes on
// its own windows).
class PropertyOrder final : public QAbstractNativeEventFilter {
 public:
  explicit PropertyOrder(xcb_connection_t* conn) : conn_(conn), net_wm_name_(atom("_NET_WM_NAME")) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->atom == XCB_ATOM_WM_CLASS) changes[change->window].push_back('C');
    if (change->atom == net_wm_name_) changes[change->window].push_back('T');
    return false;
  }

  // Per window: C for a class change, T for a title change.
  std::map<xcb_window_t, std::string> changes;

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(strlen(name)), name),
                                        nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return a;
  }
  xcb_connection_t* conn_;
  xcb_atom_t net_wm_name_;
};

void pump_until(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(HostWindowClass, EveryWindowHasItsClassBeforeItsTitle) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_TRUE(x11 && x11->connection()) << "runs on an X server";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  qputenv("ZORVIA_REGISTRY", dir.filePath("registry.db").toUtf8());
  std::string error;
  auto services = platform::Services::native(&error);
  ASSERT_TRUE(services) << error;

  PropertyOrder order(x11->connection());
  qApp->installNativeEventFilter(&order);
  {
    zorvia_host::Host host(*services, zorvia_host::Options{});
    auto& model = host.model();
    auto& document = model.open(dir.filePath("deck.pptx").toStdString(), {"One", "Two"});
    model.start_show(document);
    // The last change seen is the show's title, made after its class.
    pump_until([&] {
      int titled = 0;
      for (const auto& [window, seen] : order.changes) titled += seen.find('T') != std::string::npos;
      return titled >= 2;
    });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  }
  qApp->removeNativeEventFilter(&order);

  int windows = 0;
  for (const auto& [window, seen] : order.changes) {
    const auto last_class = seen.rfind('C');
    if (last_class == std::string::npos) continue;
    ++windows;
    EXPECT_NE(seen.find('T', last_class), std::string::npos)
        << "window " << window << " was titled before it got its class (changes " << seen << ")";
  }
  EXPECT_GE(windows, 2) << "the document and the show windows";
}

}  // namespace
