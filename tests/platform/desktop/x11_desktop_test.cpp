// The X11 desktop against a real X server (a private Xvfb). Other programs'
// windows, grabs and a window manager are played by a second X connection
// of this test, which the server treats as another client.

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/desktop/desktop.h"
#include "tests/platform/desktop/hotkey_contract.h"
#include "tests/platform/desktop/window_contract.h"
#include "tests/platform/desktop/x11_test_client.h"

namespace platform::desktop {
namespace {

// xcb hands out events, replies and errors as malloc'ed blocks that the caller owns, so they have
// to go back through free() and not through delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

// A second client on the same server: another program's windows, grabs,
// or a window manager.
class OtherClient {
 public:
  // With no display name xcb takes the one from the environment. xcb_connect gives a connection
  // object even when it fails, so the failure shows only in xcb_connection_has_error. In that case
  // root_ stays XCB_NONE and the tests have to ask ok() before anything else.
  explicit OtherClient(const char* display = nullptr) {
    int n = 0;
    c_ = xcb_connect(display, &n);
    if (xcb_connection_has_error(c_) == 0) {
      auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
      // n is the screen number in the display name. The iterator starts at screen 0, so ":5.1"
      // gives n = 1 and one step to the second root.
      for (int i = 0; i < n; ++i) xcb_screen_next(&it);
      root_ = it.data->root;
    }
  }
  // Needed after a failed connect as well, since the connection object still has to be freed.
  // Closing a live connection makes the server destroy this client's windows and drop its grabs,
  // so a test that stops halfway leaves none behind. Properties it set on the root do stay.
  ~OtherClient() { xcb_disconnect(c_); }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  bool ok() const { return xcb_connection_has_error(c_) == 0; }
  xcb_window_t root() const { return root_; }
  xcb_connection_t* conn() const { return c_; }

  xcb_atom_t atom(const char* name) {
    // The 0 is only_if_exists, so a name nobody has used yet is created instead of giving
    // XCB_NONE. The server keeps one table for all clients, so the desktop under test gets the
    // same number for the same name.
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> r(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : XCB_NONE;
  }

  // A window under parent (default: the root), above its siblings.
  xcb_window_t create_window(bool map, std::uint32_t event_mask = 0, xcb_window_t parent = XCB_NONE) {
    // The id is made on the client's side, without asking the server. Another client can use it
    // only once the server has carried out the create request, which is what the sync() before the
    // return waits for.
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {event_mask};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent == XCB_NONE ? root_ : parent, 10, 10, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    if (map) xcb_map_window(c_, w);
    sync();
    return w;
  }

  void destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    sync();
  }

  // Format 8 counts in bytes, and the length travels with the data, so NUL bytes inside the value
  // are kept. WM_CLASS needs that, being two strings that each end in a NUL.
  void set_bytes(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, std::string_view bytes) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, prop, type, 8, static_cast<std::uint32_t>(bytes.size()),
                        bytes.data());
    sync();
  }

  // Format 32 counts in 32-bit values, not in bytes: {1, 0} is sent as length 2. An empty vector
  // leaves the property present but empty, which differs from delete_property().
  void set_values(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, const std::vector<std::uint32_t>& v) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, prop, type, 32, static_cast<std::uint32_t>(v.size()), v.data());
    sync();
  }

  void delete_property(xcb_window_t w, xcb_atom_t prop) {
    xcb_delete_property(c_, w, prop);
    sync();
  }

  std::uint8_t map_state(xcb_window_t w) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
    // 0xff is none of the X map states, so a window that no longer exists can be told from one
    // that is merely unmapped.
    return r ? r->map_state : 0xff;
  }

  xcb_window_t focus() {
    std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> r(
        xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return r ? r->focus : XCB_NONE;
  }

  void set_focus(xcb_window_t w) {
    // The server refuses the focus to a window that is not viewable, so the window has to be
    // mapped first, with its parents.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sync();
  }

  // True when the server granted the grab.
  bool grab(xcb_keycode_t key, std::uint16_t modifiers) {
    // The server refuses a key and modifier combination that another client already holds on the
    // same window. The checked request waits for that verdict, so the grab is in place, or known
    // to be refused, when this returns. Each modifier combination is a grab of its own and has to
    // be released with the same modifiers.
    xcb_generic_error_t* err = xcb_request_check(
        c_, xcb_grab_key_checked(c_, 0, root_, modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::free(err);
    return err == nullptr;
  }

  void ungrab(xcb_keycode_t key, std::uint16_t modifiers) {
    xcb_ungrab_key(c_, key, root_, modifiers);
    sync();
  }

  // Every event the server sent before now.
  std::vector<Event> events() {
    // xcb_poll_for_queued_event looks only at what has already been read from the socket. The
    // reply awaited in sync() comes after every event the server sent earlier, so reading it
    // brings those into the queue first.
    sync();
    std::vector<Event> out;
    while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(c_)) out.emplace_back(ev);
    return out;
  }

  // The server handles the requests of one connection in order, so an answer to this harmless
  // question means that all requests sent before it were carried out. The answer itself is thrown
  // away.
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  // Hears of the top-level windows of every client as they go.
  void watch_top_levels() {
    const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // This replaces the whole event mask this connection has on the root. Called while a
    // PretendWindowManager uses the same client, it would take away the redirect the manager lives
    // on.
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, mask);
    sync();
  }

  // Whether the server has told (after watch_top_levels) that w is gone:
  // another client's destroy is done when the server says so, not when
  // that client has sent it.
  bool heard_destroyed(xcb_window_t w) {
    // events() empties the queue, so a notice found here is remembered in destroyed_ and a later
    // call for the same window still says true. Other events are dropped, including the
    // destruction of a window not asked about in this call.
    for (const Event& ev : events()) {
      // The top bit marks an event that a client sent with SendEvent. Masking it off leaves the
      // bare event type, and the tests below do the same.
      if ((ev->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
          reinterpret_cast<const xcb_destroy_notify_event_t*>(ev.get())->window == w) {
        destroyed_ = w;
      }
    }
    return destroyed_ == w;
  }

 private:
  xcb_window_t destroyed_ = XCB_NONE;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
};

// Gives each test a fresh desktop and a second client on the same display. A skip or a fatal
// failure in SetUp() keeps the test body from running, so the tests use both without checking them
// again.
class X11DesktopTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display (run under scripts/with-xvfb)";
    desktop = make_desktop();
    ASSERT_TRUE(desktop->available());
    ASSERT_TRUE(other.ok());
  }

  // Lets the event loop run until done() holds, at most timeout_ms.
  bool wait_for(const std::function<bool()>& done, std::int64_t timeout_ms = 30000) {
    const std::int64_t deadline = clock->monotonic_ms() + timeout_ms;
    for (;;) {
      // Events are handled before done() is asked, and done() before the deadline is looked at, so
      // the condition is tried at least once and a success in the last round still counts.
      scheduler->process_events();
      if (done()) return true;
      if (clock->monotonic_ms() > deadline) return false;
      scheduler->sleep_ms(5);
    }
  }

  std::optional<WindowInfo> info_of(WindowId id) {
    // Asks the desktop for a new list on each call, so the answer is the state at that moment.
    // Nothing comes back for a window that is not listed, which the tests use to see that it has
    // gone.
    for (auto& w : desktop->windows())
      if (w.id == id) return w;
    return std::nullopt;
  }

  // Members are destroyed from the last to the first: the second client goes before the desktop,
  // and the desktop before the scheduler.
  std::unique_ptr<clock::Clock> clock = clock::make_system_clock();
  // Although the member above is called clock too, clock:: still means the namespace, because a
  // name before :: is looked up only among namespaces, types and templates.
  std::unique_ptr<clock::Scheduler> scheduler = clock::make_qt_scheduler();
  std::unique_ptr<Desktop> desktop;
  OtherClient other;
};

