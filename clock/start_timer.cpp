/*
 * Holds the clock's desktop hotkeys and turns a key press into a controller action. Hotkey_set
 * installs one handler, then registers the pause key, the show/hide key and, when switched on, up
 * to nine keys for often-used clocks. The handler passes the id to hotkey_wndproc, which picks the
 * action. The ids granted are kept in registered_, and hotkey_del gives back exactly those.
 */
#include "clock/start_timer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>

#include "common/setting_flags.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/forms/dialogs.h"

namespace tavrel {

namespace {

using platform::log::guarded;

// F1 and F5 are not offered: they act in the slide show itself.
constexpr std::array<std::string_view, 10> kKeyNames = {"F2", "F3", "F4", "F6", "F7",
                                                       "F8", "F9", "F10", "F11", "F12"};
// Runs parallel to kKeyNames: one index picks both the name shown and the code registered. Index 3
// is F6 with 117, as F5 (116) is left out, so a change to one array needs the same change in the
// other.
constexpr std::array<int, 10> kKeyCodes = {113, 114, 115, 117, 118, 119, 120, 121, 122, 123};

constexpr std::string_view kTitle = "Zorvia";
constexpr int kMaxOftenHotkeys = 9;

// Characters, not bytes: show names are often Chinese.
std::size_t char_count(std::string_view text) {
  // A UTF-8 continuation byte has the top bits 10; counting the other bytes gives one for each
  // character, so a Chinese character of three bytes counts once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Character `n` (0-based) of a UTF-8 text; empty past its end.
std::string_view char_at(std::string_view text, std::size_t n) {
  std::size_t start = 0;
  // Runs one step past the last byte, so that the end of the text closes the last character as the
  // next lead byte closes the others. For "012" and n = 1, the boundary at 1 takes n down to 0 and
  // the one at 2 returns "1".
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (i > 0 && n-- == 0) return text.substr(start, i - start);
      start = i;
    }
  }
  return {};
}

}  // namespace

// The flags are bits, Alt 1, Ctrl 2 and Shift 4, and a combination is their sum: "Shift+Ctrl+3"
// gives 6. The part before the last plus must match a listed spelling exactly, order included;
// other text gives 0, the same as no modifier.
std::uint32_t modifier_flags(std::string_view key_text) {
  const auto plus = key_text.rfind('+');
  if (plus == std::string_view::npos) return 0;
  const std::string_view mods = key_text.substr(0, plus);
  if (mods == "Ctrl") return 2;
  if (mods == "Alt") return 1;
  if (mods == "Shift") return 4;
  if (mods == "Ctrl+Alt") return 3;
  if (mods == "Shift+Ctrl") return 6;
  if (mods == "Shift+Ctrl+Alt") return 7;
  if (mods == "Shift+Alt") return 5;
  return 0;
}

// Returns 0 for a key it does not know, which Hotkey_set takes as a reason to skip the
// registration. Capital letters and digits are their own character codes.
std::int32_t key_code(std::string_view key_text) {
  const auto plus = key_text.rfind('+');
  const std::string_view key = plus == std::string_view::npos ? key_text : key_text.substr(plus + 1);
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return key[0];
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0];
  if (key.size() == 5 && key.substr(0, 4) == "Num " && key[4] >= '0' && key[4] <= '9') return 96 + (key[4] - '0');
  // "F1" to "F12", written without a leading zero.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // One-digit names count from 111, so "F5" is 116; the three-character names below count from
  // 121, so "F12" is 123. Both agree with kKeyCodes.
  if (key.size() == 2 && key[0] == 'F' && digit(key[1]) && key[1] != '0') return 111 + (key[1] - '0');
  if (key.size() == 3 && key[0] == 'F' && key[1] == '1' && key[2] >= '0' && key[2] <= '2') {
    return 121 + (key[2] - '0');
  }
  return 0;
}

StartTimer::StartTimer(platform::Services& s, ControllerActions& controller) : s_(s), controller_(controller) {}

