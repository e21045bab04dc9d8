/*
 * Runs a countdown as a chain of timers. The setup timer fires once, turns the preset texts into a
 * duration and a look, and may start the ticking. Each tick works out the elapsed time from the
 * clock instead of counting ticks, redraws the digits and switches the blink; at the end it hands
 * over to the time-up timer, which paints the closing text. Hidden labels hold the state shared
 * with the controller, and one of them also measures the text that the picture box displays.
 */
#include "clock/Frm_hudong.h"

#include <algorithm>
#include <cmath>

#include "clock/Frmclock.h"
#include "common/Mod_clock.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/play_misic.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace convert = platform::convert;

namespace {

constexpr platform::forms::Color kRed = 0x0000FF;

}  // namespace

Frm_hudong::Frm_hudong(platform::Services& s) : AuxWindow(s, "Frm_hudong") {
  Picture4.set_border_style(0);
  Picture4.move(0, 0);
  for (platform::forms::Label* l : {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9[0],
                                    &Label9[1]}) {
    l->set_visible(false);
  }
  Label8.set_auto_size(true);
  Label9[0].set_caption("0");
  Label9[1].set_caption("0");

  form.on_load = [this] { Form_Load(); };
  form.on_resize = [this] { Form_Resize(); };
  setup_timer.on_timer = [this] { setup_timer_Timer(); };
  tick_timer.on_timer = [this] { tick_timer_Timer(); };
  blink_timer.on_timer = [this] { blink_timer_Timer(); };
  timeup_timer.on_timer = [this] { timeup_timer_Timer(); };
  Picture4.on_mouse_down = [this](int button, int, double, double) { Picture4_MouseDown(button); };
  Picture4.on_mouse_move = [this](int button, int, double, double) { Picture4_MouseMove(button); };
  Picture4.on_dbl_click = [this] {
    if (ctl_) ctl_->popup_menu(ctl_->ppt_hudong);
  };
}

// The digits follow the names given to the toolkit, so 1 is the tick and 3 the setup. Any other
// digit gives null, which set_timer ignores and timer_on reports as off.
platform::forms::Timer* Frm_hudong::timer(int digit) {
  switch (digit) {
    case 1:
      return &tick_timer;
    case 2:
      return &blink_timer;
    case 3:
      return &setup_timer;
    case 4:
      return &timeup_timer;
    case 5:
      return &Timer5;
    case 6:
      return &Timer6;
    default:
      return nullptr;
  }
}

void Frm_hudong::set_timer(int digit, bool on) {
  if (platform::forms::Timer* t = timer(digit)) t->set_enabled(on);
}

bool Frm_hudong::timer_on(int digit) const {
  const platform::forms::Timer* t = const_cast<Frm_hudong*>(this)->timer(digit);
  return t && t->enabled();
}

// The setup and time-up timers are left running, so a step already pending there still comes.
void Frm_hudong::stop_count() {
  tick_timer.set_enabled(false);
  blink_timer.set_enabled(false);
}

void Frm_hudong::set_preset(std::string_view Ttime, std::string_view Fontselect, std::string_view soundname,
                            std::string_view flags) {
  Label2.set_caption(Ttime);
  Label4.set_caption(Fontselect);
  Label6.set_caption(soundname);
  Label7.set_caption(flags);
}

std::int64_t Frm_hudong::counted_ms() const { return cell_number(const_cast<Frm_hudong*>(this)->Label9[1]); }

// "Arial\48\3" gives font Arial, size 48 and colour 3. Without a backslash the whole text is the
// font, and size and colour stay 0; a number that does not fit 16 bits also becomes 0.
Frm_hudong::Look Frm_hudong::look() const {
  const std::string& text = Label4.caption();
  Look l;
  const auto first = text.find('\\');
  const auto second = first == std::string::npos ? std::string::npos : text.find('\\', first + 1);
  l.font = text.substr(0, first);
  if (first != std::string::npos) {
    const std::string size = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    l.size = convert::to_int16(convert::leading_number(size)).value_or(0);
  }
  if (second != std::string::npos) {
    l.colour = convert::to_int16(convert::leading_number(text.substr(second + 1))).value_or(0);
  }
  return l;
}

void Frm_hudong::Form_Load() {
  Label8.set_caption("12:30");
  Label8.set_font_size(400);
  Form_Resize();
  // Kept off the screen until the setup step has applied the preset and centred the window.
  form.move(-screen_w() - 10000, -screen_h() - 20000);
}

