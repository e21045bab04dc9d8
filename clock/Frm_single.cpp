// The per-slide window and its count: load, the slide's setup, the
// countdown and overtime ticks, the reminder blink and the drawing.

#include "clock/Frm_single.h"

#include <algorithm>
#include <cmath>

#include "clock/Frmclock.h"
#include "common/Mod_clock.h"
#include "common/fun_ml_clock.h"
#include "common/play_misic.h"
#include "common/zhucebiao.h"

namespace tavrel {

namespace convert = platform::convert;

namespace {

// "m:ss" of a count of whole seconds: the minutes within the hour, so the
// text keeps wrapping each hour however long the count runs.
std::string minutes_seconds(std::int64_t s) {
  // A negative count reads as "0:00"; 3725 s lose the full hour and read "2:05".
  if (s < 0) s = 0;
  return std::to_string(s % 3600 / 60) + ":" + two_digits(static_cast<int>(s % 60));
}

}  // namespace

Frm_single::Frm_single(platform::Services& s) : AuxWindow(s, "Frm_single") {
  Picture1.set_border_style(0);
  Picture1.move(0, 0);
  Label1.set_visible(false);
  Label1.set_auto_size(true);
  for (int i = 0; i <= 5; ++i) {
    // The hidden labels are storage: Label4[1] holds the milliseconds used, Label4[2] the
    // overtime, Label5 the number that show_time_text draws and Label11 the start as a time of
    // day.
    Label4[i].set_caption("0");
    Label4[i].set_visible(false);
  }
  Label5.set_caption("0");
  Label5.set_visible(false);
  Label11.set_caption("1");
  Label11.set_visible(false);

  form.on_load = [this] { Form_Load(); };
  form.on_resize = [this] { Form_Resize(); };
  setup_timer.on_timer = [this] { setup_timer_Timer(); };
  tick_timer.on_timer = [this] { tick_timer_Timer(); };
  overtime_timer.on_timer = [this] { overtime_timer_Timer(); };
  blink_timer.on_timer = [this] { blink_timer_Timer(); };
  slide_watch_timer.on_timer = [this] { slide_watch_timer_Timer(); };
  slide_row_timer.on_timer = [this] { slide_row_timer_Timer(); };
  Picture1.on_mouse_move = [this](int button, int, double, double) {
    if (!ctl_) return;
    run().topmost_holdoff = 100;
    // Moves keep arriving during a drag, so a new one starts only when none is under way.
    if (button == platform::forms::kLeftButton && !form.dragging()) form.begin_drag({});
  };
}

// Stops the first n timers of the list. With 4 the slide watch keeps running, with 5 it stops too;
// slide_row_timer is not in the list.
void Frm_single::timers_off(int n) {
  // Timer1 to Timer5, in their order.
  platform::forms::Timer* const timers[] = {&tick_timer, &overtime_timer, &blink_timer, &setup_timer, &slide_watch_timer};
  for (int d = 0; d < n && d < 5; ++d) timers[d]->set_enabled(false);
}

std::string Frm_single::clock_text(std::int64_t seconds_back) const {
  // The remainder keeps the sign, so a negative one gets a day added: 10 s back from 00:00:05 is
  // -5, then 86395, or "23:59:55". This keeps from_seconds within one day, which the dereference
  // relies on.
  const std::int64_t of_day = (std::int64_t{s_.clock().time_of_day_seconds()} - seconds_back) % 86400;
  const auto t = *convert::TimeValue::from_seconds(static_cast<std::int32_t>(of_day < 0 ? of_day + 86400 : of_day));
  return std::to_string(t.hour()) + ":" + two_digits(t.minute()) + ":" + two_digits(t.second());
}

// From end_action 3 up the slide shows the time of day in place of a count.
bool Frm_single::time_of_day_slide() const { return convert::leading_number(end_action) >= 3; }

void Frm_single::Form_Load() {
  Label1.set_caption("00:12:30");
  Label1.set_font_size(150);
  Picture1.set_width(Label1.width() + 100);
  Picture1.set_height(Label1.height() + 50);
  form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
  // The window waits above the screen until a slide needs it. The size is set in the move before,
  // because centring uses whole_width().
  form.move((screen_w() - whole_width()) / 2, -screen_h() - 20000);
}

void Frm_single::Form_Resize() {
  Picture1.set_width(Label1.width() + 100);
  Picture1.set_height(Label1.height() + 50);
  form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
}

// Runs once for a slide: it takes the slide's time, font, colour and flags from the fields, draws
// the first text and starts exactly one of the two count timers. The fields must therefore be
// filled before setup_timer is switched on.
void Frm_single::setup_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& r = run();
  setup_timer.set_enabled(false);
  blink_on = false;

