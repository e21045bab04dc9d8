#include "clock/Frm_process.h"

#include <algorithm>

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/fun_ml_clock.h"

namespace tavrel {

namespace {

constexpr std::int32_t kBannerTop = 200;
constexpr double kLabelLeft = 240;
constexpr double kLabelTop = 120;
constexpr platform::forms::Color kRed = 0x0000FF;

}  // namespace

std::string RemainingText(std::int32_t s) {
  if (s <= 60) return std::to_string(s) + "秒";
  const auto t = common::seconds_to_time(s);
  if (!t) return std::to_string(s) + "秒";
  if (s < 3600) return std::to_string(t->minute()) + "分" + two_digits(t->second()) + "秒";
  return std::to_string(t->hour()) + "时" + two_digits(t->minute()) + "分" + two_digits(t->second()) + "秒";
}

Frm_process::Frm_process(platform::Services& s, std::string_view name) : AuxWindow(s, name) {
  form.set_back_color(platform::forms::kHighlightColor);
  form.move(0, 0, 5925, 2310);
  Label1.set_back_style(0);
  Label1.set_font_name("宋体");
  Label1.set_font_size(30);
  Label1.set_auto_size(true);
  Label1.set_caption("你的演讲时间还剩20秒");
  Label1.move(kLabelLeft, kLabelTop);
  Label5.set_caption("0");
  Label5.set_visible(false);

  form.on_load = [this] { Form_Load(); };
  show_timer.on_timer = [this] { show_step(); };
  count_timer.on_timer = [this] { count_step(); };
  blink_timer.on_timer = [this] { blink_step(); };
  form.on_mouse_move = [this](int button, int, double, double) { mouse_move(button); };
  Label1.on_mouse_move = [this](int button, int, double, double) { mouse_move(button); };
}

std::int32_t Frm_process::centred_left() const { return screen_left() + (screen_w() - whole_width()) / 2; }

void Frm_process::park() { form.move(centred_left(), -whole_height() - 5000); }

int Frm_process::text_size(int fontselect_size) const { return std::clamp(fontselect_size, 30, 60); }

void Frm_process::Form_Load() {
  if (!ctl_) return;
  keep_window_on_top();
  park();
}

void Frm_process::stop_timers() {
  blink_timer.set_enabled(false);
  count_timer.set_enabled(false);
  show_timer.set_enabled(false);
}

void Frm_process::show_stage(std::string_view stage) {
  Label5.set_caption(stage);
  show_timer.set_enabled(true);
}

void Frm_process::hide_banner() {
  count_timer.set_enabled(false);
  show_timer.set_enabled(false);
  park();
}

void Frm_process::stop_and_hide() {
  blink_timer.set_enabled(false);
  hide_banner();
}

// The banner's count is over: it goes. The show step switched the show timer
// off as the count began, so a show timer that runs now is a show another
// window asked for while the banner counted (the time-out banner while a
// reminder whose ticks came late is still out): its show step comes next.
void Frm_process::end_count() {
  blink_timer.set_enabled(false);
  count_timer.set_enabled(false);
  park();
}

void Frm_process::set_label_colour(bool red) {
  blink_red_ = red;
  Label1.set_fore_color(red ? kRed : platform::forms::kButtonTextColor);
}

void Frm_process::set_text(const std::string& text) {
  Label1.set_caption(text);
  Label1.move(kLabelLeft, kLabelTop);
  form.move(form.left(), form.top(), Label1.width() + 2 * kLabelLeft, Label1.height() + 2 * kLabelTop);
}

void Frm_process::show_step() {
  if (!ctl_) return;
  common::ClockSettings& cur = settings();
  const common::SettingFlags flags(cur);
  run().topmost_holdoff = 0;
  keep_window_on_top();

  const std::string& fs = cur.Fontselect;
  const auto index = fs.size() >= 5 ? platform::convert::to_int16(fs.substr(3, 2)) : std::nullopt;
  const auto size = common::size_step(index.value_or(0));
  Label1.set_font_size(text_size(size.value_or(10)));

  if (screen_off()) {
    // Parked; the show step repeats until another window stops the banner.
    park();
    return;
  }
  form.move(centred_left(), kBannerTop);

  banner_code = platform::convert::to_int16(platform::convert::leading_number(Label5.caption())).value_or(0);
  std::int32_t start = 0;
  switch (banner_code) {
    case 1:
      start = cur.Time_one;
      break;
    case 2:
      start = cur.Time_two;
      break;
    case 3:
      start = cur.Time_three;
      // Keep reminding at the third point: the banners stay as long as the
      // rest of the time, for the rest of the run.
      if (flags.on(common::Check::time_limit) && flags.on(common::Check::alarm3) && flags.on(common::Check::keep_reminding)) {
        cur.tellShowtime = static_cast<std::int16_t>(std::clamp<std::int32_t>(cur.Time_three, INT16_MIN, INT16_MAX));
      }
      break;
    default:
      break;
  }
  banner_count = cur.tellShowtime;
  banner_remaining = common::seconds_to_time(start).value_or(platform::convert::TimeValue());
  banner_time_text = RemainingText(start);

  if (banner_code >= 1 && banner_code <= 4) {
    set_label_colour(false);
    if (banner_code == 4) {
      set_text(cur.tellShowtext);
    } else {
      set_text("你的" + cur.tellprocesstext + "还剩" + banner_time_text);
    }
    blink_timer.set_enabled(banner_code == 4);
    count_timer.set_enabled(true);
    show_timer.set_enabled(false);
  } else {
    stop_and_hide();
    do_events();
    return;
  }
  do_events();
  // A window that stopped the banner while the events ran has parked it:
  // it stays parked, as nothing would put it away again.
  if (count_timer.enabled()) form.move(centred_left(), kBannerTop);
}

void Frm_process::count_step() {
  if (!ctl_) return;
  const common::ClockSettings& cur = settings();
  const common::SettingFlags flags(cur);
  keep_window_on_top();
  const bool reminder = banner_code >= 1 && banner_code <= 3;
  if (banner_count > 0) {
    --banner_count;
    if (reminder) {
      const std::int32_t s = (banner_remaining.seconds_of_day() + 86399) % 86400;
      banner_remaining = *platform::convert::TimeValue::from_seconds(s);
      banner_time_text = RemainingText(common::time_to_seconds(banner_remaining));
      // The window keeps its Left while the text changes width.
      set_text("你的" + cur.tellprocesstext + "还剩" + banner_time_text);
      if (run().count_ms < 1000) banner_count = 0;
    } else if (banner_code == 4) {
      set_text(cur.tellShowtext);
    } else {
      banner_count = 0;
    }
  }
  if (reminder) {
    if (banner_count < 1) end_count();
  } else if (banner_code == 4 && flags.on(common::Check::time_limit) && flags.on(common::Check::keep_reminding)) {
    if (banner_count < 1) {
      // Keep reminding: the time-out banner stays until another window stops
      // it, blinking only with digit 16. A running blink keeps its own phase.
      const bool blink = flags.on(common::Check::blink_timeout);
      if (!blink) set_label_colour(false);
      blink_timer.set_enabled(blink);
      count_timer.set_enabled(true);
    }
  } else if (banner_code == 4) {
    if (banner_count < 1) end_count();
  } else {
    banner_count = 0;
    end_count();
  }
  do_events();
}

void Frm_process::blink_step() { set_label_colour(!blink_red_); }

void Frm_process::mouse_move(int button) {
  if (button == platform::forms::kLeftButton && !form.dragging()) form.begin_drag({});
  if (!count_timer.enabled()) hide_banner();
}

}  // namespace tavrel