// The window follows the measuring label: whatever size it is given, it goes back to the label's
// size plus a small margin.
void Frm_hudong::Form_Resize() {
  Picture4.set_width(Label8.width() + 100);
  Picture4.set_height(Label8.height() + 20);
  form.move(form.left(), form.top(), Picture4.width(), Picture4.height());
}

void Frm_hudong::centre() {
  form.move((screen_w() - whole_width()) / 2, (screen_h() - whole_height()) / 2);
}

void Frm_hudong::setup_timer_Timer() {
  if (!ctl_) return;
  setup_timer.set_enabled(false);
  run().topmost_holdoff = 0;
  keep_window_on_top();
  blink_phase = false;
  Picture4.set_visible(true);

  // The added "00:" supplies the hours, so that "05:30" means minutes and seconds: 330 seconds, or
  // 330000 ms. Text that cannot be read falls back to a default time value.
  const convert::TimeValue t = convert::time_from_text("00:" + Label1.caption()).value_or(convert::TimeValue());
  hd_total_ms = common::duration_seconds(t) * 1000;

  const Look l = look();
  Label3.set_caption("");
  Label8.set_caption(std::to_string(t.minute()) + ":" + two_digits(t.second()));
  Label8.set_font_name(l.font);
  Label8.set_font_size(l.size);
  Picture4.set_font_name(l.font);
  check_digit_font(s_, Label8, Picture4, l.font, l.size);

  const platform::forms::Color colour = common::palette_color(l.colour);
  Picture4.set_fore_color(colour);
  Picture4.set_visible(true);
  // Measured only now, because the label's width and height depend on the caption, font and size
  // set above.
  Picture4.move(0, 0, Label8.width() + 100, Label8.height() + 20);
  form.move(form.left(), form.top(), Picture4.width(), Picture4.height());
  changcolor(colour);
  do_events();
  ShowStatue(Label8.caption(), l.size);

  // Flag 2 starts the count at once. Without it the full time is shown and ticking waits until the
  // timer is switched on from elsewhere.
  if (flag_on(Label7.caption(), 2)) {
    if (const auto now = ctl_->clock_now()) run().hudong_segment_start = *now;
    tick_timer.set_enabled(true);
    run().hd_paused = std::string(common::kPauseCaption);
    ctl_->sync_menus();
  }
  // Centring comes last, since it uses the window's final size.
  centre();
}

void Frm_hudong::tick_timer_Timer() {
  if (!ctl_) return;
  // Off during the step and on again only while time remains, so the final tick leaves it stopped.
  tick_timer.set_enabled(false);
  tick_timer.set_interval(200);
  keep_window_on_top();

  const std::int32_t elapsed = remaintime("Timer1");
  // The extra 900 ms keeps the full time visible at the start. With 300000 ms in total, 200 ms
  // elapsed leaves 300700, shown as 5:00, and 950 ms leaves 299950, shown as 4:59. The whole
  // seconds reach 0 once more than 299900 ms have passed.
  const std::int64_t remaining = std::int64_t{hd_total_ms} + 900 - elapsed;
  Label9[1].set_caption(std::to_string(elapsed));
  if (remaining > 0) {
    Label5.set_caption(std::to_string(remaining));
    tick_timer.set_enabled(true);
    show_time_text();
  }
  // A show name under three characters counts as no running show, and the count ends before a
  // reminder can sound.
  if (common::text_length(run().show_name) < 3) {
    common::stop_hudong(s_, *ctl_);
    return;
  }
  // Rounding down keeps a late tick below zero: -500 ms gives -1, where plain truncation would
  // give 0.
  const std::int64_t secs = static_cast<std::int64_t>(std::floor(static_cast<double>(remaining) / 1000));
  const std::int64_t T = cell_number(Label2);
  if (T < secs) {
    blink_timer.set_enabled(false);
  } else if (T == secs) {
    // The longer wait carries the next tick past this second; at 200 ms the reminder sound would
    // start several times. That next tick sets the interval back to 200.
    tick_timer.set_interval(1000);
    if (flag_on(Label7.caption(), 3)) common::play_sound(s_, Label6.caption());
    if (flag_on(Label7.caption(), 5)) blink_timer.set_enabled(true);
  } else if (secs <= 0) {
    Label3.set_caption("");
    tick_timer.set_enabled(false);
    blink_timer.set_enabled(false);
    Picture4.set_visible(false);
    timeup_timer.set_enabled(true);
    return;
  } else if (flag_on(Label7.caption(), 5)) {
    // Ticks can step over the exact reminder second. With a reminder at 30, going from 31 to 29
    // still starts the blink here.
    blink_timer.set_enabled(true);
  }
  // A blink stopped in its dark half would otherwise leave the digits hidden.
  if (!blink_timer.enabled()) Picture4.set_visible(true);
}

