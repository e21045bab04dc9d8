// The count clock of the crystal and progress faces: the time base of a
// run (remaintime), the overtime count after the time-out, the reminder
// blink and the place states both faces take alike.

#include "clock/FaceClock.h"

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/menu_ml_session.h"
#include "common/play_misic.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

constexpr platform::forms::Color kBlinkRed = 0x0000FF;

// Rounds to the nearest twip, halves to the even one. A value that does not fit 32 bits becomes
// the limit on its own side, so the caller gets a far-off coordinate and not a wrapped one.
std::int32_t whole(double twips) {
  return platform::convert::to_int32(platform::convert::round_half_even(twips))
      .value_or(twips < 0 ? INT32_MIN : INT32_MAX);
}

}  // namespace

// A count above INT32_MAX ms, about 596 hours, shows as that limit.
std::string face_count_text(std::int64_t ms) {
  const std::int32_t clamped = ms > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ms);
  return common::count_clock_text(clamped);
}

// The blink and overtime timers are built here because their intervals differ per face. blink_ms
// is also kept in blink_step_ms_, since rearm_blink overwrites the timer's own interval. The
// handlers capture this, which is one reason a face must not be copied.
FaceClock::FaceClock(platform::Services& s, std::string_view name, int blink_ms, int overtime_ms)
    : form(s.toolkit(), name),
      blink_timer(&form, "Timer3", blink_ms),
      overtime_timer(&form, "Timer4", overtime_ms),
      s_(s),
      blink_step_ms_(blink_ms) {
  form.set_border_style(platform::forms::BorderStyle::None);
  form.set_control_box(false);
  form.set_caption("");
  form.set_topmost(true);
  form.set_no_activate(true);
  form.set_show_in_taskbar(false);
  setup_timer.on_timer = [this] { setup_timer_Timer(); };
  tick_timer.on_timer = [this] { tick_timer_Timer(); };
  place_timer.on_timer = [this] { place_timer_Timer(); };
  blink_timer.on_timer = [this] { blink_timer_Timer(); };
  overtime_timer.on_timer = [this] { overtime_timer_Timer(); };
}

FaceClock::~FaceClock() = default;

std::int32_t FaceClock::screen_w() const { return ctl_ ? ctl_->screen_w_twips() : 0; }
std::int32_t FaceClock::screen_h() const { return ctl_ ? ctl_->screen_h_twips() : 0; }

std::string FaceClock::time_of_day_text() const { return common::time_of_day_text(s_); }

void FaceClock::keep_face_on_top() {
  if (ctl_) common::keep_form_on_top(ctl_->run, form);
}

// The top left corner goes one whole screen plus b to the left and one whole screen plus a above
// the origin. On a screen of 28800 by 16200 twips, a = 1000 and b = 2000 give left -30800 and top
// -17200.
void FaceClock::park_at(std::int32_t a, std::int32_t b) { form.move(-screen_w() - b, -screen_h() - a); }

// ---- the time base ----------------------------------------------------------

std::optional<std::int64_t> FaceClock::count_reading(std::int64_t base) const {
  // Base 0 is a 64-bit monotonic reading whose differences cannot wrap; the
  // bases of the time of day wrap at midnight.
  const std::optional<std::int64_t> now = ctl_->clock_now();
  if (!now) return std::nullopt;
  std::int64_t r = *now - ctl_->run.segment_start + base;
  // A run that crosses midnight reads below its start. With the start at 86399000, now at 1000 and
  // base 0, the difference is -86398000, and adding one day gives the true 2000 ms. Source 0 does
  // not wrap, so it is left alone.
  if (ctl_->run.time_source > 0 && r < 0) r += 86'400'000;
  return ctl_->run.count_at_show_end(r, base, s_.clock().monotonic_ms());
}

