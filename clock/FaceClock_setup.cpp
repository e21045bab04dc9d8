// The set-up that starts a run on the crystal or the progress face: the
// run's total and reminder points, the first count, the state cells, the
// face's own look and place, the start of the count and the start sound.
// It runs once per run start, from the face's one-shot setup timer.

#include "clock/FaceClock.h"
#include "common/setting_flags.h"
#include "common/fun_ml_clock.h"
#include "clock/Frmclock.h"
#include "common/Mod_clock.h"
#include "common/play_misic.h"
#include "platform/convert/convert.h"

namespace tavrel {

void FaceClock::setup_timer_Timer() {
  setup_timer.set_enabled(false);
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  const common::ClockSettings& cur = ctl_->current_settings;
  const common::SettingFlags flags(cur);

  face_sounds.clear();
  for (std::string_view rest = cur.tellsoundname;;) {
    const std::size_t at = rest.find('\\');
    face_sounds.emplace_back(rest.substr(0, at));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  // A step of the set-up that cannot be done is left out; the stored
  // settings are never touched from here.
  setup_window_size();
  keep_face_on_top();
  blink_flag = false;

  const std::int32_t total_seconds = common::duration_seconds(cur.Time_all);
  run.total_ms = total_seconds * 1000;
  face_time_one = cur.Time_one;
  face_time_two = cur.Time_two;
  run.pause_enabled = flags.on(common::Check::pause_allowed);

  setup_back_color();
  count_in_front = true;
  count_text = flags.on(common::Opt::count_down) ? platform::convert::time_text(cur.Time_all) : "00:00:00";
  clock_text = time_of_day_text();
  setup_digits();

  const bool stay_hidden = flags.on(common::Check::hide_clock);
  place_state = stay_hidden ? PlaceState::settled : PlaceState::go_home;
  stay_shown = !stay_hidden;
  alert_pending = false;

  ctl_->showtime.set_visible(false);
  run.time_hidden = std::string(common::kHideTimeCaption);
  ctl_->sync_menus();

  setup_look();

  if (auto now = ctl_->clock_now()) run.segment_start = common::take_count_start(run, *now);
  place_timer.set_enabled(true);
  tick_timer.set_interval(kFirstTickMs);
  tick_timer.set_enabled(true);
  if (flags.on(common::Check::time_limit) && flags.on(common::Check::sound_start) && !run.quiet_start) {
    common::play_sound(s_, face_sound(0));
  }
  keyboard_switched = false;
}

}  // namespace tavrel
