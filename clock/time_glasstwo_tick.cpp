// time_glasstwo: its own tick with the reminder stages and the time-out,
// the overtime display, and the place timer that brings it to its saved
// place on the extended screen or parks it.

#include <cstdint>
#include <string>

#include "common/setting_flags.h"
#include "clock/Frmclock.h"
#include "clock/time_glasstwo.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

// A show runs while its name has 3 or more characters.
bool show_running(const common::ClockRunState& run) { return common::text_length(run.show_name) >= 3; }

}  // namespace

time_glasstwo::Offset time_glasstwo::fold_position(std::int64_t left, std::int64_t top, std::int32_t screen_w,
                                                   std::int32_t screen_h) {
  // Subtracting whole screens brings an absolute position (after a drag)
  // back to an offset; an offset already inside stays. A screen without a
  // size would never end the subtraction, so it folds nothing.
  auto fold = [](std::int64_t v, std::int64_t size) {
    if (size > 0 && v > size) v -= (v - size + size - 1) / size * size;
    return v < 0 ? std::int64_t{0} : v;
  };
  const std::int64_t l = fold(left, screen_w);
  const std::int64_t t = fold(top, screen_h);
  return {static_cast<std::int32_t>(std::min<std::int64_t>(l, INT32_MAX)),
          static_cast<std::int32_t>(std::min<std::int64_t>(t, INT32_MAX))};
}

time_glasstwo::Offset time_glasstwo::saved_offset() {
  std::int32_t left = 0;
  std::int32_t top = 0;
  const bool read = common::regfallback(s_, [&](common::RegOps& ops) {
    ops.read_int(common::kVelmora, "kzpclockleft", left);
    ops.read_int(common::kVelmora, "kzpclocktop", top);
  });
  if (!read) left = top = 0;
  return fold_position(left, top, screen_w(), screen_h());
}

void time_glasstwo::park(std::int32_t left_offset) { form.move(screen_w() + left_offset, -screen_h() - 15000); }

// Above the extended screen, just right of its left edge.
void time_glasstwo::park_away() { park(5000); }

void time_glasstwo::redraw() {
  GlassFace* p = primary();
  if (const auto size = digit_size()) ShowStatue(p ? p->Label11.caption() : Label11.caption(), *size);
}

void time_glasstwo::show_time_text() {
  GlassFace* p = primary();
  const bool time_of_day = p ? p->Label1(1).top() != kShownTop : Label1(1).top() != kShownTop;
  const std::string text = time_of_day
                               ? Label1(2).caption()
                               : format_count(Label1(1).caption(), common::SettingFlags(ctl_->current_settings).first_display_format());
  const bool new_text = Label11.caption() != text;
  Label11.set_caption(text);
  const std::uint64_t drawn = drawings();
  redraw();
  // A tick that drew nothing (the same second, drawn alike) has nothing of
  // its own to let through to the screen.
  drew_this_tick_ = new_text || drawings() != drawn;
  if (drew_this_tick_) s_.toolkit().do_events();
}

void time_glasstwo::tick_timer_Timer() {
  if (!ctl_) return;
  auto& run = ctl_->run;
  auto& settings = ctl_->current_settings;
  drew_this_tick_ = true;
  const CountdownTick tick = begin_countdown_tick();
  const std::int32_t elapsed = tick.elapsed_ms;
  const std::int64_t total_seconds = tick.total_seconds;
  // The twin keeps what is left to itself; only the primary publishes it.
  std::int64_t r = tick.remaining_ms;
  if (r < INT32_MIN || r > INT32_MAX) r = 0;

  if (r > 0) {
    Label1(1).set_caption(hms_caption(common::SettingFlags(settings).on(common::Opt::count_down) ? r : elapsed));
    Label1(2).set_caption(time_of_day_text());
    tick_timer.set_enabled(true);
    show_time_text();
  }
  if (!show_running(run)) {
    r = 0;
    settings.EndEvent = 5;
  }
  // Whether this tick changed nothing on the screen: its count drew the
  // same as the last one and nothing else happened.
  bool quiet = r > 0 && !drew_this_tick_;
  if (r / 1000 > 0) {
    const StageReminder stage = reminder_stages_.reached(
        settings, {total_seconds, time_one_s, time_two_s, settings.Time_three}, (r + 100) / 1000, elapsed);
    if (stage.stage != 0) {
      quiet = false;
      stage_actions(stage);
    }
    if (show_picture_unless_blinking()) quiet = false;
  } else {
    quiet = false;
    tick_timer.set_enabled(false);
    blink_timer.set_enabled(false);
    blink_ticks = 0;
    Picture1.set_visible(true);
    Picture2.set_visible(true);
    timeout_actions();
  }
  if (!quiet) s_.toolkit().do_events();
}

void time_glasstwo::stage_actions(const StageReminder& stage) {
  const int k = stage.stage;
  // The next tick comes with the next drawn second.
  tick_with_next_second();
  if (k == 3) {
    Label1(1).set_top(kShownTop);
    Label1(2).set_top(kAsideTop);
  }
  if (!stage.on) return;
  stage.bring_home(*this);
  // The twin always uses the extended-screen banner.
  if (stage.window) {
    if (auto* banner = dynamic_cast<StageBanner*>(ctl_->clock_windows().process_two)) banner->show_stage(std::to_string(k));
  }
}

void time_glasstwo::timeout_actions() {
  const common::SettingFlags flags(ctl_->current_settings);
  const std::int16_t end_event = ctl_->current_settings.EndEvent;
  const bool count_on = end_event == 0 || (end_event == 3 && common::read_second_record(s_) == 0);
  if (!count_on) {
    stop_counting_timers();
    park(15000);
    return;
  }
  if (flags.on(common::Check::time_limit) && flags.on(common::Check::window_timeout)) {
    if (auto* banner = dynamic_cast<StageBanner*>(ctl_->clock_windows().process_two)) banner->show_stage("4");
  }
  overtime_timer.set_enabled(true);
  if (common::cfg_timeout_red(s_)) {
    // Red digits in overtime, as on the primary face: the text layer is
    // where they are printed.
    Picture1.set_fore_color(common::palette_color(1));
    Picture2.set_fore_color(common::palette_color(1));
  }
}

void time_glasstwo::overtime_timer_Timer() {
  if (!ctl_) return;
  auto& run = ctl_->run;
  run.count_phase = common::CountPhase::overtime;
  keep_face_on_top();
  remaintime("Timer4");  // only re-arms the timer: the primary keeps the count
  Label1(1).set_caption(hms_caption(run.count_ms));
  Label1(2).set_caption(time_of_day_text());
  show_time_text();
  if (!show_running(run)) {
    stop_counting_timers();
    park(15000);
  }
}

void time_glasstwo::go_home() {
  const Offset at = saved_offset();
  if (common::read_second_screen(s_) != 0) form.move(static_cast<double>(screen_w()) + at.left, at.top);
  else park(5000);
}

void time_glasstwo::place_timer_Timer() {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 0;
  keep_face_on_top();
  const PlaceState state = place_state;
  if (state == PlaceState::go_home) {
    go_home();
    place_state = PlaceState::at_home;
    redraw();
  } else if (state == PlaceState::at_home) {
    place_state = PlaceState::settled;
    redraw();
    if (alert_pending) place_state = PlaceState::start_blink;
  } else {
    shared_place_step(state);
  }
  s_.toolkit().do_events();
}

}  // namespace tavrel