TEST_F(X11DesktopTest, QtWindowWithChineseTitleIsFoundByTitleAndClass) {
  const QString title = QString::fromUtf8("演示计时 — 第一张幻灯片");
  const std::string utf8 = title.toStdString();
  QWidget w;
  w.setWindowTitle(title);
  w.resize(200, 100);
  w.show();
  ASSERT_TRUE(wait_for([&] { return desktop->find_by_title(utf8).has_value(); }));

  const WindowInfo found = *desktop->find_by_title(utf8);
  EXPECT_EQ(found.class_name, QCoreApplication::applicationName().toStdString());
  EXPECT_EQ(found.pid, static_cast<std::int64_t>(getpid()));
  EXPECT_EQ(found.id, static_cast<WindowId>(w.winId()));
  // The title may be found before the window is mapped, so visibility is waited for with new lists
  // instead of being read from the copy in found.
  EXPECT_TRUE(wait_for([&] { return info_of(found.id) && info_of(found.id)->visible; }));
  EXPECT_FALSE(found.minimised);
  EXPECT_EQ(desktop->find_by_title_prefix("演示计时")->id, found.id);

  // Only class and process are compared, not the id, as this program may have more than one window
  // of that class.
  const auto by_class = desktop->find_by_class(found.class_name);
  ASSERT_TRUE(by_class.has_value());
  EXPECT_EQ(by_class->class_name, found.class_name);
  EXPECT_EQ(by_class->pid, found.pid);

  w.hide();
  EXPECT_TRUE(wait_for([&] { return info_of(found.id) && !info_of(found.id)->visible; }));
}

TEST_F(X11DesktopTest, TitlesAndClassesFromEachKindOfProperty) {
  const xcb_atom_t utf8 = other.atom("UTF8_STRING");
  const xcb_atom_t net_name = other.atom("_NET_WM_NAME");
  struct Case {
    const char* what;
    std::string net_wm_name;  // empty: not set
    std::string wm_name;
    xcb_atom_t wm_name_type;
    std::string expected;
  };
  // Properties of type STRING hold Latin-1, where the byte E9 is é. The desktop has to give it as
  // UTF-8, so that one byte becomes the two bytes C3 A9 in the expected title.
  const Case cases[] = {
      {"UTF-8 name wins over the old one", "幻灯片放映 - [计划.pptx]", "old", XCB_ATOM_STRING,
       "幻灯片放映 - [计划.pptx]"},
      {"Latin-1 old name", "", std::string("Caf\xe9 menu"), XCB_ATOM_STRING, "Café menu"},
      {"old name typed UTF-8", "", "WPS演示 幻灯片放映", utf8, "WPS演示 幻灯片放映"},
      {"no name", "", "", XCB_NONE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const xcb_window_t w = other.create_window(true);
    // The length is spelled out because a plain literal would end at its first NUL. "probe" with
    // its NUL is 6 bytes and "ZorviaProbe" with its NUL is 12, together 18. The first string is
    // the instance and the second the class, and the class is what has to be reported.
    other.set_bytes(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string("probe\0ZorviaProbe\0", 18));
    if (!c.net_wm_name.empty()) other.set_bytes(w, net_name, utf8, c.net_wm_name);
    // For the last case neither name property is set at all, so it covers a missing title and not
    // an empty one.
    if (c.wm_name_type != XCB_NONE) other.set_bytes(w, XCB_ATOM_WM_NAME, c.wm_name_type, c.wm_name);
    const auto found = info_of(w);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->title, c.expected);
    EXPECT_EQ(found->class_name, "ZorviaProbe");
    // No _NET_WM_PID was set on the window, and an unknown process is reported as 0.
    EXPECT_EQ(found->pid, 0);
    EXPECT_TRUE(found->visible);
    other.destroy(w);
    EXPECT_FALSE(info_of(w).has_value());
  }
}

