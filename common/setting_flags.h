#pragma once
// The packed option flags of the clock settings record: `checkvalue` (26
// characters) and `optvalue` (5), one "0"/"1" per position, counted from 1
// as the stored-value rules count characters. Every program reads them
// through SettingFlags and the named positions below, never by number.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/fun_ml.h"

namespace common {

struct ClockSettings;

// Positions of `checkvalue`, as the settings pages write them.
enum class Check : std::size_t {
  time_limit = 1,        // "计时时长": timing on
  alarm1 = 2,            // "报警1余" .. "报警3余": alarm points on
  alarm2 = 3,
  alarm3 = 4,
  go_to_last_page = 5,   // "转尾页": the add-in goes to the last slide at alarm 3
  keep_reminding = 6,    // "持续提醒": alarm 3 blinks until the end
  second_screen = 7,     // "副屏显示"
  pause_allowed = 8,     // "暂停计时"
  hide_clock = 9,        // "隐藏时钟": the face stays parked until shown
  no_time_switch = 10,   // "不切换时间": "0" lets a click switch to the time of day
  quick_settings = 11,   // "计时设置": quick settings and often-used clocks in the menu
  blink_start = 12,      // 12-16 blink at start, alarms 1-3, time-out
  blink_timeout = 16,
  window_alarm1 = 17,    // 17-20 reminder window at alarms 1-3, time-out
  window_timeout = 20,
  sound_start = 21,      // 21-25 sound at start, alarms 1-3, time-out
  sound_timeout = 25,
  hide_time = 26,        // "隐藏时间": the digits are not drawn
};

// Positions of `optvalue`.
enum class Opt : std::size_t {
  count_down = 1,      // "倒计时"
  count_up = 2,        // "正计时"
  format_seconds = 3,  // "59(秒)"
  format_minutes = 4,  // "59:59(分秒)"
  format_hours = 5,    // "23:59:59(时分秒)"
};

// The k-th position after `from`: the settings pages' rows of check boxes
// and option buttons run along the positions in order.
constexpr Check operator+(Check from, int k) { return static_cast<Check>(static_cast<int>(from) + k); }
constexpr Opt operator+(Opt from, int k) { return static_cast<Opt>(static_cast<int>(from) + k); }

// The flags of one stage of a run: 0 the start, 1-3 the alarms, 4 the time-out.
constexpr Check alarm_on(int alarm) { return static_cast<Check>(1 + alarm); }  // alarms 1-3
constexpr Check blink_at(int stage) { return static_cast<Check>(12 + stage); }
constexpr Check window_at(int stage) { return static_cast<Check>(16 + stage); }  // stages 1-4
constexpr Check sound_at(int stage) { return static_cast<Check>(21 + stage); }

// The flags of two packed texts, or of a settings record. Made from a record
// it reads the record's texts at each call, so it follows the record when
// that is loaded again; the record must outlive it. Made from texts it keeps
// its own copy.
class SettingFlags {
 public:
  explicit SettingFlags(std::string_view checkvalue, std::string_view optvalue = {})
      : checkvalue_(checkvalue), optvalue_(optvalue) {}
  // Defined with the record, by the library that holds it.
  explicit SettingFlags(const ClockSettings& settings);

  // A flag is on when its character is "1"; a text too short to hold the
  // position leaves it off.
  bool on(Check position) const { return digit(position) == U'1'; }
  bool on(Opt position) const { return digit(position) == U'1'; }
  // The character itself, 0 when the text is too short.
  char32_t digit(Check position) const;
  char32_t digit(Opt position) const;
  // The value a page's check box or option button takes from the position:
  // 0 for "0", 1 for any other digit, nothing (the box keeps its state) for
  // a character that is missing or no digit.
  std::optional<int> box(Check position) const { return box_value(digit(position)); }
  std::optional<int> box(Opt position) const { return box_value(digit(position)); }

  // Format of the count a face shows first (1 seconds, 2 minutes:seconds,
  // 3 hours:minutes:seconds): the last of the three format positions that
  // is "1" wins, one that is missing or no digit counts as set, and none set
  // gives 3.
  int first_display_format() const;

 private:
  static std::optional<int> box_value(char32_t c) {
    if (c < U'0' || c > U'9') return std::nullopt;
    return c == U'0' ? 0 : 1;
  }

  std::string checkvalue_;
  std::string optvalue_;
  // The record's texts, when made from a record.
  const std::string* record_checkvalue_ = nullptr;
  const std::string* record_optvalue_ = nullptr;
};

}  // namespace common