StartTimer::~StartTimer() {
  // Every way out releases the keys and never leaves the desktop calling
  // into a module that is gone.
  hotkey_del();
}

int StartTimer::often_hotkey_count() {
  // Starts at the maximum, so a negative count from the controller leaves nine; a larger count is
  // cut to nine.
  int n = kMaxOftenHotkeys;
  guarded(s_.log(), [&] {
    const int counted = controller_.often_count();
    if (counted >= 0) n = std::min(counted, kMaxOftenHotkeys);
  });
  return n;
}

void StartTimer::register_one(int id, unsigned modifiers, int key, const std::string& refused_text) {
  using platform::desktop::Status;
  const Status status = s_.desktop().register_hotkey(id, modifiers, key);
  if (status == Status::ok) {
    // An id is noted only once granted, and only once even if Hotkey_set runs again, so hotkey_del
    // releases each held id a single time.
    if (std::find(registered_.begin(), registered_.end(), id) == registered_.end()) registered_.push_back(id);
    return;
  }
  // Without a display there are no hotkeys at all; that is not another
  // program's doing, so it is not reported as such.
  if (status == Status::taken || status == Status::failed) {
    s_.toolkit().message_boxes().show(refused_text, platform::forms::kOkOnly, std::string(kTitle));
  }
}

// The Serial/Hotkey text must have exactly three characters, or "012" is used. Its first character
// picks the pause key and its second the show/hide key, as indexes into kKeyNames: "012" means F2
// and F3.
void StartTimer::Hotkey_set() {
  std::string keys = "012";
  guarded(s_.log(), [&] {
    keys = common::ini_access(s_, "readpart", common::kTimeData, "Serial", "Hotkey", "012");
    if (char_count(keys) != 3) keys = "012";
  });

  guarded(s_.log(), [&] {
    // Installed before the first registration, so a key is already answered when it is granted.
    // after_hotkey, when set, runs for an id that matched nothing too.
    s_.desktop().set_hotkey_handler([this](int id) {
      guarded(s_.log(), [&] { hotkey_wndproc(id); });
      if (after_hotkey) after_hotkey();
    });
    handler_installed_ = true;
  });

  // Only the first two characters choose keys; one that is not a digit
  // leaves its id unregistered and unreported.
  for (int id : {static_cast<int>(hotkey_id_pause), static_cast<int>(hotkey_id_showhide)}) {
    guarded(s_.log(), [&] {
      const std::string_view digit = char_at(keys, static_cast<std::size_t>(id - 1));
      if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') return;
      const auto index = static_cast<std::size_t>(digit[0] - '0');
      const std::string text = "热键" + std::string(kKeyNames[index]) + "被其它程序占有\r\r" +
                               "请更改热键或关闭其他程序以便设置\r\r" + "也可右键单击时钟执行暂停计时/开始计时命令";
      register_one(id, platform::desktop::mod_none, kKeyCodes[index], text);
    });
  }

  guarded(s_.log(), [&] {
    if (!common::cfg_hotkey_on(s_)) return;
    const int n = often_hotkey_count();
    const std::string prefix = common::cfg_hotkey_prefix(s_);
    // Ids 1 and 2 belong to the two fixed keys, so often-used clock i gets id i + 2. With the
    // prefix "Ctrl+" and i = 3, the text "Ctrl+3" gives modifier 2, key 51 and id 5.
    for (int i = 1; i <= n; ++i) {
      guarded(s_.log(), [&] {
        const std::string key_text = prefix + std::to_string(i);
        const std::uint32_t modifiers = modifier_flags(key_text);
        const std::int32_t key = key_code(key_text);
        if (key <= 0) return;
        const std::string text =
            "热键" + prefix + std::to_string(i) + "被其它程序占有\r\r" + "请更改热键\r\r" + "或右键单击调用";
        register_one(i + 2, modifiers, key, text);
      });
    }
  });

  guarded(s_.log(), [&] {
    common::regfallback(s_, [](common::RegOps& ops) { ops.remove(common::kVelmora, "hot_change"); });
  });
}

