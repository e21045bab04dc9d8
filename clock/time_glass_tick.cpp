// The primary face's counting: the countdown tick with its reminder stages,
// the time-out actions, the overtime count and the count display.

#include <cmath>

#include "clock/Frmclock.h"
#include "clock/time_glass.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/menu_ml_session.h"
#include "common/mod_Setting_taskbar.h"
#include "common/play_misic.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace {

std::string two(std::int64_t v) {
  std::string t = std::to_string(v);
  return t.size() < 2 ? "0" + t : t;
}

// Int(): rounds down, also below zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// "hh:mm:ss" of a count in milliseconds; hours keep all their digits.
std::string count_text(std::int64_t ms) {
  const std::int32_t clamped = ms > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ms);
  return common::count_clock_text(clamped);
}

// Hours, minutes and seconds of a count text "h:mm:ss" (hours of any size).
std::optional<std::int64_t> count_seconds(std::string_view text) {
  std::int64_t parts[3] = {0, 0, 0};
  int n = 0;
  std::size_t start = 0;
  while (n < 3) {
    const std::size_t at = text.find(':', start);
    const std::string_view item = text.substr(start, at == std::string_view::npos ? text.npos : at - start);
    if (item.empty() || item.size() > 9) return std::nullopt;
    for (char c : item) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    parts[n++] = std::stoll(std::string(item));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (n != 3 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

}  // namespace

void time_glass::show_time_text() {
  if (!ctl_) return;
  const common::ClockSettings& cur = ctl_->current_settings;
  std::string text;
  if (Label1[1].top() != kShownTop) {
    text = time_of_day_text();
  } else {
    int k = 3;
    for (const auto n : {common::Opt::format_seconds, common::Opt::format_minutes, common::Opt::format_hours}) {
      const char32_t c = common::SettingFlags(cur).digit(n);
      if (c == 0) continue;
      if (c < '0' || c > '9') return;  // not a number: nothing shown this tick
      if (c == '1') k = static_cast<int>(n) - 2;
    }
    const auto t = count_seconds(Label1[1].caption());
    if (!t) return;
    const std::int64_t h = *t / 3600, m = *t % 3600 / 60, sec = *t % 60;
    if (k == 1) {
      text = std::to_string(*t);
    } else if (k == 2) {
      text = two(h * 60 + m) + ":" + two(sec);
    } else {
      text = two(h) + ":" + two(m) + ":" + two(sec);
    }
  }
  const bool new_text = Label11.caption() != text;
  Label11.set_caption(text);
  const auto size = digit_size();
  if (!size) return;
  const std::uint64_t drawn = drawings();
  const std::uint64_t twin_drawn = twin_ ? twin_->drawings() : 0;
  ShowStatue(text, *size);
  if (twin_ && common::read_second_screen(s_) == 1) twin_->ShowStatue(text, *size + second_fontup);
  // A tick that drew nothing (the same second, drawn alike) has nothing of
  // its own to let through to the screen.
  drew_this_tick_ = new_text || drawings() != drawn || (twin_ && twin_->drawings() != twin_drawn);
  if (drew_this_tick_) s_.toolkit().do_events();
  // Every tick honours a request found beside it; about every fifth has
  // it looked for.
  common::show_clock_request(s_, ctl_->run, ctl_->current_settings, *ctl_,
                             ctl_->run.count_ms % 5 == 0 && common::read_handmode(s_) == 0);
}

void time_glass::tick_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  common::ClockSettings& cur = ctl_->current_settings;

  drew_this_tick_ = true;
  const CountdownTick tick = begin_countdown_tick();
  const std::int64_t elapsed = tick.elapsed_ms;
  const std::int64_t total_seconds = tick.total_seconds;
  std::int64_t R = tick.remaining_ms;
  run.count_elapsed_ms = elapsed;
  run.count_ms = R;

  if (R > 0) {
    Label1[1].set_caption(count_text(common::SettingFlags(cur).on(common::Opt::count_down) ? R : elapsed));
    Label1[2].set_caption(time_of_day_text());
    tick_timer.set_enabled(true);
    show_time_text();
  }
  ctl_->second_clock_timer.set_enabled(cur.EndEvent == 3);

  // The add-in keeps its own countdown in step with this value: every even
  // second, and every tick of the last ten.
  const std::int64_t n = floor_div(R, 1000);
  if (R > 0 && !(n % 2 != 0 && n >= 10)) {
    const std::string text = std::to_string(R);
    common::publish_remaining_time(s_, text);
  }

  if (common::text_length(run.show_name) < 3) {
    R = 0;
    cur.EndEvent = 5;
  }

  // Whether this tick changed nothing on the screen: its count drew the
  // same as the last one and nothing else happened.
  bool quiet = R > 0 && !drew_this_tick_;
  if (floor_div(R, 1000) > 0) {
    const StageReminder stage = reminder_stages_.reached(cur, {total_seconds, time_one_s, time_two_s, cur.Time_three},
                                                         floor_div(R + 100, 1000), elapsed);
    if (stage.stage != 0) {
      quiet = false;
      stage_actions(stage);
    }
    if (show_picture_unless_blinking()) quiet = false;
  } else {
    quiet = false;
    timeout_actions();
  }

  if (ctl_ == nullptr) return;
  if (!run.taskbar_hidden) {
    quiet = false;
    common::hide_taskbar(s_, run);
  }
  if (Label15.caption() == "0") {
    quiet = false;
    Label15.set_caption("1");
    common::english_keyboard(s_);
  }
  if (!quiet) s_.toolkit().do_events();
}

void time_glass::stage_actions(const StageReminder& stage) {
  const int k = stage.stage;
  // The next tick comes with the next drawn second.
  tick_with_next_second();
  if (k == 3) {
    Label1[1].set_top(kShownTop);
    Label1[2].set_top(kAsideTop);
  }
  if (!stage.on) return;
  stage.bring_home(*this);

  if (stage.window) {
    if (common::read_second_screen(s_) == 0) {
      ctl_->popup_open_timer.set_enabled(true);
    } else if (auto* banner = dynamic_cast<StageBanner*>(ctl_->clock_windows().process)) {
      banner->show_stage(std::to_string(k));
    }
  }
  const auto K = static_cast<std::size_t>(k);
  const auto sound = [&](std::size_t i) { return i < sound_names.size() ? sound_names[i] : std::string(); };
  stage.play_sounds(s_, sound(K - 1), sound(K));
}

void time_glass::park_both() {
  const int W = screen_w(), H = screen_h();
  form.move(-W - 5000, -H - 15000);
  if (twin_) twin_->move_to(W + 5000, -H - 15000);
}

// The run is over: record it, clear the show's values, stop and put away
// every window of the run.
void time_glass::end_run_and_park() {
  common::ClockRunState& run = ctl_->run;
  const std::string sound = sound_names.size() > 4 ? sound_names[4] : std::string();
  common::save_run_record(s_, run, left(), top(), sound);
  common::clear_session(s_, run);
  stop_counting_timers();
  park_both();
  common::stop_hudong(s_, *ctl_);
}

void time_glass::timeout_actions() {
  common::ClockRunState& run = ctl_->run;
  const common::ClockSettings& cur = ctl_->current_settings;
  const common::SettingFlags flags(cur);
  const std::string sound = sound_names.size() > 4 ? sound_names[4] : std::string();

  tick_timer.set_enabled(false);
  blink_timer.set_enabled(false);
  blink_ticks = 0;
  Picture1.set_visible(true);
  if (flags.on(common::Check::time_limit)) {
    for (const std::string& name : sound_names) common::stop_sound(s_, name);
  }
  // The looped reminder tone never outlives the countdown, whatever sound
  // names the settings carry.
  common::stop_reminder_tone(s_);
  if (flags.on(common::Check::time_limit) && flags.on(common::Check::sound_timeout) && cur.EndEvent != 5) common::play_sound(s_, sound);

  // The overtime's start as a time of day, moved back as far as the tick
  // came late.
  const std::int64_t past_end_ms = run.end_countdown(time_source_now());
  Label16.set_caption(common::time_of_day_text(s_, past_end_ms / 1000));
  Picture1.set_visible(true);
  Picture2.set_visible(true);

  auto timeout_banner = [&] {
    if (!flags.on(common::Check::time_limit) || !flags.on(common::Check::window_timeout)) return;
    if (auto* banner = dynamic_cast<StageBanner*>(ctl_->clock_windows().process)) banner->show_stage("4");
  };
  auto count_on_switches = [&] {
    if (common::cfg_timeout_hide(s_) && common::read_second_screen(s_) == 0) ctl_->hidetimes_Click();
    if (common::cfg_timeout_red(s_)) {
      // Red digits in overtime: the text layer is where they are printed.
      Picture1.set_fore_color(common::palette_color(1));
      Picture2.set_fore_color(common::palette_color(1));
    }
  };
  auto stop_slide = [&] {
    if (auto* single = dynamic_cast<SlideStopper*>(ctl_->clock_windows().single)) {
      single->stop_slide_timers();
      single->move_to(-single->width() - 20000, -single->height() - 20000);
    }
  };

  switch (cur.EndEvent) {
    case 0:
      overtime_timer.set_enabled(true);
      timeout_banner();
      count_on_switches();
      break;
    case 1:
    case 2:
      end_run_and_park();
      if (common::read_handmode(s_) == 1 && flags.on(common::Check::window_timeout) && times_up_) times_up_->show_times_up();
      break;
    case 3: {
      const std::int16_t rec = common::read_second_record(s_);
      if (rec == 0) {
        timeout_banner();
        overtime_timer.set_enabled(true);
        count_on_switches();
      } else if (rec == 1) {
        stop_slide();
        stop_counting_timers();
        park_both();
        common::stop_hudong(s_, *ctl_);
        ctl_->second_clock_timer.set_enabled(true);
      } else if (rec == 2) {
        stop_slide();
        common::save_run_record(s_, run, left(), top(), sound);
        stop_counting_timers();
        park_both();
        common::stop_hudong(s_, *ctl_);
        ctl_->second_clock_timer.set_enabled(false);
        ctl_->clock_end_timer.set_enabled(true);
      }
      if (auto* page = dynamic_cast<PageRefresher*>(ctl_->clock_windows().page)) page->refresh_page();
      break;
    }
    default:
      end_run_and_park();
      break;
  }
}

void time_glass::overtime_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  run.count_phase = common::CountPhase::overtime;
  keep_face_on_top();
  const std::int32_t over = remaintime("Timer4");
  run.over_elapsed_ms = over;
  run.count_ms = over;
  Label1[1].set_caption(count_text(over));
  Label1[2].set_caption(time_of_day_text());
  show_time_text();
  s_.toolkit().do_events();
  if (common::text_length(run.show_name) >= 3) return;

  // The show has ended: close the run.
  run.over_base_ms = run.over_elapsed_ms;
  end_run_and_park();
  common::stop_reminder_tone(s_);
  common::park_banners(run, *ctl_);
}

}  // namespace tavrel
