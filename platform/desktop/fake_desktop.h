#pragma once
// An in-memory desktop for tests: the test places windows and screens,
// plays "another program" holding hotkeys, presses hotkeys, and reads back
// what the code under test asked of the desktop.

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

class FakeDesktop final : public Desktop {
 public:
  struct HotkeyCombo {
    unsigned modifiers = 0;
    int key = 0;
    auto operator<=>(const HotkeyCombo&) const = default;
  };

  FakeDesktop();

  // --- set-up by the test
  // Adds a window at the bottom of the list; an id of 0 gets a fresh id.
  // A dock window is a panel that hide_taskbar() hides. A minimised window
  // is not visible, as on the screen.
  WindowId add_window(WindowInfo info, bool dock = false);
  // Puts a window at the top of the list (the topmost).
  void raise_window(WindowId id);
  void remove_window(WindowId id);
  void set_title(WindowId id, std::string title);
  // Minimising hides the window; un-minimising shows it.
  void set_minimised(WindowId id, bool minimised);
  void set_visible(WindowId id, bool visible);
  // A window that exists but cannot be addressed: activation and keys fail.
  void set_unreachable(WindowId id, bool unreachable);
  void set_screens(Rect primary, Rect work_area, std::optional<Rect> extended = std::nullopt);
  // Without a display every call reports not_available.
  void set_available(bool available);
  // Runs at the start of every listing of the windows, as a display that a
  // busy machine answers slowly would hold the caller there (a test moves
  // its virtual clock, or lets another program act meanwhile).
  void set_on_list(std::function<void()> on_list) { on_list_ = std::move(on_list); }
  // Another program holds (or releases) this combination.
  void hold_by_other(unsigned modifiers, int key);
  void release_by_other(unsigned modifiers, int key);
  // The user presses a combination; calls the handler when one of our ids
  // holds it and returns whether it did.
  bool press(unsigned modifiers, int key);

  // --- what the code under test did
  const std::vector<WindowId>& activations() const { return activations_; }
  const std::vector<WindowId>& restores() const { return restores_; }
  const std::vector<WindowId>& escapes() const { return escapes_; }
  std::size_t escapes_to(WindowId id) const;
  // Ids held now, with their combinations.
  const std::map<int, HotkeyCombo>& hotkeys() const { return hotkeys_; }
  // "hide" / "restore", one entry per call.
  const std::vector<std::string>& taskbar_calls() const { return taskbar_calls_; }
  // Docks hidden by us now.
  const std::set<WindowId>& hidden_docks() const { return hidden_docks_; }
  const std::vector<std::string>& keyboard_layouts() const { return keyboard_layouts_; }
  void clear_records();
  // Input covers: whether a compositor runs, the areas covered now, and
  // whether a click at a point would be taken by a cover.
  void set_compositor(bool on) { compositor_ = on; }
  std::vector<Rect> input_covers() const;
  bool click_taken(int x, int y) const;

  // --- Desktop
  bool available() const override { return available_; }
  Screens screens() const override;
  std::vector<WindowInfo> windows() const override;
  // How often the windows were listed (on X, a question per window).
  int window_lists() const { return window_lists_; }
  Status restore(WindowId id) override;
  Status activate(WindowId id) override;
  Status send_escape(WindowId id) override;
  Status register_hotkey(int id, unsigned modifiers, int key) override;
  Status unregister_hotkey(int id) override;
  void set_hotkey_handler(std::function<void(int id)> handler) override;
  Status hide_taskbar() override;
  Status restore_taskbar() override;
  Status switch_keyboard_layout(std::string_view layout) override;
  bool has_compositor() const override { return available_ && compositor_; }
  std::unique_ptr<InputCover> cover_input(const Rect& area, Status* status = nullptr) override;

 private:
  struct Entry {
    WindowInfo info;
    bool dock = false;
    bool unreachable = false;
  };
  Entry* find(WindowId id);
  // Shows a window normally and records the id; the shared part of restore and activate.
  Status show_normal(WindowId id, std::vector<WindowId>& record);

  bool available_ = true;
  mutable int window_lists_ = 0;
  std::function<void()> on_list_;
  std::vector<Entry> windows_;  // topmost first
  WindowId next_id_ = 0x1000;
  Screens screens_;
  std::set<HotkeyCombo> held_by_others_;
  std::map<int, HotkeyCombo> hotkeys_;
  std::function<void(int)> handler_;
  std::vector<WindowId> activations_;
  std::vector<WindowId> restores_;
  std::vector<WindowId> escapes_;
  std::vector<std::string> taskbar_calls_;
  std::set<WindowId> hidden_docks_;
  std::vector<std::string> keyboard_layouts_;
  bool compositor_ = false;
  // Shared with the covers, which take their area out when destroyed.
  std::shared_ptr<std::vector<std::pair<int, Rect>>> covers_ = std::make_shared<std::vector<std::pair<int, Rect>>>();
  int next_cover_ = 1;
};

}  // namespace platform::desktop