// Despite its name this returns the time counted so far; the countdown tick subtracts it from the
// total itself. It also sets the next interval of the timer named, so a call is not a mere query.
// Another timer name or a source outside 0 to 2 gives 0 and leaves the intervals alone.
std::int32_t FaceClock::remaintime(std::string_view timer_name) {
  if (!ctl_) return 0;
  const common::ClockRunState& run = ctl_->run;
  const std::int16_t source = run.time_source;
  platform::forms::Timer* t = nullptr;
  std::int64_t base = 0;
  if (timer_name == "Timer1") {
    t = &tick_timer;
    base = run.count_base_ms;
  } else if (timer_name == "Timer4") {
    t = &overtime_timer;
    base = run.over_base_ms;
  } else {
    return 0;
  }
  if (source < 0 || source > 2) return 0;
  const int step = source == 2 ? 200 : 100;

  if (const std::optional<std::int64_t> r = count_reading(base); r && *r >= INT32_MIN && *r <= INT32_MAX) {
    // Only the countdown passes the point at which its second is drawn; the overtime count passes
    // 0. Re-arming from the measured count keeps a late tick from delaying all that follow.
    t->set_interval(common::count_tick_interval(*r, step, t == &tick_timer ? drawn_second_at(ctl_->current_settings) : 0));
    return static_cast<std::int32_t>(*r);
  }
  t->set_interval(step);
  // The measurement failed: later runs use the next time base.
  if (source < 2) {
    // Source 0 stores 1 and source 1 stores 2; source 2 is the last, so nothing is stored for it.
    // The current run keeps its time_source.
    common::reg_fallback_write(s_, common::kVelmora, "clockmode", std::int32_t{source + 1},
                               common::REG_DWORD);
  }
  return 0;
}

// ---- the overtime count -----------------------------------------------------

void FaceClock::overtime_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  run.count_phase = common::CountPhase::overtime;
  keep_face_on_top();
  if (pumps_in_ticks()) s_.toolkit().do_events();
  const std::int32_t over = remaintime("Timer4");
  run.over_elapsed_ms = over;
  run.count_ms = over;
  count_text = face_count_text(over);
  after_count_text();
  show_time_text();
  s_.toolkit().do_events();
  if (pumps_in_ticks()) ctl_->second_clock_timer.set_enabled(ctl_->current_settings.EndEvent == 3);
  // The name is tested after the events have run, so a show name shortened by one of their
  // handlers ends the run in this same tick.
  if (common::text_length(run.show_name) >= 3) return;

  // The show has ended: close the run.
  run.over_base_ms = run.over_elapsed_ms;
  end_run(end_park_a(), end_park_b());
}

// The order matters: the record takes the show's values and the face's position, so it must be
// saved before clear_session empties the former and park_at moves the window off the screen.
void FaceClock::end_run(std::int32_t a, std::int32_t b) {
  common::ClockRunState& run = ctl_->run;
  common::save_run_record(s_, run, left(), top(), face_sound(4));
  common::clear_session(s_, run);
  stop_counting_timers();
  park_at(a, b);
  common::stop_hudong(s_, *ctl_);
  // The looped reminder tone never outlives the run.
  common::stop_reminder_tone(s_);
}

// ---- the reminder blink ---------------------------------------------------------

void FaceClock::blink_start() {
  place_state = PlaceState::go_away;
  const bool counting = tick_timer.enabled();
  s_.toolkit().do_events();
  // place_state is already go_away, so another tick of this timer would park the face before it
  // could blink. blink_timer_Timer switches it on again when the blink has run out and the face
  // came out only for the reminder.
  place_timer.set_enabled(false);
  // The pump may have run the time-out's tick, which ended the run: counting
  // on would end and record it once more.
  if (counting && !tick_timer.enabled()) return;
  tick_timer.set_enabled(true);
  rearm_blink(true);
  blink_timer.set_enabled(true);
  blink_dark = false;
  const common::ClockSettings& cur = ctl_->current_settings;
  const common::SettingFlags flags(cur);
  // blink_timer_Timer tests for a value below 0 before it counts down. A tellShowtime of 4 gives
  // 20, so the 22nd tick finds -1 and ends the blink.
  if (alert_stage == 1 || alert_stage == 2) {
    blink_ticks = std::int32_t{cur.tellShowtime} * 5;
  } else if (alert_stage == 3) {
    const bool keep_reminding = flags.on(common::Check::time_limit) && flags.on(common::Check::alarm3) && flags.on(common::Check::keep_reminding);
    blink_ticks = keep_reminding ? cur.Time_three * 5 : std::int32_t{cur.tellShowtime} * 5;
  }
}

void FaceClock::rearm_blink(bool starting) {
  if (!ctl_) return;
  blink_timer.set_interval(blink_interval(count_reading(ctl_->run.count_base_ms), ctl_->run.time_source,
                                          blink_step_ms_, ctl_->current_settings, starting));
}

