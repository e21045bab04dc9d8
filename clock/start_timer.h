#pragma once
// System-wide hotkeys of the clock: one key pauses and resumes the count,
// one hides and shows the face, and (switched on in Config.ini) Ctrl or Alt
// with a digit starts an often-used clock. Also show_clock, which brings a
// face that the user hid back to its place.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/ControllerActions.h"
#include "platform/services/services.h"

namespace tavrel {

// Hotkey ids given to the desktop.
enum HotkeyId : int {
  hotkey_id_pause = 1,
  hotkey_id_showhide = 2,
  hotkey_id_first_often = 3,  // often-used clock i (1..9) is id i + 2
};

// Modifier flags of a key text such as "Ctrl+3": the parts before the last
// "+", joined, mapped exactly ("Ctrl" 2, "Alt" 1, "Shift" 4, "Ctrl+Alt" 3,
// "Shift+Ctrl" 6, "Shift+Ctrl+Alt" 7, "Shift+Alt" 5); anything else 0.
std::uint32_t modifier_flags(std::string_view key_text);
// Key code of the part after the last "+": "A".."Z" 65..90, "0".."9" 48..57,
// "Num 0".."Num 9" 96..105, "F1".."F12" 112..123; anything else 0.
std::int32_t key_code(std::string_view key_text);

// The module start_timer with its state: whether our hotkey handler is in
// place, and the ids that are held now (so that exactly those are released).
class StartTimer {
 public:
  StartTimer(platform::Services& s, ControllerActions& controller);
  ~StartTimer();  // releases what is held
  StartTimer(const StartTimer&) = delete;
  StartTimer& operator=(const StartTimer&) = delete;

  // Registers the hotkeys from [Serial] Hotkey of TimeData.db and the
  // Config.ini switches, reports keys held by other programs, and deletes
  // hot_change. Callers call hotkey_del first.
  void Hotkey_set();
  // Takes the handler away and releases every id that is held.
  void hotkey_del();
  // The hotkey handler: acts on one of our ids; false for any other id.
  bool hotkey_wndproc(int id);
  void hotkey_pause();
  void hotkey_showhide();
  void show_clock();

  const std::vector<int>& registered_ids() const { return registered_; }

  // Runs after each key the handler was given, whatever the key did.
  std::function<void()> after_hotkey;

 private:
  void register_one(int id, unsigned modifiers, int key, const std::string& refused_text);
  int often_hotkey_count();

  platform::Services& s_;
  ControllerActions& controller_;
  bool handler_installed_ = false;
  std::vector<int> registered_;
};

}  // namespace tavrel
