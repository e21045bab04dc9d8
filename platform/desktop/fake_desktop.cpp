/*
 * Plays a whole desktop in memory: setters change a list of windows, the screens and the hotkey
 * table, and the Desktop calls act on that same state and log what was asked of them. The order of
 * the window list is the stacking order, topmost first, and find() looks a window up by id. The
 * calls that return a Status check availability first, so set_available(false) makes them answer
 * not_available before anything is changed or logged. Input covers share ownership of the list of
 * covered areas, so a cover can take its area out even after the desktop object is gone.
 */
#include "platform/desktop/fake_desktop.h"

#include <algorithm>

namespace platform::desktop {

FakeDesktop::FakeDesktop() {
  screens_.status = Status::ok;
  screens_.primary = {0, 0, 1024, 768};
  // The work area is 768 - 728 = 40 rows shorter than the screen, as if a panel sat at the bottom
  // edge.
  screens_.work_area = {0, 0, 1024, 728};
}

WindowId FakeDesktop::add_window(WindowInfo info, bool dock) {
  // An id already in use is replaced just as 0 is, so callers must go on with the returned id, not
  // the one they passed.
  if (info.id == 0 || find(info.id) != nullptr) info.id = next_id_++;
  if (info.minimised) info.visible = false;  // a minimised window is not on the screen
  const WindowId id = info.id;
  windows_.push_back(Entry{std::move(info), dock, false});
  return id;
}

void FakeDesktop::raise_window(WindowId id) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Entry& e) { return e.info.id == id; });
  // Moves one entry to the front and keeps the order of the others: raising C in [A, B, C] gives
  // [C, A, B]. An unknown id changes nothing.
  if (it != windows_.end()) std::rotate(windows_.begin(), it, it + 1);
}

void FakeDesktop::remove_window(WindowId id) {
  std::erase_if(windows_, [id](const Entry& e) { return e.info.id == id; });
}

void FakeDesktop::set_title(WindowId id, std::string title) {
  if (Entry* e = find(id)) e->info.title = std::move(title);
}

void FakeDesktop::set_minimised(WindowId id, bool minimised) {
  if (Entry* e = find(id)) {
    e->info.minimised = minimised;
    e->info.visible = !minimised;
  }
}

void FakeDesktop::set_visible(WindowId id, bool visible) {
  if (Entry* e = find(id)) e->info.visible = visible;
}

void FakeDesktop::set_unreachable(WindowId id, bool unreachable) {
  if (Entry* e = find(id)) e->unreachable = unreachable;
}

void FakeDesktop::set_screens(Rect primary, Rect work_area, std::optional<Rect> extended) {
  screens_.primary = primary;
  screens_.work_area = work_area;
  screens_.extended = extended;
}

void FakeDesktop::set_available(bool available) { available_ = available; }

void FakeDesktop::hold_by_other(unsigned modifiers, int key) { held_by_others_.insert({modifiers, key}); }

void FakeDesktop::release_by_other(unsigned modifiers, int key) { held_by_others_.erase({modifiers, key}); }

bool FakeDesktop::press(unsigned modifiers, int key) {
  if (!available_) return false;
  const HotkeyCombo combo{modifiers, key};
  for (auto& [id, held] : hotkeys_) {
    if (held == combo) {
      if (handler_) handler_(id);
      // Returns straight after the handler, without stepping the loop on, because the handler may
      // unregister this hotkey and so invalidate the iterator.
      return true;
    }
  }
  return false;
}

std::size_t FakeDesktop::escapes_to(WindowId id) const {
  return static_cast<std::size_t>(std::count(escapes_.begin(), escapes_.end(), id));
}

void FakeDesktop::clear_records() {
  activations_.clear();
  restores_.clear();
  escapes_.clear();
  taskbar_calls_.clear();
  keyboard_layouts_.clear();
}

Screens FakeDesktop::screens() const {
  if (!available_) return {};
  return screens_;
}

std::vector<WindowInfo> FakeDesktop::windows() const {
  ++window_lists_;
  // The hook runs before the availability check and before the copy, so windows it adds or a
  // display it takes away already show in this listing.
  if (on_list_) on_list_();
  std::vector<WindowInfo> out;
  if (!available_) return out;
  out.reserve(windows_.size());
  for (auto& e : windows_) out.push_back(e.info);
  return out;
}