// Can be called again without harm: the flag and the list are then already cleared. The handler
// captures this object, so it has to be detached before the object goes away.
void StartTimer::hotkey_del() {
  guarded(s_.log(), [&] {
    if (handler_installed_) {
      s_.desktop().set_hotkey_handler(nullptr);
      handler_installed_ = false;
    }
  });
  // Exactly the ids held, whatever Config.ini says now: a switch turned off
  // since registration must not leave Ctrl/Alt+digit held.
  for (int id : registered_) {
    guarded(s_.log(), [&] { s_.desktop().unregister_hotkey(id); });
  }
  registered_.clear();
}

bool StartTimer::hotkey_wndproc(int id) {
  if (id == hotkey_id_pause) {
    hotkey_pause();
    return true;
  }
  if (id == hotkey_id_showhide) {
    hotkey_showhide();
    return true;
  }
  // The count is read afresh at each press, so an id beyond the present number of often-used
  // clocks is not acted on. The controller counts from 0: id 5 is d = 3 and starts entry 2.
  const int n = often_hotkey_count();
  for (int d = 1; d <= n; ++d) {
    if (id == d + 2) {
      controller_.oftenclockstart(d - 1);
      return true;
    }
  }
  return false;
}

void StartTimer::hotkey_pause() {
  guarded(s_.log(), [&] {
    const common::ClockRunState& state = controller_.run_state();
    // A show name of three characters or fewer is taken as no show, here and in the other show
    // checks.
    if (char_count(state.show_name) > 3 && common::SettingFlags(controller_.settings()).on(common::Check::pause_allowed) && state.pause_enabled) {
      controller_.menu_pause_Click();
    }
  });
}

void StartTimer::hotkey_showhide() {
  guarded(s_.log(), [&] {
    const common::ClockRunState& state = controller_.run_state();
    if (char_count(state.show_name) <= 3 || !common::SettingFlags(controller_.settings()).on(common::Check::time_limit)) return;
    // face_hidden holds a caption, not a flag: the "show" caption means the face is hidden now, so
    // this press shows it.
    if (state.face_hidden == common::kShowClockCaption) {
      show_clock();
      // Lets pending window events run between the two calls; the second asks again for the face
      // unless its place timer is running by then.
      s_.toolkit().do_events();
      show_clock();
    } else {
      controller_.hidetimes_Click();
    }
  });
}

void StartTimer::show_clock() {
  common::ClockRunState& state = controller_.run_state();
  // Stays false unless the check completes and passes, so the state below is changed only for a
  // timed show.
  bool act = false;
  guarded(s_.log(), [&] { act = char_count(state.show_name) > 3 && common::SettingFlags(controller_.settings()).on(common::Check::time_limit); });
  if (!act) return;

  state.topmost_holdoff = 0;
  state.face_hidden = std::string(common::kHideClockCaption);

  // A face whose place timer runs is moving already; leave it alone.
  const auto show_unless_moving = [&](FaceWindowId face) {
    guarded(s_.log(), [&] {
      if (!controller_.face_moving(face)) controller_.show_face(face);
    });
  };
  switch (state.active_face) {
    case common::FaceCode::crystal:
      show_unless_moving(FaceWindowId::time_crystal);
      break;
    case common::FaceCode::progress:
      show_unless_moving(FaceWindowId::time_Progress);
      break;
    case common::FaceCode::glass:
    case common::FaceCode::digital:
      // The glass and digital faces share this window. With the second-screen setting at 1 its
      // twin is shown as well, without the test for a moving face.
      show_unless_moving(FaceWindowId::time_glass);
      guarded(s_.log(), [&] {
        if (common::read_second_screen(s_) == 1) controller_.show_face(FaceWindowId::time_glasstwo);
      });
      break;
    default:
      break;
  }
  state.topmost_holdoff = 0;
}

}  // namespace tavrel