void Frm_hudong::show_time_text() {
  // 68900 ms gives 68 seconds, shown as 1:08. Negative values show as 0:00, and full hours are
  // dropped: 3700 seconds shows as 1:40.
  const std::int64_t s = std::max<std::int64_t>(cell_number(Label5) / 1000, 0);
  const std::string text = std::to_string(s % 3600 / 60) + ":" + two_digits(static_cast<int>(s % 60));
  Label8.set_caption(text);
  ShowStatue(text, look().size);
}

void Frm_hudong::blink_timer_Timer() {
  Label3.set_caption("1");
  blink_phase = !blink_phase;
  Picture4.set_visible(!blink_phase);
  Picture4.refresh();
}

void Frm_hudong::timeup_timer_Timer() {
  if (!ctl_) return;
  timeup_timer.set_enabled(false);
  Picture4.set_visible(false);
  run().topmost_holdoff = 0;
  keep_window_on_top();
  blink_phase = false;
  Picture4.set_fore_color(kRed);
  changcolor(kRed);
  Label8.set_caption("时间到");
  // Sizes above 310 are cut to 310; a preset of 48 stays 48.
  const int size = static_cast<int>(std::min(Label8.font_size(), 310.0));
  Label8.set_font_size(size);
  ShowStatue("时间到", size);
  centre();
  Picture4.set_visible(true);
  // Flag 3 governs only the reminder sound; at the end a sound name alone is enough.
  if (!Label6.caption().empty()) common::play_sound(s_, Label6.caption());
}

// Returns the elapsed milliseconds, not the remaining ones: the current segment plus the base in
// Label9[0], which carries time counted earlier. Names other than "Timer1" give 0.
std::int32_t Frm_hudong::remaintime(std::string_view timername) {
  if (!ctl_ || timername != "Timer1") return 0;
  const std::int16_t mode = run().time_source;
  tick_timer.set_interval(200);
  const auto now = ctl_->clock_now();
  if (!now) {
    // When the clock cannot be read, source 0 or 1 stores the next number as the clock mode;
    // source 2 has no successor and stays.
    if (mode >= 0 && mode < 2) {
      common::reg_fallback_write(s_, common::kVelmora, "clockmode", std::int32_t{mode + 1},
                                 common::REG_DWORD);
    }
    return 0;
  }
  std::int64_t result = *now - run().hudong_segment_start + cell_number(Label9[0]);
  // Other sources than 0 can start again at midnight. A segment begun 10 seconds before it and
  // read 5 seconds after it comes out negative, and adding one day gives 15000 ms.
  if (mode != 0 && result < 0) result += kDayMs;
  return ms_result(result);
}

void Frm_hudong::changcolor(platform::forms::Color nowcolor) {
  key_window(form, &Picture4, digit_key_color(nowcolor, 0xFF8080));
}

void Frm_hudong::ShowStatue(std::string_view text, int fontsize) {
  if (!fit_and_print(form, Picture4, Label8, text, fontsize)) {
    // If the text cannot be printed, every timer stops, so no later step tries to draw again.
    for (int d = 1; d <= 6; ++d) set_timer(d, false);
    return;
  }
  // A redraw in the dark half of the blink leaves the digits dark: the
  // blink's own phase decides what shows.
  if (!(blink_timer.enabled() && blink_phase)) Picture4.set_visible(true);
}

void Frm_hudong::Picture4_MouseDown(int button) {
  if (!ctl_) return;
  run().topmost_holdoff = 200;
  if (button == platform::forms::kRightButton) ctl_->popup_menu(ctl_->ppt_hudong);
}

void Frm_hudong::Picture4_MouseMove(int button) {
  if (!ctl_) return;
  run().topmost_holdoff = 200;
  // Moves keep arriving while the button is held, so a drag begins only if none is under way. The
  // dropped position is not stored.
  if (button == platform::forms::kLeftButton && !form.dragging()) form.begin_drag({});
}

}  // namespace tavrel
