#pragma once
// The desktop the clock runs on: screens, the top-level windows of all
// programs, activation, a synthetic Esc for one chosen window, system-wide
// hotkeys, hiding the desktop's panels and the keyboard layout.
//
// Every call returns at once and never throws; all calls come from the UI
// thread, where hotkeys are delivered too. A desktop that has no display
// to work on (offscreen Qt, no DISPLAY) answers every call with
// Status::not_available, an empty window list and no screens.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

enum class Status {
  ok,
  not_available,  // no display to work on
  not_found,      // the window does not exist (any more)
  taken,          // the hotkey is held by another program (or another id of ours)
  invalid,        // an id, modifier set or key outside what is offered
  failed,         // the display refused the request
};

const char* to_string(Status status);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Screens {
  Status status = Status::not_available;
  Rect primary;                   // the whole primary monitor
  Rect work_area;                 // its part left free by panels, in pixels
  std::optional<Rect> extended;   // the first other monitor, when there is one
};

// A top-level window of any program, as the window system knows it.
using WindowId = std::uint64_t;

struct WindowInfo {
  WindowId id = 0;
  std::string class_name;  // the window's class (on X11 the class part of WM_CLASS)
  std::string title;       // UTF-8; empty when the window has none
  std::int64_t pid = 0;    // 0 when unknown
  bool visible = false;
  bool minimised = false;
  friend bool operator==(const WindowInfo&, const WindowInfo&) = default;
};

// Hotkey modifiers; the values combine with |.
enum Modifier : unsigned {
  mod_none = 0,
  mod_alt = 1,
  mod_ctrl = 2,
  mod_shift = 4,
};
inline constexpr unsigned mod_all = mod_alt | mod_ctrl | mod_shift;

// Hotkey keys, numbered as the clock's key table numbers them:
// letters 'A'..'Z' (65..90), digits '0'..'9' (48..57), numpad 0..9
// (96..105), F1..F12 (112..123).
inline constexpr int key_numpad(int digit) { return 96 + digit; }
inline constexpr int key_f(int n) { return 111 + n; }
bool is_hotkey_key(int key);

// A cover that takes every pointer event over a rectangle of the display
// and shows nothing: clicks there reach no window underneath. Windows mapped
// or raised after it lie above it. It goes when destroyed.
class InputCover {
 public:
  virtual ~InputCover() = default;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // False when there is no display; every call then reports not_available.
  virtual bool available() const = 0;

  virtual Screens screens() const = 0;

  // All top-level windows, topmost first, visible or not. Empty when not
  // available.
  virtual std::vector<WindowInfo> windows() const = 0;

  // First window in windows() order with exactly this class / this title /
  // a title that starts with prefix (an empty prefix finds nothing).
  std::optional<WindowInfo> find_by_class(std::string_view class_name) const;
  std::optional<WindowInfo> find_by_title(std::string_view title) const;
  std::optional<WindowInfo> find_by_title_prefix(std::string_view prefix) const;

  // Shows a minimised window normally, without giving it the focus.
  virtual Status restore(WindowId id) = 0;
  // Brings a window to the front and gives it the focus (restoring it first
  // when it is minimised).
  virtual Status activate(WindowId id) = 0;
  // Delivers one Esc press and release to exactly this window, whatever
  // window has the focus.
  virtual Status send_escape(WindowId id) = 0;

  // System-wide hotkeys. id is the caller's number (>= 1); registering an id
  // that is already held replaces its key. A refused key is not held at all.
  virtual Status register_hotkey(int id, unsigned modifiers, int key) = 0;
  // Releases one held id; an id not held gives not_found.
  virtual Status unregister_hotkey(int id) = 0;
  // Called on the UI thread with the id whenever a held hotkey is pressed.
  virtual void set_hotkey_handler(std::function<void(int id)> handler) = 0;

  // Hides the desktop's panels (task bars, docks) and restores exactly the
  // ones it hid. With no panels nothing happens and the result is ok.
  virtual Status hide_taskbar() = 0;
  virtual Status restore_taskbar() = 0;

  // Switching the keyboard layout of the program itself; layout is the
  // caller's layout name (e.g. "00000409").
  virtual Status switch_keyboard_layout(std::string_view layout) = 0;
  // Whether a compositing manager runs, so that a translucent window blends
  // with what lies beneath it instead of being drawn opaque.
  virtual bool has_compositor() const { return false; }
  // An input-only cover over `area` (pixels of the desktop). Without a
  // display: nullptr, with not_available in `status`; an area without
  // width or height: nullptr, with invalid.
  virtual std::unique_ptr<InputCover> cover_input(const Rect& area, Status* status = nullptr);
};

// The desktop of the display the program runs on: X11 when there is an X
// display and Qt does not run offscreen; otherwise a desktop that is not
// available. display_name overrides the DISPLAY environment variable.
std::unique_ptr<Desktop> make_desktop(std::optional<std::string> display_name = std::nullopt);

// A desktop without a display: every call reports not_available.
std::unique_ptr<Desktop> make_unavailable_desktop();

}  // namespace platform::desktop