TEST_F(X11DesktopTest, WithoutAWindowManagerTheClientsInsideFramesAreListedTopmostFirst) {
  // A reparenting manager that publishes no list: its frames stand under
  // the root, the clients (with WM_STATE) one or two levels inside them.
  const xcb_atom_t wm_state = other.atom("WM_STATE");
  const xcb_window_t plain = other.create_window(true);
  const xcb_window_t frame = other.create_window(true);
  const xcb_window_t client = other.create_window(true, 0, frame);
  const xcb_window_t nested_frame = other.create_window(true);
  const xcb_window_t inner = other.create_window(true, 0, nested_frame);
  const xcb_window_t deep_client = other.create_window(true, 0, inner);
  const xcb_window_t upper_client = other.create_window(true, 0, nested_frame);
  // WM_STATE is what a window manager puts on the clients it manages, and here it is the only
  // thing that tells a client from a frame. The values stand for the normal state and no icon
  // window.
  for (xcb_window_t w : {client, deep_client, upper_client}) other.set_values(w, wm_state, wm_state, {1, 0});

  // The display may hold other windows, so the list is narrowed to these. A newer sibling lies
  // above an older one, so from the top nested_frame comes first, giving upper_client and then
  // deep_client inside inner. After it come frame, giving client, and plain. The frames and inner
  // must not appear themselves.
  const std::vector<xcb_window_t> ours = {plain, frame, client, nested_frame, inner, deep_client, upper_client};
  std::vector<xcb_window_t> listed;
  for (const WindowInfo& w : desktop->windows()) {
    const auto id = static_cast<xcb_window_t>(w.id);
    if (std::find(ours.begin(), ours.end(), id) != ours.end()) listed.push_back(id);
  }
  // A window without clients inside stands for itself.
  EXPECT_EQ(listed, (std::vector<xcb_window_t>{upper_client, deep_client, client, plain}));
  // Destroying a frame destroys the windows inside it, so the clients need no call of their own.
  for (xcb_window_t w : {nested_frame, frame, plain}) other.destroy(w);
}

TEST_F(X11DesktopTest, EscapeReachesTheChosenWindowOnly) {
  const std::uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
  // Both windows ask for key events, and this one has the focus. If Esc went by way of the focus,
  // it would land here and show up in the list of seen events.
  const xcb_window_t focused = other.create_window(true, keys);
  const xcb_window_t target = other.create_window(true, keys);
  other.set_focus(focused);
  other.events();  // nothing but what follows

  ASSERT_EQ(desktop->send_escape(target), Status::ok);
  zorvia_test::XTestKeyboard kb;
  const unsigned esc = kb.keycode(XK_Escape);

  std::vector<std::pair<xcb_window_t, std::uint8_t>> seen;
  for (auto& ev : other.events()) {
    const std::uint8_t type = ev->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) continue;
    // Key press and key release events have the same layout in xcb, so one cast serves both.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev.get());
    EXPECT_EQ(key->detail, esc);
    seen.emplace_back(key->event, type);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<xcb_window_t, std::uint8_t>>{{target, XCB_KEY_PRESS},
                                                                      {target, XCB_KEY_RELEASE}}));
  EXPECT_EQ(other.focus(), focused);  // the focus was not moved to do it

  other.destroy(target);
  EXPECT_EQ(desktop->send_escape(target), Status::not_found);
  other.destroy(focused);
}

TEST_F(X11DesktopTest, ActivationWithoutWindowManagerRaisesAndFocuses) {
  const xcb_window_t a = other.create_window(true);
  // Created last, b is on top already, so activating it first proves only the focus. Activating a
  // afterwards, from below b, proves the raise.
  const xcb_window_t b = other.create_window(true);
  EXPECT_EQ(desktop->activate(b), Status::ok);
  EXPECT_EQ(other.focus(), b);
  EXPECT_EQ(desktop->windows().front().id, b);  // topmost now
  EXPECT_EQ(desktop->activate(a), Status::ok);
  EXPECT_EQ(other.focus(), a);
  EXPECT_EQ(desktop->windows().front().id, a);
  EXPECT_EQ(desktop->restore(a), Status::ok);  // not minimised: nothing to do
  other.destroy(a);
  other.destroy(b);
  EXPECT_EQ(desktop->activate(a), Status::not_found);
  EXPECT_EQ(desktop->restore(a), Status::not_found);
}

// The second client plays an EWMH window manager: it redirects map requests
// and receives the activation requests sent to the root.
class PretendWindowManager {
 public:
  explicit PretendWindowManager(OtherClient& wm) : wm_(wm) {
    const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT};
    // The server lets only one client at a time redirect the children of a window. The request is
    // refused when a real window manager runs on the display, and ok() reports that so the tests
    // can skip.
    xcb_generic_error_t* err =
        xcb_request_check(wm_.conn(), xcb_change_window_attributes_checked(wm_.conn(), wm_.root(), XCB_CW_EVENT_MASK, mask));
    ok_ = err == nullptr;
    std::free(err);
    if (!ok_) return;
    // By the EWMH convention the root names a check window and that window names itself. A client
    // that finds both knows the manager is alive and that the root's property is not left over
    // from a dead one.
    check_ = wm_.create_window(false);
    const xcb_atom_t check_atom = wm_.atom("_NET_SUPPORTING_WM_CHECK");
    wm_.set_values(check_, check_atom, XCB_ATOM_WINDOW, {check_});
    wm_.set_values(wm_.root(), check_atom, XCB_ATOM_WINDOW, {check_});
    wm_.set_values(wm_.root(), wm_.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, {wm_.atom("_NET_ACTIVE_WINDOW")});
  }
  ~PretendWindowManager() {
    // Without the redirect the root's properties belong to somebody else's manager and must stay.
    // With it they have to be removed by hand, since root properties outlive the client that set
    // them and the next test would find traces of a manager that is gone.
    if (!ok_) return;
    for (const char* p : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST_STACKING"})
      wm_.delete_property(wm_.root(), wm_.atom(p));
    // An empty mask gives the redirect back, so windows mapped by other clients are shown directly
    // again.
    const std::uint32_t mask[] = {0};
    xcb_change_window_attributes(wm_.conn(), wm_.root(), XCB_CW_EVENT_MASK, mask);
    wm_.destroy(check_);
  }
  bool ok() const { return ok_; }

 private:
  OtherClient& wm_;
  bool ok_ = false;
  xcb_window_t check_ = XCB_NONE;
};

