// The controller window as the sliding reminder pop-up: opened by a face at
// an alarm point, slid in from a screen edge, counted down and put away.

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "platform/convert/convert.h"
#include "platform/forms/canvas.h"

namespace tavrel {

namespace {

// "h:nn:ss" (hours without a leading zero) from an hour on, else "nn:ss".
std::string popup_time_text(std::int32_t seconds) {
  if (seconds < 0) seconds = 0;
  const int h = seconds / 3600;
  // 3725 seconds leave 125 after the whole hour, so m is 2 and sec is 5 and the text is "1:02:05";
  // 125 seconds alone give "02:05".
  const int m = seconds % 3600 / 60;
  const int sec = seconds % 60;
  char buf[32];
  if (seconds >= 3600) {
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", h, m, sec);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", m, sec);
  }
  return buf;
}

// The close mark: a red cross of 13 x 12 pixels on a clear ground.
platform::forms::Picture close_mark() {
  auto mark = platform::forms::Canvas::clear(13, 12);
  mark.set_antialias(false);
  mark.set_pen(platform::forms::rgb(220, 0, 0), 2);
  mark.line(2, 2, 10, 9);
  mark.line(10, 2, 2, 9);
  return std::move(mark).picture();
}

}  // namespace

// Sets only the fixed look, in twips from the window's corner. The captions come from
// popup_open_tick at each opening, the background from load_reminder_picture at a run's start.
void Frmclock::design_popup() {
  namespace forms = platform::forms;
  auto font = [](forms::Label& l, std::string_view name, double size, bool bold) {
    l.set_font_name(name);
    l.set_font_size(size);
    l.set_font_bold(bold);
  };
  Image3.move(0, 0, 5130, 3780);
  Image3.set_stretch(true);
  Label9.move(75, 75, 1785, 240);
  font(Label9, "宋体", 12, true);
  Label9.set_fore_color(forms::kHighlightTextColor);
  Label10.move(360, 720, 2700, 285);
  font(Label10, "宋体", 14.25, true);
  Label10.set_fore_color(forms::kHighlightColor);
  Label1.move(1320, 1410, 3000, 720);
  font(Label1, "隶书", 36, true);
  Label1.set_alignment(forms::Alignment::Center);
  // load_reminder_picture sets this green again and gives the time a filled ground once it has
  // found the picture's file.
  Label1.set_fore_color(0x00FF00);
  // Over the background picture the title, the text and the time show no
  // box of their own; the auto-close text stands on white.
  for (forms::Label* l : {&Label9, &Label10, &Label1}) l->set_back_style(0);
  Label2.move(360, 2535, 960, 240);
  font(Label2, "宋体", 12, false);
  Label2.set_fore_color(forms::kWindowTextColor);
  Label2.set_back_color(0xFFFFFF);
  Label2.set_back_style(1);
  // Its designed 960 twips hold "自动关闭" alone: it grows to its whole text.
  Label2.set_auto_size(true);
  // At 15 twips a pixel this box is the mark's own 13 x 12 pixels; change both together, or the
  // stretching distorts the cross.
  Image1.move(4680, 120, 195, 180);
  Image1.set_stretch(true);
  Image1.set_picture(close_mark());
  Image1.set_mouse_pointer(forms::Control::Pointer::hand);
  Image2.move(360, 1531, 480, 480);
}

// Runs once per opening: it parks the window just outside the screen, fixes the texts and both
// counts, then hands over to the slide and count timers and switches its own timer off.
void Frmclock::popup_open_tick() {
  const auto& cur = current_settings;
  const int SW = screen_w_twips();
  const int SH = screen_h_twips();
  const int W = static_cast<int>(width());
  const int H = static_cast<int>(height());

  popup_slide_timer.set_interval(100);
  keep_self_on_top();
  run.popup_phase = common::PopupPhase::placed;
  // The start must lie outside the edge the slide comes from: below the screen at the right (0) or
  // left (1), or left of it at mid-height (2).
  switch (cur.tellShowPos) {
    case 0:
      move(SW - W - 200, SH + 20);
      break;
    case 1:
      move(100, SH + 20);
      break;
    case 2:
      move(-W - 200, (SH - H) / 2);
      break;
    default:
      break;
  }

  const int kind = cur.Fontselect.empty()
                       ? -1
                       : static_cast<int>(platform::convert::leading_number(cur.Fontselect.substr(0, 1)));
  if (kind >= 0 && kind <= 3) {
    if (ClockFace* f = face_of_kind(kind)) {
      // The face's label tells which alarm fired. Without a face, or with a number beyond 16 bits,
      // the number of the previous opening stays.
      if (auto n = platform::convert::to_int16(platform::convert::leading_number(f->alarm_label()))) {
        popup_alarm_no_ = *n;
      }
    }
  } else {
    run.active_face = common::FaceCode::none;
  }

  popup_close_count_ = cur.tellShowtime;
  std::int32_t t = 0;
  switch (popup_alarm_no_) {
    case 1:
      t = cur.Time_one;
      break;
    case 2:
      t = cur.Time_two;
      break;
    case 3:
      t = cur.Time_three;
      if (const common::SettingFlags flags(cur); flags.on(common::Check::time_limit) &&
                                                 flags.on(common::Check::alarm3) &&
                                                 flags.on(common::Check::keep_reminding)) {
        // The third alarm can stay open for all the time it announces: with Time_three at 60 both
        // counts start at 60 and run out together.
        popup_close_count_ = static_cast<std::int16_t>(cur.Time_three);
      }
      break;
    default:
      // With no alarm from 1 to 3 there is nothing to slide in: the next slide tick only stops the
      // timers, and the window stays where it was parked.
      run.popup_phase = common::PopupPhase::resting;
      break;
  }
  Label2.set_caption("自动关闭还剩" + std::to_string(popup_close_count_) + "秒");
  if (cur.tellShowtittle.empty()) {
    Label9.set_caption("第" + std::to_string(popup_alarm_no_) + "计时提醒");
    Label10.set_caption("离结束剩余时间：");
  } else {
    Label9.set_caption(cur.tellShowtittle);
    Label10.set_caption("你的" + cur.tellprocesstext + "剩余时间：");
  }
  // The pop-up counts down by itself from the alarm's set time; it does not read the face's
  // remaining time for display.
  popup_shown_seconds_ = t;
  Label1.set_caption(popup_time_text(popup_shown_seconds_));

  popup_count_timer.set_enabled(true);
  popup_slide_timer.set_enabled(true);
  popup_open_timer.set_enabled(false);
  toolkit().do_events();
}

