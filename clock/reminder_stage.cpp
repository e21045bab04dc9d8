#include "clock/reminder_stage.h"

#include "common/play_misic.h"
#include "common/setting_flags.h"

namespace tavrel {

void StageReminder::play_sounds(platform::Services& s, std::string_view previous, std::string_view own) const {
  if (!sound) return;
  common::stop_sound(s, previous);
  if (looped_tone) {
    common::play_reminder_tone(s);
  } else {
    common::play_sound(s, own);
  }
}

StageReminder ReminderStages::reached(const common::ClockSettings& settings, const ReminderPoints& points,
                                      std::int64_t seconds_left, std::int64_t elapsed_ms) {
  // The count went on from this run's previous tick by no more than the time
  // between them: a point in the seconds it left out was passed while a busy
  // machine held the tick back, and is due now.
  const bool went_on = tick_second_ >= 0 && seconds_left < tick_second_ && elapsed_ms >= tick_elapsed_ms_ &&
                       (tick_second_ - seconds_left) * 1000 <= elapsed_ms - tick_elapsed_ms_ + 1000;
  const std::int64_t previous = tick_second_;
  tick_second_ = seconds_left;
  tick_elapsed_ms_ = elapsed_ms;
  const auto passed = [&](std::int64_t point) { return went_on && seconds_left < point && point < previous; };

  int k = 0;
  if (seconds_left == points.start) {
    k = 0;
  } else if (seconds_left == points.one) {
    k = 1;
  } else if (seconds_left == points.two) {
    k = 2;
  } else if (seconds_left == points.three) {
    k = 3;
  } else if (passed(points.three)) {
    k = 3;
  } else if (passed(points.two)) {
    k = 2;
  } else if (passed(points.one)) {
    k = 1;
  }
  if (k == 0) return {};
  const bool again = seconds_left == second_ && elapsed_ms >= elapsed_ms_ && elapsed_ms - elapsed_ms_ < 1000;
  second_ = seconds_left;
  elapsed_ms_ = elapsed_ms;
  if (again) return {};

  const common::SettingFlags flags(settings);
  StageReminder r;
  r.stage = k;
  r.on = flags.on(common::Check::time_limit) && flags.on(common::alarm_on(k));
  r.blink = r.on && flags.on(common::blink_at(k));
  r.window = r.on && flags.on(common::window_at(k));
  r.sound = r.on && flags.on(common::sound_at(k));
  r.looped_tone = k == 3 && flags.on(common::Check::keep_reminding);
  return r;
}

}  // namespace tavrel