TEST_F(X11DesktopTest, WithAWindowManagerItsListAndRequestsAreUsed) {
  PretendWindowManager wm(other);
  if (!wm.ok()) GTEST_SKIP() << "a window manager already runs on this display";
  const xcb_window_t iconic = other.create_window(false);
  // This map request goes through at once, because the redirect applies to the requests of other
  // clients and not to those of the client that holds it.
  const xcb_window_t normal = other.create_window(true);
  const xcb_atom_t wm_state = other.atom("WM_STATE");
  other.set_values(iconic, wm_state, wm_state, {3, 0});
  other.set_values(normal, wm_state, wm_state, {1, 0});
  other.set_bytes(normal, other.atom("_NET_WM_NAME"), other.atom("UTF8_STRING"), "讲课 - WPS 2019");
  other.set_values(other.root(), other.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, {iconic, normal});
  // Empties the queue, so that the requests collected further down can only come from the calls in
  // between.
  other.events();

  // Only the manager's clients, topmost first.
  const auto list = desktop->windows();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, normal);
  EXPECT_EQ(list[0].title, "讲课 - WPS 2019");
  EXPECT_FALSE(list[0].minimised);
  EXPECT_EQ(list[1].id, iconic);
  EXPECT_TRUE(list[1].minimised);

  EXPECT_EQ(desktop->activate(normal), Status::ok);
  EXPECT_EQ(desktop->restore(iconic), Status::ok);
  EXPECT_EQ(desktop->restore(normal), Status::ok);  // shown already: nothing asked

  const xcb_atom_t active = other.atom("_NET_ACTIVE_WINDOW");
  // Each entry ends in 1 when the request named the expected window and in 0 otherwise. The
  // manager here answers nothing, so this checks what the desktop asks for, and a needless request
  // for the shown window would add a third entry.
  std::vector<std::string> requests;
  for (auto& ev : other.events()) {
    const std::uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev.get());
      if (m->type == active) requests.push_back("activate " + std::to_string(m->window == normal));
    } else if (type == XCB_MAP_REQUEST) {
      auto* m = reinterpret_cast<xcb_map_request_event_t*>(ev.get());
      requests.push_back("map " + std::to_string(m->window == iconic));
    }
  }
  EXPECT_EQ(requests, (std::vector<std::string>{"activate 1", "map 1"}));
  other.destroy(iconic);
  other.destroy(normal);
}

// Other programs' windows are made by the second client, which also plays
// a small EWMH window manager: it keeps the stacking list, shows a window
// whose map request or activation request comes, and counts the Esc
// presses the windows receive.
class X11WindowWorld final : public WindowWorld {
 public:
  X11WindowWorld(Desktop& desk, OtherClient& other) : desk_(desk), other_(other), wm_(other) {
    // Publishes an empty list from the start, so a manager with no clients is visible before the
    // first window opens. When another manager owns the root, nothing is written there.
    if (wm_.ok()) publish();
  }
  bool ok() const { return wm_.ok(); }

  Desktop& desktop() override { return desk_; }

  WindowId open(const WindowSpec& spec) override {
    // The window starts unmapped and gets its properties before it is shown and published, so the
    // list never names a window that is only half described.
    const xcb_window_t w = other_.create_window(false, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE);
    other_.set_bytes(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                     std::string("instance") + '\0' + spec.class_name + '\0');
    // An empty title or a pid of 0 leaves the property out altogether, as for the contract's
    // panel. The desktop has to report the missing values as "" and 0.
    if (*spec.title != '\0') other_.set_bytes(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), spec.title);
    if (spec.pid != 0)
      other_.set_values(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {static_cast<std::uint32_t>(spec.pid)});
    if (spec.dock)
      other_.set_values(w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_DOCK")});
    // The back of stacking_ is the top. X also puts a new window above its siblings, so the list
    // and the real stacking start out alike.
    stacking_.push_back(w);
    if (spec.minimised)
      iconify(w);
    else
      show(w);
    publish();
    return w;
  }

  void close(WindowId id) override {
    const auto w = static_cast<xcb_window_t>(id);
    // Taken off the published list before it is destroyed, so the list does not name a window that
    // no longer exists.
    std::erase(stacking_, w);
    publish();
    other_.destroy(w);
  }