void FaceClock::blink_timer_Timer() {
  if (!ctl_) return;
  rearm_blink(false);
  // Only the flip that hides the face can be held back. Once blink_dark is true the test is
  // skipped, so a hidden face comes back at the next tick while blink_flag is set.
  const bool keep_lit = !blink_dark && blink_flip_at_second_change(count_reading(ctl_->run.count_base_ms),
                                                                   ctl_->run.time_source, blink_step_ms_,
                                                                   ctl_->current_settings);
  if (blink_flag && !keep_lit) {
    if (!blink_dark) {
      blink_hide();
      form.set_back_color(kBlinkRed);
      blink_dark = true;
    } else {
      form.set_back_color(saved_backcolor);
      blink_show();
      blink_dark = false;
    }
  }
  // This comes after the flip, so the colour and layer are restored whichever phase the last tick
  // left.
  if (blink_ticks < 0) {
    blink_timer.set_enabled(false);
    form.set_back_color(saved_backcolor);
    blink_restore();
    blink_dark = false;
  }
  // The place timer finds go_away from blink_start and parks the face. With stay_shown set it
  // stays off and the face remains in place.
  if (alert_pending && !stay_shown && blink_ticks < 0) place_timer.set_enabled(true);
  // The guard avoids signed overflow, as the count goes on falling below 0.
  if (blink_ticks > INT32_MIN) --blink_ticks;
  s_.toolkit().do_events();
}

// ---- placement --------------------------------------------------------------------

void FaceClock::place_timer_Timer() {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 0;
  keep_face_on_top();
  // Each tick takes one step. From go_away the first tick parks the face, the second turns away
  // into settled and the third stops the timer.
  switch (place_state) {
    case PlaceState::go_home:
      place_home();
      break;
    case PlaceState::at_home:
      place_at_home();
      break;
    case PlaceState::settled:
      alert_pending = false;
      place_timer.set_enabled(false);
      break;
    case PlaceState::go_away:
      park_at(end_park_a(), end_park_b());
      place_state = PlaceState::away;
      blink_flag = false;
      break;
    case PlaceState::away:
      place_state = PlaceState::settled;
      blink_flag = false;
      break;
    case PlaceState::start_blink:
      blink_start();
      break;
  }
  s_.toolkit().do_events();
}

SavedPosition FaceClock::read_saved_position() {
  SavedPosition p;
  auto read = [&](std::string_view key) {
    const std::string t = common::ini_access(s_, "readpart", common::kTimeData, "clocksite", key, "-100");
    return platform::convert::to_int32(platform::convert::leading_number(t)).value_or(-100);
  };
  p.left = read("clockleft");
  p.top = read("clocktop");
  // Both coordinates are replaced even if just one is missing, so a position does not mix two
  // sources. A stored -100 counts as missing too.
  if (p.left == -100 || p.top == -100) {
    std::int32_t l = -100, t = -100;
    common::regfallback(s_, [&](common::RegOps& ops) {
      ops.read_int(common::kVelmora, "clockleft", l);
      ops.read_int(common::kVelmora, "clocktop", t);
    });
    p.left = l;
    p.top = t;
  }
  return p;
}

// ---- ClockFace ------------------------------------------------------------------------

platform::forms::Timer* FaceClock::timer(int digit) { return face_timer(*this, digit); }

void FaceClock::set_timer(int digit, bool on) {
  if (platform::forms::Timer* t = timer(digit)) t->set_enabled(on);
}
bool FaceClock::timer_on(int digit) const {
  const platform::forms::Timer* t = face_timer(*this, digit);
  return t && t->enabled();
}

// Nothing moves here; the next place tick does the parking. Clearing alert_pending keeps the end
// of a running blink from starting the place timer again.
void FaceClock::hide_from_view() {
  place_state = PlaceState::go_away;
  stay_shown = false;
  alert_pending = false;
  place_timer.set_enabled(true);
}

void FaceClock::show_in_place() {
  place_state = PlaceState::go_home;
  stay_shown = true;
  alert_pending = false;
  place_timer.set_enabled(true);
}

std::int32_t FaceClock::left() const { return whole(form.left()); }
std::int32_t FaceClock::top() const { return whole(form.top()); }
std::int32_t FaceClock::width() const { return whole(form.width()); }
std::int32_t FaceClock::height() const { return whole(form.height()); }

}  // namespace tavrel
