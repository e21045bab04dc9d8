// The countdown tick of the crystal and progress faces: the count from the
// time base, its publication for the add-in, the three reminder points
// (blink, pop-up, sound) and the time-out with its end action.

#include "clock/FaceClock.h"
#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/mod_Setting_taskbar.h"
#include "common/play_misic.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"

namespace tavrel {

namespace {

// Int(): rounds down, also below zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

void FaceClock::tick_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  common::ClockSettings& cur = ctl_->current_settings;

  run.count_phase = common::CountPhase::countdown;
  // The timer runs on through the tick (it never re-enters its handler), so
  // its ticks keep their place on the count; the time-out switches it off.
  keep_face_on_top();
  const std::int64_t elapsed = remaintime("Timer1");
  const std::int64_t total_seconds = run.total_ms / 1000;
  // 900 ms of grace, so the last whole second still shows.
  std::int64_t rest = total_seconds * 1000 - elapsed + 900;
  run.count_elapsed_ms = elapsed;
  run.count_ms = rest;

  if (rest > 0) {
    count_text = face_count_text(common::SettingFlags(cur).on(common::Opt::count_down) ? rest : elapsed);
    after_count_text();
    show_time_text();
    tick_timer.set_enabled(true);
  }
  ctl_->second_clock_timer.set_enabled(cur.EndEvent == 3);
  publish_remaining(rest);

  if (common::text_length(run.show_name) < 3) {
    rest = 0;
    cur.EndEvent = 5;
  }

  if (floor_div(rest, 1000) <= 0) {
    timeout_actions();
  } else {
    const StageReminder stage = reminder_stages_.reached(
        cur, {total_seconds, face_time_one, face_time_two, cur.Time_three}, floor_div(rest + 100, 1000), elapsed);
    if (stage.stage != 0) stage_actions(stage);
    // A blink cut short leaves the face as it was before.
    if (!blink_timer.enabled() && blink_layer_hidden()) restore_look();
  }

  if (!run.taskbar_hidden) common::hide_taskbar(s_, run);
  if (!keyboard_switched) {
    keyboard_switched = true;
    common::english_keyboard(s_);
  }
  if (pumps_in_ticks()) s_.toolkit().do_events();
}

// The add-in keeps its own countdown in step with this value: every even
// second, and every tick of the last ten.
void FaceClock::publish_remaining(std::int64_t rest) {
  const std::int64_t s = floor_div(rest, 1000);
  if (rest < 1 || (s % 2 != 0 && s >= 10)) return;
  const std::string text = std::to_string(rest);
  common::publish_remaining_time(s_, text);
}

void FaceClock::stage_actions(const StageReminder& stage) {
  const common::ClockSettings& cur = ctl_->current_settings;
  const int k = stage.stage;
  // The next tick comes with the next drawn second, measured now: the time
  // this tick has worked so far would otherwise push that second late.
  const std::int64_t elapsed = count_reading(ctl_->run.count_base_ms).value_or(ctl_->run.count_elapsed_ms);
  tick_timer.set_interval(common::count_tick_interval(elapsed, 1000, drawn_second_at(cur)));
  if (k == 3) count_mode_for_stage_three();
  if (!stage.on) return;
  stage.bring_home(*this);
  if (stage.window) ctl_->popup_open_timer.set_enabled(true);
  stage.play_sounds(s_, face_sound(static_cast<std::size_t>(k) - 1), face_sound(static_cast<std::size_t>(k)));
}

void FaceClock::timeout_banner() {
  const common::SettingFlags flags(ctl_->current_settings);
  if (!flags.on(common::Check::time_limit) || !flags.on(common::Check::window_timeout)) return;
  if (auto* banner = dynamic_cast<StageBanner*>(ctl_->clock_windows().process)) banner->show_stage("4");
}

void FaceClock::show_end_window() {
  if (common::read_handmode(s_) == 1 && common::SettingFlags(ctl_->current_settings).on(common::Check::window_timeout) &&
      times_up_) {
    times_up_->show_times_up();
  }
}

void FaceClock::refresh_page() {
  if (auto* page = dynamic_cast<PageRefresher*>(ctl_->clock_windows().page)) page->refresh_page();
}

void FaceClock::stop_slide_window() {
  if (auto* single = dynamic_cast<SlideStopper*>(ctl_->clock_windows().single)) {
    single->stop_slide_timers();
    single->move_to(-single->width() - 20000, -single->height() - 20000);
  }
}

void FaceClock::timeout_actions() {
  common::ClockRunState& run = ctl_->run;
  const common::ClockSettings& cur = ctl_->current_settings;
  const common::SettingFlags flags(cur);

  tick_timer.set_enabled(false);
  blink_timer.set_enabled(false);
  blink_ticks = 0;
  restore_look();
  if (flags.on(common::Check::time_limit)) {
    for (std::size_t i = 0; i < 5; ++i) common::stop_sound(s_, face_sound(i));
  }
  // The looped reminder tone never outlives the countdown, whatever sound
  // names the settings carry.
  common::stop_reminder_tone(s_);
  if (flags.on(common::Check::time_limit) && flags.on(common::Check::sound_timeout) && cur.EndEvent != 5) common::play_sound(s_, face_sound(4));

  run.end_countdown(ctl_->clock_now());

  switch (cur.EndEvent) {
    case 0:
      overtime_start(false);
      break;
    case 1:
    case 2:
      end_run(end_park_a(), end_park_b());
      show_end_window();
      break;
    case 3: {
      const std::int16_t r = common::read_second_record(s_);
      if (r == 0) {
        overtime_start(true);
      } else if (r == 1) {
        stop_slide_window();
        stop_counting_timers();
        park_at(second_park_a(), second_park_b());
        common::stop_hudong(s_, *ctl_);
        ctl_->second_clock_timer.set_enabled(true);
      } else if (r == 2) {
        stop_slide_window();
        common::save_run_record(s_, run, left(), top(), face_sound(4));
        stop_counting_timers();
        park_at(second_park_a(), second_park_b());
        common::stop_hudong(s_, *ctl_);
        ctl_->second_clock_timer.set_enabled(false);
        ctl_->clock_end_timer.set_enabled(true);
      }
      refresh_page();
      break;
    }
    default:
      end_run(end_park_a(), end_park_b());
      break;
  }
}

}  // namespace tavrel
