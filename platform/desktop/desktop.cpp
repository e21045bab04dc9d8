/*
 * Holds the parts of Desktop that need no display: window lookups, the hotkey key check, and an
 * implementation that refuses every operation. Each lookup calls the virtual windows() afresh and
 * returns a copy of the first match, so the topmost window wins when several fit.
 */
#include "platform/desktop/desktop.h"

namespace platform::desktop {

const char* to_string(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::not_available: return "not available";
    case Status::not_found: return "not found";
    case Status::taken: return "taken";
    case Status::invalid: return "invalid";
    case Status::failed: return "failed";
  }
  // Reached only when the value is none of the enumerators, for example after a cast.
  return "unknown";
}

// These are key codes, not characters: 97 passes as numpad 1 although it is also 'a', while 106
// lies between numpad 9 (105) and F1 (112) and is refused.
bool is_hotkey_key(int key) {
  return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
         (key >= key_numpad(0) && key <= key_numpad(9)) || (key >= key_f(1) && key <= key_f(12));
}

std::optional<WindowInfo> Desktop::find_by_class(std::string_view class_name) const {
  for (auto& w : windows())
    if (w.class_name == class_name) return w;
  return std::nullopt;
}

std::optional<WindowInfo> Desktop::find_by_title(std::string_view title) const {
  for (auto& w : windows())
    if (w.title == title) return w;
  return std::nullopt;
}

std::optional<WindowInfo> Desktop::find_by_title_prefix(std::string_view prefix) const {
  // Every title starts with an empty prefix, so without this check the topmost window would match.
  if (prefix.empty()) return std::nullopt;
  for (auto& w : windows())
    if (std::string_view(w.title).starts_with(prefix)) return w;
  return std::nullopt;
}

namespace {

class UnavailableDesktop final : public Desktop {
 public:
  bool available() const override { return false; }
  // A default Screens already carries not_available.
  Screens screens() const override { return {}; }
  std::vector<WindowInfo> windows() const override { return {}; }
  Status restore(WindowId) override { return Status::not_available; }
  Status activate(WindowId) override { return Status::not_available; }
  Status send_escape(WindowId) override { return Status::not_available; }
  Status register_hotkey(int, unsigned, int) override { return Status::not_available; }
  Status unregister_hotkey(int) override { return Status::not_available; }
  void set_hotkey_handler(std::function<void(int)>) override {}
  Status hide_taskbar() override { return Status::not_available; }
  Status restore_taskbar() override { return Status::not_available; }
  Status switch_keyboard_layout(std::string_view) override { return Status::not_available; }
};

}  // namespace

// Inherited by UnavailableDesktop, which does not override it; status is optional and may be null.
std::unique_ptr<InputCover> Desktop::cover_input(const Rect&, Status* status) {
  if (status) *status = Status::not_available;
  return nullptr;
}

std::unique_ptr<Desktop> make_unavailable_desktop() { return std::make_unique<UnavailableDesktop>(); }

}  // namespace platform::desktop
