// The X11 desktop, on an xcb connection of its own (not Qt's), so it works
// whatever Qt platform plugin runs and every request's error comes back to
// the request that caused it instead of a process-wide error handler.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <set>

#include "platform/desktop/desktop.h"

namespace platform::desktop {
namespace {

// xcb hands out replies as malloc'd blocks, so they must go back through free(), not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The values index both kAtomNames and atoms_, so a new atom needs its name at the same position
// in kAtomNames. A_COUNT must stay last, as it sizes both arrays.
enum AtomIndex {
  A_NET_CLIENT_LIST,
  A_NET_CLIENT_LIST_STACKING,
  A_NET_SUPPORTING_WM_CHECK,
  A_NET_SUPPORTED,
  A_NET_ACTIVE_WINDOW,
  A_NET_WM_NAME,
  A_NET_WM_PID,
  A_NET_WM_STATE,
  A_NET_WM_STATE_HIDDEN,
  A_NET_WM_WINDOW_TYPE,
  A_NET_WM_WINDOW_TYPE_DOCK,
  A_NET_WORKAREA,
  A_NET_CURRENT_DESKTOP,
  A_UTF8_STRING,
  A_COMPOUND_TEXT,
  A_WM_STATE,
  A_COUNT
};

constexpr std::array<const char*, A_COUNT> kAtomNames = {
    "_NET_CLIENT_LIST",     "_NET_CLIENT_LIST_STACKING", "_NET_SUPPORTING_WM_CHECK",
    "_NET_SUPPORTED",       "_NET_ACTIVE_WINDOW",        "_NET_WM_NAME",
    "_NET_WM_PID",          "_NET_WM_STATE",             "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE",  "_NET_WM_WINDOW_TYPE_DOCK",  "_NET_WORKAREA",
    "_NET_CURRENT_DESKTOP", "UTF8_STRING",               "COMPOUND_TEXT",
    "WM_STATE",
};

constexpr std::uint16_t kModShift = XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t kModCtrl = XCB_MOD_MASK_CONTROL;
constexpr std::uint16_t kModAlt = XCB_MOD_MASK_1;
constexpr std::uint16_t kModLock = XCB_MOD_MASK_LOCK;
// The modifiers that tell hotkeys apart. drain_events() masks the event state with this, which
// drops Caps Lock, Num Lock and the mouse button bits.
constexpr std::uint16_t kHotkeyMods = kModShift | kModCtrl | kModAlt;
constexpr std::uint32_t kIconicState = 3;  // ICCCM WM_STATE value

// Letters map to the lower-case keysyms, which name the unshifted key: 'C' gives XK_a + 2, that is
// XK_c. Whatever matches no earlier range is taken for a function key, so the key must have passed
// is_hotkey_key() first, as register_hotkey() sees to.
xcb_keysym_t keysym_for(int key) {
  if (key >= 'A' && key <= 'Z') return XK_a + static_cast<xcb_keysym_t>(key - 'A');
  if (key >= '0' && key <= '9') return XK_0 + static_cast<xcb_keysym_t>(key - '0');
  if (key >= key_numpad(0) && key <= key_numpad(9)) return XK_KP_0 + static_cast<xcb_keysym_t>(key - key_numpad(0));
  return XK_F1 + static_cast<xcb_keysym_t>(key - key_f(1));
}

std::uint16_t x_modifiers(unsigned modifiers) {
  std::uint16_t m = 0;
  if (modifiers & mod_alt) m |= kModAlt;
  if (modifiers & mod_ctrl) m |= kModCtrl;
  if (modifiers & mod_shift) m |= kModShift;
  return m;
}

std::string latin1_to_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (unsigned char c : in) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough for the
      // upper half: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

Rect intersect(const Rect& a, const Rect& b) {
  const int x1 = std::max(a.x, b.x);
  const int y1 = std::max(a.y, b.y);
  const int x2 = std::min(a.x + a.width, b.x + b.width);
  const int y2 = std::min(a.y + a.height, b.y + b.height);
  // Rectangles that merely touch count as disjoint, and the result is then an empty Rect, which
  // callers recognise by its zero width.
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

// A property copied out of its reply, so it outlives the reply. The meaning of the bytes depends
// on format, the unit size in bits (8, 16 or 32).
struct Property {
  xcb_atom_t type = XCB_NONE;
  std::uint8_t format = 0;
  std::string bytes;

  // Gives an empty list for a property of another format, so callers test for emptiness instead of
  // checking the format. xcb packs 32-bit units into 4 bytes each, whatever the size of a long,
  // hence the division by 4.
  std::vector<std::uint32_t> values32() const {
    std::vector<std::uint32_t> v;
    if (format != 32) return v;
    v.resize(bytes.size() / 4);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 4);  // an empty list has no buffer to copy into
    return v;
  }
};

// Look-ups send their questions first and collect the answers afterwards, while changes use
// checked requests whose error check() turns into a Status. Calls that talk to the server test
// alive() first, since an xcb connection that has failed does not recover. Hotkey presses take
// another road: from the socket, or from a scheduled look at the queue, through drain_events() to
// handler_.
class X11Desktop final : public Desktop {
 public:
  // Takes over the connection, which must be a working one: the destructor disconnects it.
  X11Desktop(xcb_connection_t* conn, int screen_number) : conn_(conn), screen_number_(screen_number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // The roots are a linked run of variable-sized records, so the wanted screen is reached by
    // stepping, not by indexing.
    for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
    screen_ = it.data;
    root_ = screen_->root;

    // The questions for the names go out together and the replies are read in a second loop, so
    // start-up costs about one round trip instead of one per atom.
    std::array<xcb_intern_atom_cookie_t, A_COUNT> cookies{};
    for (int i = 0; i < A_COUNT; ++i)
      cookies[i] = xcb_intern_atom(conn_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < A_COUNT; ++i) {
      Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(conn_, cookies[i], nullptr));
      // An atom that could not be had stays XCB_NONE, and construction goes on.
      atoms_[i] = r ? r->atom : XCB_NONE;
    }
    keysyms_ = xcb_key_symbols_alloc(conn_);