void Frmclock::popup_slide_tick() {
  // Without a show the slide stops where it is; popup_count_tick then puts the window away.
  if (common::text_length(run.show_name) < 3) run.popup_phase = common::PopupPhase::resting;
  toolkit().do_events();
  const int SW = screen_w_twips();
  const int SH = screen_h_twips();
  const int W = static_cast<int>(width());
  const int H = static_cast<int>(height());
  const int pos = current_settings.tellShowPos;
  if (pos != 0 && pos != 1 && pos != 2) return;

  switch (run.popup_phase) {
    case common::PopupPhase::placed:
      if (pos == 2) {
        // Position 2 overshoots the middle and comes back. With SW 28800 and W 5130 the middle is
        // 11835: steps of 1500 from -5330 reach 12670, then steps of 500 pass the middle at 11670
        // and the window is set to 11835.
        set_left(left() + 1500);
        if (left() > (SW - W) / 2 + 500) run.popup_phase = common::PopupPhase::sliding;
      } else {
        run.popup_phase = common::PopupPhase::sliding;
      }
      break;
    case common::PopupPhase::sliding:
      if (pos == 2) {
        set_left(left() - 500);
        if (left() < (SW - W) / 2) {
          set_left((SW - W) / 2);
          run.popup_phase = common::PopupPhase::resting;
        }
      } else if (top() > SH - H + 800) {
        // With SH 16200 and H 3780 the top goes from 16220 in four steps to 13020, no longer above
        // 13220, and the next tick sets the final 12370.
        set_top(top() - 800);
      } else {
        set_top(SH - H - 50);
        run.popup_phase = common::PopupPhase::resting;
      }
      break;
    case common::PopupPhase::resting:
      popup_slide_timer.set_enabled(false);
      popup_open_timer.set_enabled(false);
      break;
  }
}

void Frmclock::popup_count_tick() {
  popup_shown_seconds_ = std::max(popup_shown_seconds_ - 1, 0);
  Label1.set_caption(popup_time_text(popup_shown_seconds_));
  // With under a second left, or no show, all three closing conditions below are made true, so the
  // window goes in this same tick.
  if (run.count_ms < 1000 || common::text_length(run.show_name) < 3) {
    popup_close_count_ = 0;
    run.popup_phase = common::PopupPhase::resting;
    popup_slide_timer.set_enabled(false);
  }
  keep_self_on_top();
  if (popup_close_count_ > 0) {
    // The caption shows the count after this tick: an opening at 5 shows 4 down to 0, and the tick
    // showing 0 may already close.
    Label2.set_caption("自动关闭还剩" + std::to_string(popup_close_count_ - 1) + "秒");
    --popup_close_count_;
  }
  // A count that runs out during the slide does not close the window; it waits until the slide has
  // come to rest and stopped its timer.
  if (run.popup_phase == common::PopupPhase::resting && popup_close_count_ < 1 && !popup_slide_timer.enabled()) {
    popup_count_timer.set_enabled(false);
    hide_reminder();
  }
  toolkit().do_events();
}

void Frmclock::hide_reminder() {
  // The timers stop before the move, since a later slide tick would shift the parked window again.
  // The window is moved off the screen, not made invisible.
  run.popup_phase = common::PopupPhase::resting;
  popup_slide_timer.set_enabled(false);
  popup_count_timer.set_enabled(false);
  popup_open_timer.set_enabled(false);
  const int SW = screen_w_twips();
  const int SH = screen_h_twips();
  const int W = static_cast<int>(width());
  const int H = static_cast<int>(height());
  switch (current_settings.tellShowPos) {
    case 0:
      move(SW + W + 5000, SH + 5000);
      break;
    case 1:
      move(-W - 5000, SH + 5000);
      break;
    case 2:
      move(-W - 5000, (SH - H) / 2);
      break;
    default:
      break;
  }
}

void Frmclock::popup_mouse_over(bool close_mark, bool left_button) {
  // The close mark acts whatever the button, and returns before a drag can begin.
  if (close_mark) {
    hide_reminder();
    return;
  }
  if (popup_close_count_ < 1) hide_reminder();
  if (left_button) begin_drag({});
}

}  // namespace tavrel