  void retitle(WindowId id, const std::string& title) override {
    other_.set_bytes(static_cast<xcb_window_t>(id), atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
  }

  // stacking_ is left alone, so a minimised window keeps its place in the order, as the contract's
  // order steps expect.
  void minimise(WindowId id) override { iconify(static_cast<xcb_window_t>(id)); }

  void settle() override {
    // Events are taken from the queue once and handled in the order they came. Key presses are
    // therefore counted here too, or a settle() made for another step would lose them.
    for (const Event& ev : other_.events()) {
      const std::uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_MAP_REQUEST) {
        show(reinterpret_cast<const xcb_map_request_event_t*>(ev.get())->window);
      } else if (type == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<const xcb_client_message_event_t*>(ev.get());
        if (m->type != atom("_NET_ACTIVE_WINDOW")) continue;
        show(m->window);
        // Moving the window to the back makes it topmost. With show, edit, wps and panel opened in
        // that order, activating show leaves edit, wps, panel, show, which is listed from the top
        // as "show panel wps edit".
        std::erase(stacking_, m->window);
        stacking_.push_back(m->window);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        // Raises the real window too, so that the server's stacking agrees with the published
        // list.
        xcb_configure_window(other_.conn(), m->window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        other_.set_focus(m->window);
        publish();
      } else if (type == XCB_KEY_PRESS) {
        // Only presses are counted. The window also receives the release, and counting both would
        // make one Esc two.
        ++escapes_[reinterpret_cast<const xcb_key_press_event_t*>(ev.get())->event];
      }
    }
  }

  std::size_t escapes_to(WindowId id) override {
    // Handles what is still queued first, so an Esc sent in the step before is counted. A window
    // that never had one gets a fresh entry of 0.
    settle();
    return escapes_[static_cast<xcb_window_t>(id)];
  }

 private:
  xcb_atom_t atom(const char* name) {
    // Each name is asked of the server once; later calls find it in the map and save the round
    // trip.
    auto [it, added] = atoms_.try_emplace(name, XCB_NONE);
    if (added) it->second = other_.atom(name);
    return it->second;
  }
  // ICCCM's normal and iconic states; a minimised window is unmapped.
  void show(xcb_window_t w) {
    other_.set_values(w, atom("WM_STATE"), atom("WM_STATE"), {1, 0});
    // The hidden state is the only one this manager ever sets, so the whole property can go
    // instead of one entry being taken out.
    other_.delete_property(w, atom("_NET_WM_STATE"));
    xcb_map_window(other_.conn(), w);
    other_.sync();
  }
  void iconify(xcb_window_t w) {
    other_.set_values(w, atom("WM_STATE"), atom("WM_STATE"), {3, 0});
    other_.set_values(w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, {atom("_NET_WM_STATE_HIDDEN")});
    xcb_unmap_window(other_.conn(), w);
    other_.sync();
  }
  // Published bottom first, as window managers do.
  void publish() {
    std::vector<std::uint32_t> ids(stacking_.begin(), stacking_.end());
    other_.set_values(other_.root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, ids);
  }

  Desktop& desk_;
  OtherClient& other_;
  // Declared after other_, which it uses, and destroyed before it. Its destructor clears the
  // root's properties when the world ends.
  PretendWindowManager wm_;
  std::vector<xcb_window_t> stacking_;
  std::map<std::string, xcb_atom_t> atoms_;
  std::map<xcb_window_t, std::size_t> escapes_;
};

TEST_F(X11DesktopTest, KeepsTheWindowContract) {
  X11WindowWorld world(*desktop, other);
  if (!world.ok()) GTEST_SKIP() << "a window manager already runs on this display";
  run_window_contract(world);
}

TEST_F(X11DesktopTest, DockWindowsAreHiddenAndExactlyThoseRestored) {
  const xcb_atom_t type = other.atom("_NET_WM_WINDOW_TYPE");
  const xcb_atom_t dock = other.atom("_NET_WM_WINDOW_TYPE_DOCK");
  const xcb_atom_t normal_type = other.atom("_NET_WM_WINDOW_TYPE_NORMAL");
  const xcb_window_t shown_dock = other.create_window(true);
  // This dock is down before anything is hidden. If restoring mapped every dock instead of just
  // those that hiding took away, it would come up and the test would notice.
  const xcb_window_t unmapped_dock = other.create_window(false);
  const xcb_window_t app = other.create_window(true);
  other.set_values(shown_dock, type, XCB_ATOM_ATOM, {dock});
  other.set_values(unmapped_dock, type, XCB_ATOM_ATOM, {dock});
  other.set_values(app, type, XCB_ATOM_ATOM, {normal_type});

  struct Expect {
    std::uint8_t shown_dock, unmapped_dock, app;
  };
  auto states = [&] {
    return Expect{other.map_state(shown_dock), other.map_state(unmapped_dock), other.map_state(app)};
  };
  auto expect = [&](Expect e, const char* when) {
    SCOPED_TRACE(when);
    const Expect now = states();
    EXPECT_EQ(now.shown_dock, e.shown_dock);
    EXPECT_EQ(now.unmapped_dock, e.unmapped_dock);
    EXPECT_EQ(now.app, e.app);
  };
  constexpr auto up = XCB_MAP_STATE_VIEWABLE;
  constexpr auto down = XCB_MAP_STATE_UNMAPPED;

  // The states are read straight after the call, without waiting, so the desktop's requests must
  // have reached the server by the time it returns.
  EXPECT_EQ(desktop->hide_taskbar(), Status::ok);
  expect({down, down, up}, "hidden");
  EXPECT_EQ(desktop->restore_taskbar(), Status::ok);
  expect({up, down, up}, "restored");

  // A desktop that goes away restores what it hid.
  EXPECT_EQ(desktop->hide_taskbar(), Status::ok);
  expect({down, down, up}, "hidden again");
  desktop.reset();
  expect({up, down, up}, "after the desktop went away");

  desktop = make_desktop();
  other.destroy(shown_dock);
  other.destroy(unmapped_dock);
  EXPECT_EQ(desktop->hide_taskbar(), Status::ok);  // no docks: nothing to do
  expect({0xff, 0xff, up}, "without docks");
  EXPECT_EQ(desktop->restore_taskbar(), Status::ok);
  other.destroy(app);
}

// One key combination written twice: modifiers and key as register_hotkey() takes them, held and
// keysym as the simulated keyboard presses them. For Alt+Shift+K the desktop gets the capital 'K',
// while the keyboard presses the plain k key with Shift held.
struct HotkeyCase {
  const char* what;
  unsigned modifiers;
  int key;
  std::vector<unsigned long> held;  // keysyms pressed around the key
  unsigned long keysym;
};

TEST_F(X11DesktopTest, HotkeysAreDeliveredWhenPressed) {
  zorvia_test::XTestKeyboard kb;
  ASSERT_TRUE(kb.ok());
  std::vector<int> delivered;
  desktop->set_hotkey_handler([&](int id) { delivered.push_back(id); });

  const HotkeyCase cases[] = {
      {"F2", mod_none, key_f(2), {}, XK_F2},
      {"F12", mod_none, key_f(12), {}, XK_F12},
      {"Ctrl+3", mod_ctrl, '3', {XK_Control_L}, XK_3},
      {"Alt+Shift+K", mod_alt | mod_shift, 'K', {XK_Alt_L, XK_Shift_L}, XK_k},
      {"Ctrl+Num 7", mod_ctrl, key_numpad(7), {XK_Control_L}, XK_KP_7},
  };
  int id = 1;
  for (const HotkeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier hotkeys stay registered while the later ones are pressed, so the comparison with
    // {id} also shows that none of them answers to the wrong key.
    ASSERT_EQ(desktop->register_hotkey(id, c.modifiers, c.key), Status::ok);
    delivered.clear();
    kb.press(c.held, c.keysym);
    EXPECT_TRUE(wait_for([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<int>{id});
    ++id;
  }
  for (int i = 1; i < id; ++i) EXPECT_EQ(desktop->unregister_hotkey(i), Status::ok);
}

// Another program is a second X client grabbing the key; the user's
// presses come through XTest.
class X11HotkeyWorld final : public HotkeyWorld {
 public:
  X11HotkeyWorld(Desktop& desk, OtherClient& other, std::function<bool(const std::function<bool()>&)> wait)
      : desk_(desk), other_(other), wait_(std::move(wait)) {
    // The handler points back to this object, so the world must stay where it is for as long as
    // hotkeys may be delivered.
    desk_.set_hotkey_handler([this](int id) { delivered_.push_back(id); });
  }
  Desktop& desktop() override { return desk_; }
  void hold_by_other(int f) override { ASSERT_TRUE(other_.grab(keycode(f), 0)); }
  void release_by_other(int f) override { other_.ungrab(keycode(f), 0); }
  std::vector<int> press(int f) override {
    // Ids of earlier presses are dropped first. If nothing arrives in time the result is empty, so
    // the contract step fails as well as the expectation here.
    delivered_.clear();
    // The keysyms of the function keys are consecutive, so F4 is XK_F1 + 3.
    kb_.press({}, XK_F1 + static_cast<unsigned long>(f - 1));
    EXPECT_TRUE(wait_([&] { return !delivered_.empty(); })) << "nothing delivered for F" << f;
    return delivered_;
  }

 private:
  xcb_keycode_t keycode(int f) const {
    return static_cast<xcb_keycode_t>(kb_.keycode(XK_F1 + static_cast<unsigned long>(f - 1)));
  }
  Desktop& desk_;
  OtherClient& other_;
  std::function<bool(const std::function<bool()>&)> wait_;
  zorvia_test::XTestKeyboard kb_;
  std::vector<int> delivered_;
};

TEST_F(X11DesktopTest, KeepsTheHotkeyContract) {
  // Lends the fixture's protected wait_for() to the world, with its default timeout.
  X11HotkeyWorld world(*desktop, other, [this](const std::function<bool()>& done) { return wait_for(done); });
  run_hotkey_contract(world);
}

TEST_F(X11DesktopTest, HotkeyIgnoresLockKeysButNotOtherModifiers) {
  zorvia_test::XTestKeyboard kb;
  ASSERT_TRUE(kb.ok());
  std::vector<int> delivered;
  desktop->set_hotkey_handler([&](int id) { delivered.push_back(id); });
  ASSERT_EQ(desktop->register_hotkey(1, mod_none, key_f(2)), Status::ok);

  // Shift+F2 is not F2; the plain F2 after it is delivered once.
  kb.press({XK_Shift_L}, XK_F2);
  // That nothing happens cannot be waited for, so this press marks the end. A delivery for
  // Shift+F2 would come ahead of this one and make the list longer than one.
  kb.press({}, XK_F2);
  EXPECT_TRUE(wait_for([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered, std::vector<int>{1});

  // With NumLock and CapsLock on, F2 is still F2.
  for (unsigned long lock : {XK_Num_Lock, XK_Caps_Lock}) {
    delivered.clear();
    // A lock key that is on counts as a modifier, and X matches a grab's modifiers exactly. A grab
    // of plain F2 alone would miss the press that follows.
    kb.press({}, lock);
    kb.press({}, XK_F2);
    kb.press({}, lock);  // back off
    EXPECT_TRUE(wait_for([&] { return !delivered.empty(); })) << "lock keysym " << lock;
    EXPECT_EQ(delivered, std::vector<int>{1});
  }

  // Once released, the key is not ours any more.
  EXPECT_EQ(desktop->unregister_hotkey(1), Status::ok);
  // The server grants this only if the desktop has really given up its grab.
  EXPECT_TRUE(other.grab(kb.keycode(XK_F2), 0));
  other.ungrab(kb.keycode(XK_F2), 0);
}

TEST_F(X11DesktopTest, HotkeyHeldByAnotherProcessIsTaken) {
  ASSERT_EQ(desktop->register_hotkey(1, mod_none, key_f(2)), Status::ok);
  // The server does not refuse a client a key that the same client already holds, so this answer
  // has to come from the desktop's own record of its hotkeys.
  ASSERT_EQ(desktop->register_hotkey(2, mod_none, key_f(2)), Status::taken);  // ours already, under id 1

  QProcess tryer;
  tryer.start(QStringLiteral(ZORVIA_HOTKEY_HOLDER), {QStringLiteral("try"), QStringLiteral("2")});
  ASSERT_TRUE(tryer.waitForFinished(20000));
  EXPECT_EQ(tryer.readAllStandardOutput().trimmed().toStdString(), "taken");
  EXPECT_EQ(desktop->unregister_hotkey(1), Status::ok);

  // The other way round: the other process holds F6 until its input closes.
  QProcess holder;
  holder.start(QStringLiteral(ZORVIA_HOTKEY_HOLDER), {QStringLiteral("hold"), QStringLiteral("6")});
  // The holder prints its line after it has registered the key, so once "ok" is read F6 is held.
  ASSERT_TRUE(holder.waitForReadyRead(20000));
  ASSERT_EQ(holder.readLine().trimmed().toStdString(), "ok");
  EXPECT_EQ(desktop->register_hotkey(3, mod_none, key_f(6)), Status::taken);
  EXPECT_EQ(desktop->unregister_hotkey(3), Status::not_found);  // a refused key is not held
  // End of input ends the holder's read loop. When the process exits, the server closes its
  // connection and frees the key, so the exit is awaited before F6 is asked for again.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(20000));
  EXPECT_EQ(desktop->register_hotkey(3, mod_none, key_f(6)), Status::ok);
  EXPECT_EQ(desktop->unregister_hotkey(3), Status::ok);
}

TEST_F(X11DesktopTest, RefusedHotkeyLeavesNoPartialGrab) {
  zorvia_test::XTestKeyboard kb;
  const xcb_keycode_t f7 = static_cast<xcb_keycode_t>(kb.keycode(XK_F7));
  // Which modifier bit NumLock has depends on the keyboard mapping, so it is looked up and not
  // assumed.
  const std::uint16_t num = static_cast<std::uint16_t>(kb.numlock_mask());
  // Another client holds F7 only while CapsLock is on.
  ASSERT_TRUE(other.grab(f7, XCB_MOD_MASK_LOCK));
  // The key is wanted in four lock states: none, CapsLock, NumLock and both. One is refused here,
  // so the whole registration has to fail and the grabs already granted for the others have to be
  // given back.
  EXPECT_EQ(desktop->register_hotkey(1, mod_none, key_f(7)), Status::taken);
  EXPECT_EQ(desktop->unregister_hotkey(1), Status::not_found);
  // Every other lock state of F7 is free again.
  for (std::uint16_t mods : {std::uint16_t{0}, num, static_cast<std::uint16_t>(num | XCB_MOD_MASK_LOCK)}) {
    EXPECT_TRUE(other.grab(f7, mods)) << "modifiers " << mods;
    // Released again at once, or the test's own grab would get in the way of the registration at
    // the end.
    other.ungrab(f7, mods);
  }
  other.ungrab(f7, XCB_MOD_MASK_LOCK);
  EXPECT_EQ(desktop->register_hotkey(1, mod_none, key_f(7)), Status::ok);
  EXPECT_EQ(desktop->unregister_hotkey(1), Status::ok);
}

TEST_F(X11DesktopTest, HandlerMayChangeHotkeysWhileTheyAreDelivered) {
  zorvia_test::XTestKeyboard kb;
  int calls = 0;
  // The handler removes the very hotkey being delivered and puts the same id on F9, so the desktop
  // cannot rely on its entry once the handler has been called. F8 makes the first call, and only a
  // working new registration lets F9 make the second.
  desktop->set_hotkey_handler([&](int id) {
    ++calls;
    desktop->unregister_hotkey(id);
    desktop->register_hotkey(id, mod_none, key_f(9));
  });
  ASSERT_EQ(desktop->register_hotkey(1, mod_none, key_f(8)), Status::ok);
  kb.press({}, XK_F8);
  ASSERT_TRUE(wait_for([&] { return calls == 1; }));
  kb.press({}, XK_F9);
  EXPECT_TRUE(wait_for([&] { return calls == 2; }));
  EXPECT_EQ(desktop->unregister_hotkey(1), Status::ok);
}

TEST_F(X11DesktopTest, ScreenAndWorkAreaOfTheDisplay) {
  Screens s = desktop->screens();
  ASSERT_EQ(s.status, Status::ok);
  EXPECT_EQ(s.primary, (Rect{0, 0, 1280, 800}));
  // With no published work area, the whole primary screen counts as free.
  EXPECT_EQ(s.work_area, s.primary);
  EXPECT_FALSE(s.extended.has_value());

  // A panel manager publishes the free area per virtual desktop.
  const xcb_atom_t workarea = other.atom("_NET_WORKAREA");
  const xcb_atom_t current = other.atom("_NET_CURRENT_DESKTOP");
  // Four numbers for each virtual desktop: x, y, width and height. While no current desktop is
  // published the first four apply; with the current desktop at 1 it is the second four, so y
  // becomes 30 and the height 770.
  other.set_values(other.root(), workarea, XCB_ATOM_CARDINAL, {0, 0, 1280, 760, 0, 30, 1280, 770});
  EXPECT_EQ(desktop->screens().work_area, (Rect{0, 0, 1280, 760}));
  other.set_values(other.root(), current, XCB_ATOM_CARDINAL, {1});
  EXPECT_EQ(desktop->screens().work_area, (Rect{0, 30, 1280, 770}));
  // Root properties outlive this client, and later tests on the same display would see them.
  other.delete_property(other.root(), workarea);
  other.delete_property(other.root(), current);

  // Two monitors side by side, the right one primary.
  if (!zorvia_test::add_monitor("ZORVIA-LEFT", 0, 0, 480, 800, false)) GTEST_SKIP() << "no RandR 1.5";
  ASSERT_TRUE(zorvia_test::add_monitor("ZORVIA-RIGHT", 480, 0, 800, 800, true));
  s = desktop->screens();
  // The monitors are removed before the results are checked, so a failed assertion cannot leave
  // them to the tests that follow.
  zorvia_test::delete_monitor("ZORVIA-LEFT");
  zorvia_test::delete_monitor("ZORVIA-RIGHT");
  EXPECT_EQ(s.primary, (Rect{480, 0, 800, 800}));
  EXPECT_EQ(s.work_area, s.primary);
  ASSERT_TRUE(s.extended.has_value());
  EXPECT_EQ(*s.extended, (Rect{0, 0, 480, 800}));
}

// A server of its own with two classic Xinerama screens.
class OwnXvfb {
 public:
  // With -displayfd the server picks a free display number itself and writes it to the pipe once
  // it is ready, so reading the number also waits for the start. If anything fails display() stays
  // empty, and the tests check for that.
  explicit OwnXvfb(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      std::vector<char*> raw;
      // These pointers lead into the strings of argv, which stay valid until exec replaces the
      // process. The list has to end in a null pointer.
      for (auto& a : argv) raw.push_back(a.data());
      raw.push_back(nullptr);
      execvp("Xvfb", raw.data());
      // Reached only when exec failed. _exit ends the child without running the cleanup of the
      // test program it was forked from.
      _exit(127);
    }
    // The parent has to close its copy of the write end. Otherwise a child that dies early would
    // not show as end of file, and the read loop would sit out its timeout.
    close(fds[1]);
    std::string number;
    // Reads a byte at a time up to the newline and waits at most 20 seconds for each. The bytes
    // "57\n" give the display name ":57".
    pollfd p{fds[0], POLLIN, 0};
    char ch = 0;
    while (poll(&p, 1, 20000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n') number.push_back(ch);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~OwnXvfb() {
    // pid_ is still -1 when the pipe or the fork failed, and kill() with -1 would signal every
    // process this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits until the server has really ended, which also means that a reset of this object
      // returns with the display gone.
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST_F(X11DesktopTest, ClassicXineramaScreensGiveTheExtendedScreen) {
  OwnXvfb server({"+xinerama", "-screen", "0", "1024x768x24", "-screen", "1", "800x600x24"});
  ASSERT_FALSE(server.display().empty());
  // Declared after the server, so the desktop is destroyed first, while its display still runs.
  auto two = make_desktop(server.display());
  ASSERT_TRUE(two->available());
  const Screens s = two->screens();
  EXPECT_EQ(s.status, Status::ok);
  EXPECT_EQ(s.primary, (Rect{0, 0, 1024, 768}));
  ASSERT_TRUE(s.extended.has_value());
  EXPECT_EQ(s.extended->width, 800);
  EXPECT_EQ(s.extended->height, 600);
}

// The window under a point of the root window, as the server finds it for a
// click there.
xcb_window_t window_at(OtherClient& c, int x, int y) {
  // Translating a point from the root to the root changes no coordinates. What counts is the child
  // in the reply, the topmost mapped window under the point, or XCB_NONE where only the root lies.
  std::unique_ptr<xcb_translate_coordinates_reply_t, FreeDeleter> r(xcb_translate_coordinates_reply(
      c.conn(), xcb_translate_coordinates(c.conn(), c.root(), c.root(), static_cast<std::int16_t>(x),
                                          static_cast<std::int16_t>(y)),
      nullptr));
  return r ? r->child : XCB_NONE;
}

// An input cover lies over what was there before and takes the clicks in
// its area, and only there; it is gone once destroyed. A compositor is seen
// by the owner of its selection.
TEST_F(X11DesktopTest, InputCoverTakesClicksOverItsAreaUntilDestroyed) {
  const xcb_window_t below = other.create_window(true, XCB_EVENT_MASK_BUTTON_PRESS);
  other.sync();
  // The window spans 10 to 110 across and 10 to 90 down, so the point (20, 20) lies inside it and
  // later inside the cover as well, while (450, 350) lies outside the 400 by 300 cover.
  ASSERT_EQ(window_at(other, 20, 20), below);
  Status st = Status::failed;
  auto cover = desktop->cover_input({0, 0, 400, 300}, &st);
  ASSERT_EQ(st, Status::ok);
  ASSERT_NE(cover, nullptr);
  other.sync();
  const xcb_window_t at = window_at(other, 20, 20);
  EXPECT_NE(at, below);
  EXPECT_NE(at, static_cast<xcb_window_t>(XCB_NONE));
  EXPECT_NE(window_at(other, 450, 350), at);
  // Has to come before the cover goes, since the server tells of a destruction only to clients
  // that had asked for it by then.
  other.watch_top_levels();
  cover.reset();
  ASSERT_TRUE(wait_for([&] { return other.heard_destroyed(at); })) << "the cover was not destroyed";
  EXPECT_EQ(window_at(other, 20, 20), below);
  EXPECT_EQ(desktop->cover_input({0, 0, 0, 10}, &st), nullptr);
  EXPECT_EQ(st, Status::invalid);

  EXPECT_FALSE(desktop->has_compositor());
  const xcb_window_t owner = other.create_window(false);
  // The compositor's selection of screen 0.
  const std::string compositor_selection = "_NET_WM_CM_S" + std::to_string(0);
  // A selection needs just a window as its owner, not a mapped one. When that window is destroyed
  // below, the server drops the ownership too.
  xcb_set_selection_owner(other.conn(), owner, other.atom(compositor_selection.c_str()), XCB_CURRENT_TIME);
  other.sync();
  EXPECT_TRUE(desktop->has_compositor());
  other.destroy(owner);
  other.destroy(below);
}

TEST_F(X11DesktopTest, LostServerMakesEveryCallNotAvailable) {
  auto server = std::make_unique<OwnXvfb>(std::vector<std::string>{"-screen", "0", "640x480x24"});
  ASSERT_FALSE(server->display().empty());
  auto d = make_desktop(server->display());
  ASSERT_TRUE(d->available());
  ASSERT_EQ(d->register_hotkey(1, mod_none, key_f(2)), Status::ok);
  // Here the server goes first on purpose and d stays behind with a dead connection. Its calls,
  // and later its destructor, have to cope with that.
  server.reset();
  EXPECT_EQ(d->windows().size(), 0u);  // notices the connection is gone
  scheduler->process_events();         // the dead socket must not spin the loop or crash
  EXPECT_FALSE(d->available());
  EXPECT_EQ(d->register_hotkey(2, mod_none, key_f(3)), Status::not_available);
  EXPECT_EQ(d->screens().status, Status::not_available);
}

}  // namespace
}  // namespace platform::desktop