    // Extension data belongs to xcb's own cache, so it is held by a plain pointer and must not be
    // freed.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(conn_, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
      Reply<xcb_randr_query_version_reply_t> v(
          xcb_randr_query_version_reply(conn_, xcb_randr_query_version(conn_, 1, 5), nullptr));
      // The monitor list that randr_monitors() asks for came with RandR 1.5. With an older server
      // the flag stays false and screens() turns to Xinerama or the root size.
      randr_monitors_ = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
    }
    const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(conn_, &xcb_xinerama_id);
    xinerama_ = xinerama != nullptr && xinerama->present;

    // Hotkey presses arrive on this connection; the notifier brings them to
    // the UI thread's event loop.
    if (QCoreApplication::instance() != nullptr) {
      // Receiver for the notifier's signal and for the queued calls of schedule_drain(). Deleting
      // it cancels both, so no drain can run on a destroyed desktop. Without a Qt application
      // neither object exists and key events are not read.
      context_ = std::make_unique<QObject>();
      notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(conn_), QSocketNotifier::Read);
      QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { drain_events(); });
    }
  }

  ~X11Desktop() override {
    // The panels must come back however the program ends its use of us.
    if (!hidden_docks_.empty()) restore_taskbar();
    // The notifier goes before the disconnect because that closes the descriptor it watches. The
    // connection goes last, as the steps before it still use it.
    notifier_.reset();
    context_.reset();
    if (keysyms_ != nullptr) xcb_key_symbols_free(keysyms_);
    xcb_disconnect(conn_);
  }

  bool available() const override { return alive(); }

  Screens screens() const override {
    Screens s;
    if (!alive()) return s;
    // RandR knows the primary monitor; a server running classic Xinerama
    // over several screens reports one RandR monitor, so Xinerama's heads
    // count when only they show more than one.
    std::size_t randr_primary = 0;
    // The index is written only if a monitor is flagged as primary, so without such a flag the
    // first one counts.
    std::vector<Rect> randr = randr_monitors(randr_primary);
    std::vector<Rect> monitors;
    std::size_t primary = 0;
    if (randr.size() >= 2) {
      monitors = std::move(randr);
      primary = randr_primary;
    } else {
      std::vector<Rect> heads = xinerama_heads();
      // With one RandR monitor and two Xinerama heads the heads win. With one of each the RandR
      // monitor is kept.
      if (heads.size() >= 2 || randr.empty()) {
        // Xinerama flags no primary head, so primary stays 0 and the first head is taken.
        monitors = std::move(heads);
      } else {
        monitors = std::move(randr);
        primary = randr_primary;
      }
    }
    // Neither extension gave an answer: the whole root window counts as one monitor. This also
    // guarantees that the index below has an element to reach.
    if (monitors.empty()) monitors.push_back({0, 0, screen_->width_in_pixels, screen_->height_in_pixels});

    s.status = Status::ok;
    s.primary = monitors[primary];
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      // The first monitor that is not the primary becomes the extended one, and further monitors
      // are not reported.
      if (i != primary) {
        s.extended = monitors[i];
        break;
      }
    }

    // The panels' reserved space, as the window manager publishes it for
    // the current desktop.
    s.work_area = s.primary;
    // Stays 0 when the property is missing, which picks the first desktop's work area.
    std::size_t desktop = 0;
    if (auto cur = get_property(root_, atoms_[A_NET_CURRENT_DESKTOP], 1)) {
      auto v = cur->values32();
      if (!v.empty()) desktop = v[0];
    }
    if (auto wa = get_property(root_, atoms_[A_NET_WORKAREA], 4096)) {
      auto v = wa->values32();
      // The property holds x, y, width and height for one desktop after another. Desktop 1 reads
      // values 4 to 7 and so needs at least 8. A shorter list leaves the work area equal to the
      // primary monitor.
      if (v.size() >= 4 * (desktop + 1)) {
        const std::uint32_t* r = &v[4 * desktop];
        // The published area may span several monitors, so it is cut to the primary one: 3840 by
        // 1050 at the origin over a 1920 by 1080 primary gives 1920 by 1050.
        const Rect area = intersect(s.primary, {static_cast<int>(r[0]), static_cast<int>(r[1]),
                                                static_cast<int>(r[2]), static_cast<int>(r[3])});
        // No overlap with the primary monitor says nothing useful about it, so the whole monitor
        // stays the work area.
        if (area.width > 0) s.work_area = area;
      }
    }
    return s;
  }

  std::vector<WindowInfo> windows() const override {
    if (!alive()) return {};
    return describe(top_level_ids());
  }

  Status restore(WindowId id) override {
    if (!alive()) return Status::not_available;
    // describe() drops windows that no longer exist, so an empty result for a single id means the
    // window is gone.
    auto info = describe({static_cast<xcb_window_t>(id)});
    if (info.empty()) return Status::not_found;
    // A window that is not minimised needs no request, and its place in the stacking order is left
    // alone.
    if (!info[0].minimised) return Status::ok;
    // A client leaves the iconic state by mapping its window; the window
    // manager sees the map request and shows it normally.
    return check(xcb_map_window_checked(conn_, static_cast<xcb_window_t>(id)));
  }

  // Brings a window to the front in one of two ways: by asking the window manager when it supports
  // the request, else by mapping, raising and focusing it directly. With a window manager, ok
  // means that the request was delivered, not that the manager has followed it.
  Status activate(WindowId id) override {
    if (!alive()) return Status::not_available;
    const auto w = static_cast<xcb_window_t>(id);
    auto info = describe({w});
    if (info.empty()) return Status::not_found;
    // A minimised window is mapped first, which asks for the normal state, before the request to
    // make it active.
    if (info[0].minimised) {
      if (Status st = check(xcb_map_window_checked(conn_, w)); st != Status::ok) return st;
    }
    if (wm_supports(atoms_[A_NET_ACTIVE_WINDOW])) {
      xcb_client_message_event_t ev{};
      ev.response_type = XCB_CLIENT_MESSAGE;
      ev.format = 32;
      ev.window = w;
      ev.type = atoms_[A_NET_ACTIVE_WINDOW];
      ev.data.data32[0] = 2;  // source: a pager-like tool acting for the user
      ev.data.data32[1] = XCB_CURRENT_TIME;
      // The message names the window but is sent to the root, with the two substructure masks,
      // because that is where a window manager listens for such requests.
      return check(xcb_send_event_checked(conn_, 0, root_,
                                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                          reinterpret_cast<const char*>(&ev)));
    }
    // No window manager to ask: raise and focus it ourselves.
    if (Status st = check(xcb_map_window_checked(conn_, w)); st != Status::ok) return st;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    if (Status st = check(xcb_configure_window_checked(conn_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above));
        st != Status::ok)
      return st;
    // Focus comes last because the server refuses it for a window that is not viewable, so the
    // window has to be mapped before. If the window later disappears, the focus falls back to its
    // parent.
    return check(xcb_set_input_focus_checked(conn_, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME));
  }

  Status send_escape(WindowId id) override {
    if (!alive()) return Status::not_available;
    const auto w = static_cast<xcb_window_t>(id);
    // The attributes themselves are not used. The question only finds out whether the window
    // exists, so that a missing one gives not_found.
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, w), nullptr));
    if (!attrs) return Status::not_found;
    const xcb_keycode_t keycode = keycode_for(XK_Escape);
    if (keycode == 0) return Status::failed;
    // A full key stroke needs both events, press before release. An error on the press ends the
    // call without sending the release.
    for (bool press : {true, false}) {
      xcb_key_press_event_t ev{};
      ev.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
      ev.detail = keycode;
      ev.time = XCB_CURRENT_TIME;
      ev.root = root_;
      ev.event = w;
      ev.child = XCB_NONE;
      ev.same_screen = 1;
      // SendEvent carries exactly 32 bytes, and xcb copies that many from the pointer whatever the
      // type of the struct.
      static_assert(sizeof(ev) == 32);
      // The event goes straight to the window without moving the keyboard focus. The mask picks
      // the clients that selected this kind of key event on it.
      const Status st = check(xcb_send_event_checked(
          conn_, 0, w, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
          reinterpret_cast<const char*>(&ev)));
      if (st != Status::ok) return st;
    }
    return Status::ok;
  }

  // Works in three steps: refuse what is invalid or already ours under another id, grab the new
  // key in its lock variants, and only then let go of the old one. hotkeys_ changes only after the
  // new grabs have all succeeded.
  Status register_hotkey(int id, unsigned modifiers, int key) override {
    if (!alive()) return Status::not_available;
    if (id < 1 || (modifiers & ~mod_all) != 0 || !is_hotkey_key(key)) return Status::invalid;
    for (auto& [other, grab] : hotkeys_)
      if (other != id && grab.modifiers == modifiers && grab.key == key) return Status::taken;
    // An id that holds a key keeps it until the new one is held: a change
    // that is refused leaves the old key working.
    const auto held = hotkeys_.find(id);
    // Nothing to change, so the existing grabs are left in place without asking the server.
    if (held != hotkeys_.end() && held->second.modifiers == modifiers && held->second.key == key) return Status::ok;

    // The key is grabbed by key code, which depends on the keyboard mapping in force now. The lock
    // list stays empty until the grabs have succeeded.
    Grab grab{modifiers, key, keycode_for(keysym_for(key)), x_modifiers(modifiers), {}};
    if (grab.keycode == 0) return Status::failed;  // no key on this keyboard makes it

    const std::vector<std::uint16_t> variants = lock_variants();
    std::vector<xcb_void_cookie_t> cookies;
    // The requests are sent together and checked afterwards, so several variants cost little more
    // than one wait.
    for (std::uint16_t lock : variants)
      cookies.push_back(xcb_grab_key_checked(conn_, 0, root_, grab.x_modifiers | lock, grab.keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    Status result = Status::ok;
    for (auto cookie : cookies) {
      // The loop goes through the remaining cookies even after an error, so each request's outcome
      // is collected here.
      if (xcb_generic_error_t* err = xcb_request_check(conn_, cookie)) {
        const Status st = err->error_code == XCB_ACCESS ? Status::taken : Status::failed;
        // Taken outranks failed: if one variant fails for another reason and a later one is held
        // by another client, the caller hears taken.
        if (result == Status::ok || st == Status::taken) result = st;
        std::free(err);
      }
    }
    if (result != Status::ok) {
      // Another client holds one of the lock variants: hold none of them.
      ungrab(grab, variants);
      // Waiting for the checks may have left key events in xcb's queue, on the refused path as
      // well as on the successful one.
      schedule_drain();
      return result;
    }
    // Remembers the variants grabbed now, so a later release names the same ones even if Num Lock
    // has moved to another modifier since.
    grab.locks = variants;
    // (Two keys the keyboard makes with one key code share the grab.)
    if (held != hotkeys_.end() &&
        (held->second.keycode != grab.keycode || held->second.x_modifiers != grab.x_modifiers))
      ungrab(held->second, held->second.locks);
    hotkeys_[id] = grab;
    schedule_drain();
    return Status::ok;
  }

  Status unregister_hotkey(int id) override {
    if (!alive()) return Status::not_available;
    auto it = hotkeys_.find(id);
    if (it == hotkeys_.end()) return Status::not_found;
    ungrab(it->second, it->second.locks);
    hotkeys_.erase(it);
    return Status::ok;
  }

  void set_hotkey_handler(std::function<void(int id)> handler) override { handler_ = std::move(handler); }

  Status hide_taskbar() override {
    if (!alive()) return Status::not_available;
    // Starts from the windows the manager lists and adds the root's children that are not among
    // them, so a panel found both ways is handled once.
    std::vector<xcb_window_t> candidates = top_level_ids();
    // Panels are often unmanaged windows straight under the root.
    for (xcb_window_t w : root_children())
      if (std::find(candidates.begin(), candidates.end(), w) == candidates.end()) candidates.push_back(w);

    // Two lists of cookies run parallel to candidates: entry i of each belongs to window i.
    // Sending the questions before reading an answer avoids a wait per window.
    std::vector<xcb_get_property_cookie_t> types;
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    for (xcb_window_t w : candidates) {
      types.push_back(ask(w, atoms_[A_NET_WM_WINDOW_TYPE], 64));
      attrs.push_back(xcb_get_window_attributes(conn_, w));
    }
    Status result = Status::ok;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      // Both replies are collected before the tests below, so a skipped window leaves no answer
      // behind in xcb's queue.
      auto type = take(types[i]);
      Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(conn_, attrs[i], nullptr));
      // A panel that is already unmapped is passed over and not remembered, so restore_taskbar()
      // does not bring up one that we did not hide.
      if (!type || !a || a->map_state == XCB_MAP_STATE_UNMAPPED) continue;
      // The type is a list, because a window may name several kinds in order of preference. Being
      // a dock anywhere in the list is enough.
      auto v = type->values32();
      if (std::find(v.begin(), v.end(), atoms_[A_NET_WM_WINDOW_TYPE_DOCK]) == v.end()) continue;
      const Status st = check(xcb_unmap_window_checked(conn_, candidates[i]));
      // Only panels that were really unmapped are remembered. One that vanished meanwhile is no
      // failure, and another error is reported at the end while the loop goes on with the other
      // panels.
      if (st == Status::ok)
        hidden_docks_.insert(candidates[i]);
      else if (st != Status::not_found)
        result = st;
    }
    return result;
  }

  Status restore_taskbar() override {
    if (!alive()) {
      // Without a connection the ids can no longer be used, so they are forgotten.
      hidden_docks_.clear();
      return Status::not_available;
    }
    Status result = Status::ok;
    // An error with one panel does not stop the others from being mapped again. The last such
    // error becomes the result.
    for (xcb_window_t w : hidden_docks_) {
      const Status st = check(xcb_map_window_checked(conn_, w));
      if (st != Status::ok && st != Status::not_found) result = st;  // a panel that has gone stays gone
    }
    hidden_docks_.clear();
    return result;
  }

  bool has_compositor() const override {
    if (!alive()) return false;
    // By convention a compositing manager owns a selection named after its screen, _NET_WM_CM_S0
    // on screen 0, so an owner means that one is running.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen_number_);
    // The argument 1 asks for the atom only if it exists. If no client ever made the name, nobody
    // can own the selection, and asking does not create it.
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 1, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
  }

  // An InputOnly window: it has no pixels at all, so it shows nothing
  // whatever the display can blend, and it takes the pointer events over
  // its area. Override-redirect keeps window managers from framing it.
  std::unique_ptr<InputCover> cover_input(const Rect& area, Status* status) override {
    // The status pointer is optional, so results go through this helper, which skips a null one.
    const auto report = [&](Status st) {
      if (status) *status = st;
    };
    if (!alive() || area.width <= 0 || area.height <= 0) {
      report(alive() ? Status::invalid : Status::not_available);
      return nullptr;
    }
    const xcb_window_t w = xcb_generate_id(conn_);
    // The values must stand in the order of their mask bits, lowest first: override-redirect, then
    // the event mask. Selecting the button events makes the clicks end at this window instead of
    // passing on to its parent, the root.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    // The protocol carries positions and sizes in 16 bits. A width of 70000 is cut to 65535 before
    // the cast, which would otherwise wrap it to 4464.
    Status st = check(xcb_create_window_checked(
        conn_, 0, w, root_, static_cast<std::int16_t>(area.x), static_cast<std::int16_t>(area.y),
        static_cast<std::uint16_t>(std::min(area.width, 65535)), static_cast<std::uint16_t>(std::min(area.height, 65535)),
        0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values));
    if (st == Status::ok) st = check(xcb_map_window_checked(conn_, w));
    report(st);
    if (st != Status::ok) {
      // Covers the case where the window was created but could not be mapped. If it was never
      // created, the error of this unchecked request turns up in the event queue, where
      // drain_events() frees it unused.
      xcb_destroy_window(conn_, w);
      // No reply is awaited, so the request has to be pushed out or it could sit in xcb's output
      // buffer.
      xcb_flush(conn_);
      return nullptr;
    }
    // From here on the returned object stands for the window: destroying it takes the cover off
    // the screen.
    return std::make_unique<X11Cover>(conn_, w);
  }

  Status switch_keyboard_layout(std::string_view) override {
    // The layout request only ever concerned the clock's own input; on X11
    // the layout is the user's choice for the whole session, so we leave it.
    return alive() ? Status::ok : Status::not_available;
  }

 private:
  // One registered hotkey in both forms: modifiers and key as the caller gave them, for comparing
  // registrations, and keycode and x_modifiers as the server knows them, for matching events and
  // releasing the grab.
  struct Grab {
    unsigned modifiers = 0;
    int key = 0;
    xcb_keycode_t keycode = 0;
    std::uint16_t x_modifiers = 0;
    std::vector<std::uint16_t> locks;
  };

  // Owns the window but merely borrows the connection.
  class X11Cover final : public InputCover {
   public:
    X11Cover(xcb_connection_t* conn, xcb_window_t w) : conn_(conn), w_(w) {}
    ~X11Cover() override {
      // The connection lives as long as the desktop, which outlives what the
      // program covers with it.
      if (xcb_connection_has_error(conn_) != 0) return;
      // Flushed at once, because otherwise the cover would go on taking clicks until some later
      // request emptied the output buffer.
      xcb_destroy_window(conn_, w_);
      xcb_flush(conn_);
    }

   private:
    xcb_connection_t* conn_;
    xcb_window_t w_;
  };

  bool alive() const { return xcb_connection_has_error(conn_) == 0; }

  // Returns an empty list when RandR cannot answer. The primary index is left alone unless a
  // monitor is flagged, so the caller must set it beforehand.
  std::vector<Rect> randr_monitors(std::size_t& primary) const {
    std::vector<Rect> out;
    if (!randr_monitors_) return out;
    Reply<xcb_randr_get_monitors_reply_t> r(
        xcb_randr_get_monitors_reply(conn_, xcb_randr_get_monitors(conn_, root_, 1), nullptr));
    if (!r) return out;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem > 0; xcb_randr_monitor_info_next(&it)) {
      if (it.data->width == 0 || it.data->height == 0) continue;
      // Taken before the push, the size is the index this monitor is about to get. It counts the
      // entries kept, so a skipped monitor of zero size does not shift it.
      if (it.data->primary) primary = out.size();
      out.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
    }
    return out;
  }

  std::vector<Rect> xinerama_heads() const {
    std::vector<Rect> out;
    if (!xinerama_) return out;
    Reply<xcb_xinerama_is_active_reply_t> active(
        xcb_xinerama_is_active_reply(conn_, xcb_xinerama_is_active(conn_), nullptr));
    // The extension can be present but switched off, and its heads are then not used.
    if (!active || !active->state) return out;
    Reply<xcb_xinerama_query_screens_reply_t> r(
        xcb_xinerama_query_screens_reply(conn_, xcb_xinerama_query_screens(conn_), nullptr));
    if (!r) return out;
    for (auto it = xcb_xinerama_query_screens_screen_info_iterator(r.get()); it.rem > 0;
         xcb_xinerama_screen_info_next(&it))
      if (it.data->width > 0 && it.data->height > 0)
        out.push_back({it.data->x_org, it.data->y_org, it.data->width, it.data->height});
    return out;
  }

  // Maps an error of a checked request to a status; waits for the server.
  Status check(xcb_void_cookie_t cookie) const {
    xcb_generic_error_t* err = xcb_request_check(conn_, cookie);
    // No error can also mean that the connection broke while waiting, so a missing error counts as
    // success only while the connection is alive.
    if (err == nullptr) return alive() ? Status::ok : Status::not_available;
    const std::uint8_t code = err->error_code;
    std::free(err);
    if (code == XCB_WINDOW) return Status::not_found;
    if (code == XCB_ACCESS) return Status::taken;
    return Status::failed;
  }

  // Only sends the question; the wait happens in take(), which must be called once for each
  // cookie. The length counts 4-byte units, so 1024 allows up to 4096 bytes, and a longer value
  // arrives cut off.
  xcb_get_property_cookie_t ask(xcb_window_t w, xcb_atom_t prop, std::uint32_t long_length) const {
    return xcb_get_property(conn_, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, long_length);
  }

  // Gives nullopt both when the window is gone and when it lacks the property. Callers that must
  // tell the two apart also ask for the window's attributes, as describe() does.
  std::optional<Property> take(xcb_get_property_cookie_t cookie) const {
    xcb_generic_error_t* err = nullptr;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(conn_, cookie, &err));
    std::free(err);
    if (!r || r->type == XCB_NONE) return std::nullopt;
    Property p;
    p.type = r->type;
    p.format = r->format;
    const int len = xcb_get_property_value_length(r.get());
    // A property that exists but holds nothing still comes back as a Property, with empty bytes.
    if (len > 0) p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())), static_cast<std::size_t>(len));
    return p;
  }

  // Asks and waits at once, for single questions. Loops over many windows use ask() and take()
  // apart.
  std::optional<Property> get_property(xcb_window_t w, xcb_atom_t prop, std::uint32_t long_length) const {
    return take(ask(w, prop, long_length));
  }

  std::vector<xcb_window_t> window_list(const std::optional<Property>& p) const {
    std::vector<xcb_window_t> out;
    // A property of another type is not read as window ids, so callers see an empty list.
    if (!p || p->type != XCB_ATOM_WINDOW) return out;
    for (std::uint32_t v : p->values32()) out.push_back(v);
    return out;
  }

  // The window manager's check window exists and points to itself.
  bool wm_present() const {
    auto p = get_property(root_, atoms_[A_NET_SUPPORTING_WM_CHECK], 1);
    auto ids = window_list(p);
    if (ids.empty()) return false;
    // A manager that died can leave its id on the root. The named window must therefore still
    // exist and carry the same id itself, or the claim is not believed.
    auto self = window_list(get_property(ids[0], atoms_[A_NET_SUPPORTING_WM_CHECK], 1));
    return !self.empty() && self[0] == ids[0];
  }

  bool wm_supports(xcb_atom_t atom) const {
    // The list of supported features can outlive the manager that wrote it, so it counts only
    // while a manager is present.
    if (!wm_present()) return false;
    auto p = get_property(root_, atoms_[A_NET_SUPPORTED], 4096);
    if (!p) return false;
    auto v = p->values32();
    return std::find(v.begin(), v.end(), atom) != v.end();
  }

  // The children of each window, topmost first; the questions go out
  // together, so the list costs one wait for the server, not one a window.
  std::vector<std::vector<xcb_window_t>> children_of_each(const std::vector<xcb_window_t>& ids) const {
    std::vector<xcb_query_tree_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (xcb_window_t w : ids) cookies.push_back(xcb_query_tree(conn_, w));
    std::vector<std::vector<xcb_window_t>> out(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(conn_, cookies[i], nullptr));
      // A window that has gone keeps an empty list in its place, so out stays aligned with ids.
      if (!r) continue;
      const xcb_window_t* c = xcb_query_tree_children(r.get());
      out[i].assign(c, c + xcb_query_tree_children_length(r.get()));
      std::reverse(out[i].begin(), out[i].end());  // the server lists bottom first
    }
    return out;
  }

  // One id in gives one list out, so front() has an element even when the query fails.
  std::vector<xcb_window_t> root_children() const { return children_of_each({root_}).front(); }

  // For each window, the client windows (those carrying WM_STATE) at or
  // below it, in order, looking at most depth levels down. A whole level is
  // asked at once: a busy server answers each wait slowly, and a desktop has
  // many windows.
  std::vector<std::vector<xcb_window_t>> clients_in_each(const std::vector<xcb_window_t>& ids, int depth) const {
    // WM_STATE is asked for its presence alone here. Its value is read in describe().
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (xcb_window_t w : ids) cookies.push_back(ask(w, atoms_[A_WM_STATE], 2));
    std::vector<std::vector<xcb_window_t>> out(ids.size());
    std::vector<std::size_t> deeper;  // the windows that are no clients
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (take(cookies[i])) {
        out[i].push_back(ids[i]);
      } else if (depth > 0) {
        // Remembers the position, not the id, so that what is found below can be put back in the
        // right slot of out.
        deeper.push_back(i);
      }
    }
    // Also ends the recursion: at depth 0 nothing is added to deeper, so the search goes no
    // further down.
    if (deeper.empty()) return out;
    std::vector<xcb_window_t> parents;
    parents.reserve(deeper.size());
    for (std::size_t i : deeper) parents.push_back(ids[i]);
    const std::vector<std::vector<xcb_window_t>> children = children_of_each(parents);
    std::vector<xcb_window_t> level;
    // The children of different parents are joined into one level, so the recursive call can ask
    // about them together.
    for (const auto& c : children) level.insert(level.end(), c.begin(), c.end());
    const std::vector<std::vector<xcb_window_t>> below = clients_in_each(level, depth - 1);
    // Walks through the joined level in step with the children lists. If frame F has children [P,
    // Q] and only Q is a client, below is [[], [Q]] and F's slot receives [Q].
    std::size_t next = 0;
    for (std::size_t k = 0; k < deeper.size(); ++k) {
      std::vector<xcb_window_t>& found = out[deeper[k]];
      for (std::size_t j = 0; j < children[k].size(); ++j, ++next) {
        found.insert(found.end(), below[next].begin(), below[next].end());
      }
    }
    return out;
  }

  // Tries three sources in turn: the manager's stacking list, its plain client list, and the
  // window tree itself. An empty list counts as no answer and leads to the next source.
  std::vector<xcb_window_t> top_level_ids() const {
    if (wm_present()) {
      auto stacking = window_list(get_property(root_, atoms_[A_NET_CLIENT_LIST_STACKING], 65536));
      if (!stacking.empty()) {
        std::reverse(stacking.begin(), stacking.end());  // published bottom first
        return stacking;
      }
      // This list is kept in the order the windows were first mapped, so it is passed on as it is
      // and says nothing about which window is on top.
      auto clients = window_list(get_property(root_, atoms_[A_NET_CLIENT_LIST], 65536));
      if (!clients.empty()) return clients;
    }
    // No list from a window manager: the root's children, or the client
    // windows inside a reparenting manager's frames.
    const std::vector<xcb_window_t> top = root_children();
    // A depth of 2 looks at the root's children and at two levels below them.
    const std::vector<std::vector<xcb_window_t>> clients = clients_in_each(top, 2);
    std::vector<xcb_window_t> out;
    for (std::size_t i = 0; i < top.size(); ++i) {
      // A top-level window without a client inside stands for itself. For a frame, the clients
      // take its place in the stacking order.
      if (clients[i].empty())
        out.push_back(top[i]);
      else
        out.insert(out.end(), clients[i].begin(), clients[i].end());
    }
    return out;
  }

  // Sends seven questions per window for the whole list, then reads the answers in the same order.
  // Windows that have vanished are left out, so the result can be shorter than ids and must be
  // matched by id, not by position.
  std::vector<WindowInfo> describe(const std::vector<xcb_window_t>& ids) const {
    struct Pending {
      xcb_get_window_attributes_cookie_t attrs;
      xcb_get_property_cookie_t wm_class, net_name, name, pid, wm_state, net_state;
    };
    std::vector<Pending> pending;
    pending.reserve(ids.size());
    for (xcb_window_t w : ids) {
      pending.push_back({xcb_get_window_attributes(conn_, w), ask(w, XCB_ATOM_WM_CLASS, 256),
                         ask(w, atoms_[A_NET_WM_NAME], 1024), ask(w, XCB_ATOM_WM_NAME, 1024),
                         ask(w, atoms_[A_NET_WM_PID], 1), ask(w, atoms_[A_WM_STATE], 2),
                         ask(w, atoms_[A_NET_WM_STATE], 64)});
    }
    std::vector<WindowInfo> out;
    out.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const Pending& p = pending[i];
      // The seven answers are collected before the check for a vanished window, so none of them is
      // left waiting in xcb.
      Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(conn_, p.attrs, nullptr));
      auto wm_class = take(p.wm_class);
      auto net_name = take(p.net_name);
      auto name = take(p.name);
      auto pid = take(p.pid);
      auto wm_state = take(p.wm_state);
      auto net_state = take(p.net_state);
      if (!attrs) continue;  // gone since it was listed

      WindowInfo info;
      info.id = ids[i];
      if (wm_class) {
        // "instance\0class\0"
        const std::string& b = wm_class->bytes;
        const std::size_t nul = b.find('\0');
        // For "xterm", NUL, "XTerm", NUL the first NUL is at 5 and the second at 11, so 11 - 6 = 5
        // characters are taken from position 6. Without a second NUL the count becomes huge and
        // substr() stops at the end of the text.
        if (nul != std::string::npos) info.class_name = b.substr(nul + 1, b.find('\0', nul + 1) - (nul + 1));
      }
      info.title = title_of(net_name, name);
      if (pid) {
        auto v = pid->values32();
        if (!v.empty()) info.pid = v[0];
      }
      // Viewable means that the window and its ancestors are mapped. One that is mapped inside an
      // unmapped frame does not count as visible.
      info.visible = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
      if (wm_state) {
        auto v = wm_state->values32();
        // The state is the first value of WM_STATE. Either this or the hidden state below marks
        // the window as minimised, since a manager may publish just one of them.
        if (!v.empty() && v[0] == kIconicState) info.minimised = true;
      }
      if (net_state) {
        auto v = net_state->values32();
        if (std::find(v.begin(), v.end(), atoms_[A_NET_WM_STATE_HIDDEN]) != v.end()) info.minimised = true;
      }
      out.push_back(std::move(info));
    }
    return out;
  }

  // Prefers the UTF-8 name and falls back to the older one, whose type decides how it is decoded.
  // A title in an encoding that is not handled comes out empty.
  std::string title_of(const std::optional<Property>& net_name, const std::optional<Property>& name) const {
    // Some clients include a closing NUL in the property, and what follows the first NUL is not
    // part of the title.
    auto cut = [](std::string s) {
      if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
      return s;
    };
    if (net_name && net_name->format == 8 && net_name->type == atoms_[A_UTF8_STRING]) return cut(net_name->bytes);
    if (!name || name->format != 8) return {};
    if (name->type == atoms_[A_UTF8_STRING]) return cut(name->bytes);
    if (name->type == XCB_ATOM_STRING) return latin1_to_utf8(cut(name->bytes));
    // Compound text without escape sequences is plain Latin-1; other
    // character sets in it are not read.
    if (name->type == atoms_[A_COMPOUND_TEXT] && name->bytes.find('\x1b') == std::string::npos)
      return latin1_to_utf8(cut(name->bytes));
    return {};
  }

  // Returns 0 when no key makes the symbol, which callers treat as a failure. When several keys
  // make it, the first one listed is used.
  xcb_keycode_t keycode_for(xcb_keysym_t sym) const {
    if (keysyms_ == nullptr) return 0;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(keysyms_, sym);
    const xcb_keycode_t code = codes != nullptr ? codes[0] : 0;
    std::free(codes);
    return code == XCB_NO_SYMBOL ? 0 : code;
  }

  // A grab names exact modifier states, so each hotkey is grabbed once per
  // combination of the lock modifiers the user may have on.
  std::vector<std::uint16_t> lock_variants() const {
    // Num Lock has no fixed modifier bit, so it is looked up in the mapping. Zero means that none
    // was found.
    std::uint16_t numlock = 0;
    const xcb_keycode_t num_code = keycode_for(XK_Num_Lock);
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(conn_, xcb_get_modifier_mapping(conn_), nullptr));
    if (map && num_code != 0) {
      // The reply is a flat table of eight modifiers with the same number of key code slots each,
      // so modifier mod starts at mod * per.
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
      const int per = map->keycodes_per_modifier;
      for (int mod = 0; mod < 8 && numlock == 0; ++mod)
        for (int k = 0; k < per; ++k)
          if (codes[mod * per + k] == num_code) {
            // The row number is the bit number: Num Lock in row 4 gives 1 << 4 = 16.
            numlock = static_cast<std::uint16_t>(1u << mod);
            break;
          }
    }
    std::vector<std::uint16_t> v{0, kModLock};
    // With Num Lock on 16 and Caps Lock on 2 the variants are 0, 2, 16 and 18. If both share one
    // bit, the first two already cover it.
    if (numlock != 0 && numlock != kModLock) {
      v.push_back(numlock);
      v.push_back(numlock | kModLock);
    }
    return v;
  }

  void ungrab(const Grab& grab, const std::vector<std::uint16_t>& locks) {
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : locks)
      cookies.push_back(xcb_ungrab_key_checked(conn_, grab.keycode, root_, grab.x_modifiers | lock));
    // Waits for the server to handle each release and discards errors, as there is nothing left to
    // undo. Freeing a null result is harmless.
    for (auto c : cookies) std::free(xcb_request_check(conn_, c));
  }

  // Replies we waited for may have pulled events into xcb's queue without
  // the socket becoming readable again; look at them from the event loop.
  void schedule_drain() {
    // The flag folds several requests into one queued call. Without a Qt application there is no
    // loop to run it, so nothing is queued.
    if (context_ == nullptr || drain_scheduled_) return;
    drain_scheduled_ = true;
    QMetaObject::invokeMethod(context_.get(), [this] { drain_events(); }, Qt::QueuedConnection);
  }

  // Runs from the notifier or from a queued call. It first empties the event queue, collecting the
  // ids that were pressed, and then calls the handler for each of them.
  void drain_events() {
    // Cleared before any handler runs, so a handler that registers a hotkey can schedule a fresh
    // drain.
    drain_scheduled_ = false;
    if (!alive()) {
      // A lost connection keeps the socket readable; stop watching it.
      if (notifier_) notifier_->setEnabled(false);
      return;
    }
    std::vector<int> pressed;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(conn_)) {
      // The top bit merely marks events made by another client's SendEvent, so it is removed
      // before the types are compared.
      const std::uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_KEY_PRESS) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(ev);
        // The state still contains the lock that was on: Ctrl with Num Lock arrives as 4 + 16 = 20
        // and is reduced to 4, which matches the registered modifiers.
        const std::uint16_t mods = key->state & kHotkeyMods;
        for (auto& [id, grab] : hotkeys_)
          if (grab.keycode == key->detail && grab.x_modifiers == mods) pressed.push_back(id);
      } else if (type == XCB_MAPPING_NOTIFY && keysyms_ != nullptr) {
        // Updates the symbol table, so that later calls of keycode_for() look keys up in the new
        // mapping.
        xcb_refresh_keyboard_mapping(keysyms_, reinterpret_cast<xcb_mapping_notify_event_t*>(ev));
      }
      std::free(ev);
    }
    // Handlers run after the queue is read, so they may register and
    // unregister freely.
    for (int id : pressed) {
      // An earlier handler in the same batch may have cleared the handler or released this hotkey,
      // and its press is then dropped.
      if (!handler_ || !hotkeys_.contains(id)) continue;
      // Works on a copy because the action may call set_hotkey_handler(), which would otherwise
      // destroy the function while it is running.
      auto handler = handler_;
      // A failing action must not unwind through the event loop; it is
      // told where Qt's messages go.
      try {
        handler(id);
      } catch (const std::exception& e) {
        qWarning("desktop: the action of hotkey %d failed: %s", id, e.what());
      } catch (...) {
        qWarning("desktop: the action of hotkey %d failed", id);
      }
    }
  }

  // Owned by this object and lent to the covers.
  xcb_connection_t* conn_;
  int screen_number_ = 0;
  // Points into the setup data that belongs to the connection, so it is not freed here and must
  // not be used after the disconnect.
  xcb_screen_t* screen_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  // Indexed by AtomIndex and filled once in the constructor.
  std::array<xcb_atom_t, A_COUNT> atoms_{};
  xcb_key_symbols_t* keysyms_ = nullptr;
  bool randr_monitors_ = false;
  bool xinerama_ = false;
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool drain_scheduled_ = false;
  std::map<int, Grab> hotkeys_;
  std::function<void(int)> handler_;
  // The panels that hide_taskbar() unmapped and that still have to come back. Being a set, it
  // holds each id once even after repeated hiding.
  std::set<xcb_window_t> hidden_docks_;
};

}  // namespace

// A display name given by the caller is used as it is. The Qt platform and the environment are
// consulted only when there is none. When no display can be reached, the result is the unavailable
// desktop, not a null pointer.
std::unique_ptr<Desktop> make_desktop(std::optional<std::string> display_name) {
  if (!display_name) {
    // Offscreen test runs and headless programs must not reach for a real
    // display that happens to be set in the environment.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
      const QString platform = QGuiApplication::platformName();
      if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return make_unavailable_desktop();
    }
    const char* env = std::getenv("DISPLAY");
    if (env == nullptr || *env == '\0') return make_unavailable_desktop();
    display_name = std::string(env);
  }
  // xcb_connect() fills in the screen number that the display name asks for: ":0.1" gives 1.
  int screen = 0;
  xcb_connection_t* conn = xcb_connect(display_name->c_str(), &screen);
  if (xcb_connection_has_error(conn) != 0) {
    // xcb returns a connection object even when connecting fails, and that object has to be
    // released too.
    xcb_disconnect(conn);
    return make_unavailable_desktop();
  }
  return std::make_unique<X11Desktop>(conn, screen);
}

}  // namespace platform::desktop