  if (time_of_day_slide()) {
    Label1.set_caption(clock_text());
  } else {
    // Hours are dropped: 1:05:30 counts as 330 s, shows "5:30" and gives a slide_total_ms of
    // 330000.
    const convert::TimeValue t = *convert::TimeValue::from_seconds(slide_time.minute() * 60 + slide_time.second());
    const std::string text = std::to_string(t.minute()) + ":" + two_digits(t.second());
    Label1.set_caption(text);
    Label5.set_caption(text);
    slide_time = t;
    slide_total_ms = common::duration_seconds(t) * 1000;
  }

  const platform::forms::Color colour = common::palette_color(slide_colour);
  Label1.set_visible(false);
  Label1.set_auto_size(true);
  Label1.set_font_name(slide_font);
  Label1.set_fore_color(colour);
  Label1.set_font_size(slide_size);
  Picture1.set_font_name(slide_font);
  Picture1.set_fore_color(colour);
  slide_font = check_digit_font(s_, Label1, Picture1, slide_font, slide_size);

  // The label sizes itself to its text, so the picture can be measured only after caption, font
  // and size are settled.
  Picture1.move(0, 0, Label1.width() + 100, Label1.height() + 20);
  Picture1.set_visible(true);
  form.move(form.left(), form.top(), Picture1.width(), Picture1.height());

  changcolor(colour);
  ShowStatue(Label1.caption(), slide_size);

  if (!r.taskbar_hidden) {
    single_hide_taskbar();
    r.taskbar_hidden = true;
  }
  clear_pagetime();
  // Ends the counting and blinking of the slide before, ahead of the new start being set; the
  // slide watch goes on.
  timers_off(4);

  // The count starts when the slide was shown, however late its row came.
  if (const auto now = ctl_->clock_now()) slide_start = *now - row_late_ms_;
  // The same start as slide_start, as text in whole seconds for time source 2, rounded: a row 1500
  // ms late sets it 2 s back.
  Label11.set_caption(clock_text((row_late_ms_ + 500) / 1000));
  set_counted_so_far();
  // Cleared only now, since the start, Label11 and set_counted_so_far all read it.
  row_late_ms_ = 0;

  // A slide without a time of its own, or one showing the time of day, goes straight to the upward
  // timer.
  if (convert::leading_number(end_action) < 3 && slide_total_ms > 0) {
    tick_timer.set_enabled(true);
  } else {
    overtime_timer.set_enabled(true);
  }
  if (page_flags.size() >= 5 && page_flags[4] == '0') form.move((screen_w() - whole_width()) / 2, 200);
  keep_window_on_top();
}

void Frm_single::set_counted_so_far() {
  const std::int64_t total_ms = (std::int64_t{slide_time.minute()} * 60 + slide_time.second()) * 1000;
  std::int64_t use = 0, out = 0;
  if (!time_of_day_slide() && total_ms > 0) {
    // Splits the delay at the slide's end: with 60000 ms and a row 65000 ms late, 60000 are use
    // and 5000 overtime, the latter only for end_action "0".
    use = std::min(row_late_ms_, total_ms);
    if (end_action == "0") out = row_late_ms_ - use;
  } else {
    out = row_late_ms_;
  }
  Label4[1].set_caption(std::to_string(use));
  Label4[2].set_caption(std::to_string(out));
  Label4[3].set_caption("0");
}

void Frm_single::tick_timer_Timer() {
  if (!ctl_) return;
  // Both timers stop first; this one starts again below only while time is left, which is how the
  // countdown ends.
  tick_timer.set_enabled(false);
  overtime_timer.set_enabled(false);
  keep_window_on_top();

  const std::int32_t elapsed = remaintime("Timer1");
  // The extra 900 ms keep the full time on show at the start: of 60000 ms, 200 elapsed leave
  // 60700, still "1:00". The count reaches 0 once elapsed passes 59900.
  const std::int64_t remaining_ms = std::int64_t{slide_total_ms} + 900 - elapsed;
  Label4[1].set_caption(std::to_string(elapsed));
  if (remaining_ms > 0) {
    Label5.set_caption(std::to_string(remaining_ms));
    tick_timer.set_enabled(true);
    show_time_text();
  }
  const std::int64_t s = static_cast<std::int64_t>(std::floor(static_cast<double>(remaining_ms) / 1000));
  // Ticks are 200 ms apart, so several would meet the same second and repeat the blink and the
  // sound; the longer interval prevents that, and remaintime sets 200 again at the next tick.
  if (s > 0 && s == flash_s) {
    // The next tick falls in the next second.
    tick_timer.set_interval(1000);
    if (flag_on(page_flags, 1)) {
      blink_count = 8;
      blink_timer.set_enabled(true);
    }
    if (flag_on(page_flags, 1) && flag_on(page_flags, 2)) common::play_sound(s_, slide_sound);
  }
  if (s <= 0) {
    // A tick held back past the slide's end (a busy machine) does not make
    // the slide's use longer than its time: what came after the end is
    // overtime, and the count upwards starts from the end itself.
    const std::int64_t past_end_ms = std::max<std::int64_t>(0, std::int64_t{elapsed} - slide_total_ms);
    if (past_end_ms > 0) Label4[1].set_caption(std::to_string(slide_total_ms));
    tick_timer.set_interval(100);
    show_time_text();
    // With 1 to 999 ms remaining the tick timer was started again above, so it has to be stopped
    // here, before the overtime timer may start.
    timers_off(4);
    if (flag_on(page_flags, 2)) common::play_sound(s_, slide_sound);
    raise_pagetime();
    if (end_action == "0") {
      // A tick 3000 ms past the end puts the new start 3000 ms back, so the overtime opens at 3 s
      // and not at 0.
      if (const auto now = ctl_->clock_now()) slide_start = *now - past_end_ms;
      Label11.set_caption(clock_text(past_end_ms / 1000));
      overtime_timer.set_enabled(true);
    } else if (end_action == "1" || end_action == "2") {
      park_up(5000);
    }
  }
  // timers_off may have stopped a blink while the picture was hidden; a blink still running keeps
  // control of it.
  if (!blink_timer.enabled()) Picture1.set_visible(true);
  do_events();
}