// The caller passes the log to write to, restores_ or activations_. A refused call leaves both the
// window and the log as they were.
Status FakeDesktop::show_normal(WindowId id, std::vector<WindowId>& record) {
  if (!available_) return Status::not_available;
  Entry* e = find(id);
  if (e == nullptr) return Status::not_found;
  if (e->unreachable) return Status::failed;
  e->info.minimised = false;
  e->info.visible = true;
  record.push_back(id);
  return Status::ok;
}

Status FakeDesktop::restore(WindowId id) { return show_normal(id, restores_); }

Status FakeDesktop::activate(WindowId id) {
  const Status status = show_normal(id, activations_);
  if (status == Status::ok) raise_window(id);
  return status;
}

Status FakeDesktop::send_escape(WindowId id) {
  if (!available_) return Status::not_available;
  Entry* e = find(id);
  if (e == nullptr) return Status::not_found;
  if (e->unreachable) return Status::failed;
  escapes_.push_back(id);
  return Status::ok;
}

Status FakeDesktop::register_hotkey(int id, unsigned modifiers, int key) {
  if (!available_) return Status::not_available;
  if (id < 1 || (modifiers & ~mod_all) != 0 || !is_hotkey_key(key)) return Status::invalid;
  const HotkeyCombo combo{modifiers, key};
  if (held_by_others_.contains(combo)) return Status::taken;
  // The id's own entry is skipped, so registering the same combination again under one id
  // succeeds.
  for (auto& [other, held] : hotkeys_)
    if (other != id && held == combo) return Status::taken;
  // Replaces the combination the id held before. The refusals above return earlier, so a refused
  // change keeps the old one.
  hotkeys_[id] = combo;
  return Status::ok;
}

Status FakeDesktop::unregister_hotkey(int id) {
  if (!available_) return Status::not_available;
  return hotkeys_.erase(id) > 0 ? Status::ok : Status::not_found;
}

void FakeDesktop::set_hotkey_handler(std::function<void(int)> handler) { handler_ = std::move(handler); }

Status FakeDesktop::hide_taskbar() {
  if (!available_) return Status::not_available;
  taskbar_calls_.push_back("hide");
  for (auto& e : windows_) {
    // A dock that was already invisible is not remembered, so restore_taskbar() does not show a
    // panel that was hidden for another reason.
    if (e.dock && e.info.visible) {
      e.info.visible = false;
      hidden_docks_.insert(e.info.id);
    }
  }
  return Status::ok;
}

Status FakeDesktop::restore_taskbar() {
  if (!available_) return Status::not_available;
  taskbar_calls_.push_back("restore");
  for (WindowId id : hidden_docks_)
    if (Entry* e = find(id)) e->info.visible = true;
  hidden_docks_.clear();
  return Status::ok;
}

Status FakeDesktop::switch_keyboard_layout(std::string_view layout) {
  if (!available_) return Status::not_available;
  keyboard_layouts_.emplace_back(layout);
  return Status::ok;
}

// The pointer goes into windows_ and is good until an entry is added, moved or removed.
FakeDesktop::Entry* FakeDesktop::find(WindowId id) {
  for (auto& e : windows_)
    if (e.info.id == id) return &e;
  return nullptr;
}

namespace {

class FakeCover final : public InputCover {
 public:
  FakeCover(std::shared_ptr<std::vector<std::pair<int, Rect>>> covers, int id) : covers_(std::move(covers)), id_(id) {}
  // Matches by id, not by area, so two covers over the same rectangle are removed one at a time.
  ~FakeCover() override { std::erase_if(*covers_, [&](const auto& c) { return c.first == id_; }); }

 private:
  std::shared_ptr<std::vector<std::pair<int, Rect>>> covers_;
  int id_;
};

}  // namespace

std::unique_ptr<InputCover> FakeDesktop::cover_input(const Rect& area, Status* status) {
  if (!available_ || area.width <= 0 || area.height <= 0) {
    if (status) *status = available_ ? Status::invalid : Status::not_available;
    return nullptr;
  }
  if (status) *status = Status::ok;
  const int id = next_cover_++;
  covers_->emplace_back(id, area);
  return std::make_unique<FakeCover>(covers_, id);
}

std::vector<Rect> FakeDesktop::input_covers() const {
  std::vector<Rect> out;
  for (const auto& c : *covers_) out.push_back(c.second);
  return out;
}

bool FakeDesktop::click_taken(int x, int y) const {
  for (const auto& [id, r] : *covers_) {
    // The right and bottom edges lie outside: a cover at x 0 with width 100 takes x 99 but not x
    // 100.
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

}  // namespace platform::desktop