void Frm_single::overtime_timer_Timer() {
  if (!ctl_) return;
  tick_timer.set_enabled(false);
  keep_window_on_top();
  const std::int32_t over = remaintime("Timer2");
  Label5.set_caption(std::to_string(over));
  // Label5 feeds the drawing and is shared with the countdown, while Label4[2] keeps the overtime
  // apart from the use in Label4[1].
  Label4[2].set_caption(std::to_string(over));
  show_time_text();
  do_events();
}

void Frm_single::blink_timer_Timer() {
  // The phase is the blink's own: a tick's redraw never decides it.
  if (blink_on) {
    Picture1.set_visible(true);
    blink_on = false;
  } else {
    Picture1.set_visible(false);
    blink_on = true;
  }
  // A blink started at 8 takes ten steps, with counts 8 down to -1: the odd steps hide the picture
  // and the even ones show it, so it goes dark five times and ends visible.
  if (blink_count < 0) {
    blink_timer.set_enabled(false);
    Picture1.set_visible(true);
    blink_on = false;
  }
  // Holds at the lowest int16 value so that the count cannot wrap round to a positive one.
  if (blink_count > INT16_MIN) --blink_count;
  do_events();
}

void Frm_single::show_time_text() {
  if (time_of_day_slide()) {
    ShowStatue(clock_text(), slide_size);
    return;
  }
  const std::int64_t ms = cell_number(Label5);
  // Rounds down on both sides of zero: 61500 ms is 61 s, "1:01", while -1 ms is -1 s, which
  // minutes_seconds shows as "0:00".
  const std::string text = minutes_seconds(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  Label1.set_caption(text);
  ShowStatue(text, slide_size);
}

// Milliseconds since the slide's start for the named timer, whose interval goes back to 200.
// Sources 0 and 1 subtract slide_start from clock_now(), source 2 subtracts the time written in
// Label11. An unknown name or source gives 0.
std::int32_t Frm_single::remaintime(std::string_view timername) {
  if (!ctl_) return 0;
  const std::int16_t mode = run().time_source;
  platform::forms::Timer* timer = timername == "Timer1"   ? &tick_timer
                                  : timername == "Timer2" ? &overtime_timer
                                                          : nullptr;
  if (!timer || mode < 0 || mode > 2) return 0;
  timer->set_interval(200);
  std::int64_t result = 0;
  bool failed = false;
  if (mode == 2) {
    const auto start = convert::time_from_text(Label11.caption());
    if (start) {
      result = (std::int64_t{s_.clock().time_of_day_seconds()} - start->seconds_of_day()) * 1000;
      // A slide that runs over midnight: started at 23:59:58 and read at 00:00:03, it comes out
      // negative, and the added day makes it 5000 ms.
      if (result < 0) result += kDayMs;
    } else {
      failed = true;
    }
  } else if (const auto now = ctl_->clock_now()) {
    result = *now - slide_start;
    if (mode == 1 && result < 0) result += kDayMs;
  } else {
    failed = true;
  }
  // When a source cannot be read, the next one is stored as clockmode and this call returns 0;
  // source 2 is the last, so nothing follows it.
  if (failed && mode < 2) {
    common::reg_fallback_write(s_, common::kVelmora, "clockmode", std::int32_t{mode + 1},
                               common::REG_DWORD);
  }
  return ms_result(result);
}

void Frm_single::changcolor(platform::forms::Color nowcolor) {
  key_window(form, &Picture1, digit_key_color(nowcolor, 0xFF8080));
}

void Frm_single::ShowStatue(std::string_view text, int fontsize) {
  if (!fit_and_print(form, Picture1, Label1, text, fontsize)) {
    // When the text cannot be drawn all five listed timers stop, the slide watch included, so no
    // further tick tries again.
    timers_off(5);
    return;
  }
  Picture1.refresh();
}

}  // namespace tavrel
