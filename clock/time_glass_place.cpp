// The primary face's placement (home, parked, handing a reminder to the
// blink) and its mouse: display switch, context menu and drag.

#include <cmath>

#include "clock/Frmclock.h"
#include "clock/time_glass.h"
#include "common/setting_flags.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double whole(double v) { return platform::convert::round_half_even(v); }

}  // namespace

// Above and left of the primary screen, clear of any screen beside it.
void time_glass::park_away() { form.move(-screen_w() - 5000, -screen_h() - 15000); }

// Draws the text Label11 already holds, so a placement step can repaint without working out the
// count again.
void time_glass::redraw() {
  ShowStatue(Label11.caption(), static_cast<int>(platform::convert::round_half_even(Label1[2].font_size())));
}

// The home position by the position index; false when the index names none.
void time_glass::go_home() {
  // Needs an attached controller; place_timer_Timer() tests for one before it calls here.
  const common::ClockSettings& cur = ctl_->current_settings;
  const double W = screen_w(), H = screen_h();
  double fw = Label9.width(), fh = Label9.height();
  if (has_picture) {
    fw = std::max(fw, static_cast<double>(picture_width_px) * 15);
    fh = std::max(fh, static_cast<double>(picture_height_px) * 15);
  }
  switch (common::char_at(cur.Fontselect, 3)) {
    case '0':
      // The 100 leaves a gap at the right edge: a screen of 28800 and a face of 5000 give a left
      // of 23700.
      form.move(W - fw - 100, 0);
      break;
    case '1':
      form.move(W - fw - 100, H - form.height());
      break;
    case '2':
      form.move(0, 0);
      break;
    case '3':
      form.move(0, H - form.height());
      break;
    case '4': {
      // The saved place, when it lies inside the screen.
      std::int32_t sl = -100, st = -100;
      // A missing key comes back as -100, which sends the search on to the registry. A text with
      // no usable number becomes 0, which fails the range test below.
      auto read = [&](std::string_view key) {
        const std::string t = common::ini_access(s_, "readpart", common::kTimeData, "clocksite", key, "-100");
        return platform::convert::to_int32(platform::convert::leading_number(t)).value_or(0);
      };
      sl = read("clockleft");
      st = read("clocktop");
      // When either value is missing both are replaced, so a left and a top from different stores
      // are not mixed.
      if (sl == -100 || st == -100) {
        sl = 0;
        st = 0;
        common::regfallback(s_, [&](common::RegOps& ops) {
          ops.read_int(common::kVelmora, "clockleft", sl);
          ops.read_int(common::kVelmora, "clocktop", st);
        });
      }
      // Top and left are judged separately, so one can be kept while the other falls back. With W
      // 28800 and fw 5000, a saved left of 24000 is not below 23700, so 23700 is used.
      double top = (0 < st && st < H - fh) ? st : (has_picture ? H - fh : 0);
      double left = (0 < sl && sl < W - fw - 100) ? sl : W - fw - 100;
      form.move(left, top);
      break;
    }
    default:
      // place_state stays at go_home here, so the next timer pass tries again.
      return;
  }
  place_state = PlaceState::at_home;
}

// Moves the placement on by one step per timer pass: go_home, then at_home, then settled or
// start_blink. Other states are left to shared_place_step().
void time_glass::place_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& run = ctl_->run;
  const common::ClockSettings& cur = ctl_->current_settings;
  run.topmost_holdoff = 0;
  keep_face_on_top();

  const PlaceState state = place_state;
  const char32_t p = common::char_at(cur.Fontselect, 3);
  const bool known_index = p >= '0' && p <= '4';
  if (state == PlaceState::go_home) {
    go_home();
    redraw();
  } else if (state == PlaceState::at_home) {
    if (p == '2' || p == '3') form.set_left(0);
    if (known_index) place_state = PlaceState::settled;
    redraw();
    // Comes after the settled line so that a waiting alert wins over settling.
    if (alert_pending) place_state = PlaceState::start_blink;
  } else {
    shared_place_step(state);
  }
  s_.toolkit().do_events();
}

// ---- mouse ---------------------------------------------------------------------

void time_glass::mouse_down(int button, double x, double y, bool text_layer) {
  if (!ctl_) return;
  const common::ClockSettings& cur = ctl_->current_settings;
  ctl_->run.topmost_holdoff = text_layer ? 500 : 200;
  const double t = Label1[1].top();
  if (t != kShownTop && t != kAsideTop) return;
  if (button == platform::forms::kLeftButton) {
    // The switch works when the digit is exactly '0'; another character blocks it.
    if (common::SettingFlags(cur).digit(common::Check::no_time_switch) != '0') return;
    const bool to_clock = t == kShownTop;
    Label1[1].set_top(to_clock ? kAsideTop : kShownTop);
    Label1[2].set_top(to_clock ? kShownTop : kAsideTop);
    const auto size = digit_size();
    if (!size) return;
    ShowStatue(Label11.caption(), *size);
    if (text_layer && twin_ && common::read_second_screen(s_) == 1) {
      twin_->ShowStatue(Label11.caption(), *size + second_fontup);
    }
    return;
  }
  const bool at_mouse = text_layer ? common::SettingFlags(cur).digit(common::Check::blink_start) != '0' : has_picture;
  // Positions in the face's own coordinates: the layers sit at the
  // window's top-left (the text layer possibly centred in the outer one).
  double fx = x, fy = y;
  // A press at 40 in a text layer whose left is 200 opens the menu at 240.
  if (text_layer) {
    fx += Picture2.left();
    fy += Picture2.top();
  }
  form.popup_menu(ctl_->ppt_time, fx, at_mouse ? fy : form.height());
}

void time_glass::Picture1_MouseDown(int button, double x, double y) { mouse_down(button, x, y, false); }
void time_glass::Picture2_MouseDown(int button, double x, double y) { mouse_down(button, x, y, true); }

void time_glass::Picture_MouseMove(int button) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  // Moves keep arriving while the button is held, so the dragging test stops a second drag from
  // starting.
  if (button != platform::forms::kLeftButton || form.dragging()) return;
  form.begin_drag([this] { drag_dropped(); });
}

void time_glass::drag_dropped() {
  if (!ctl_) return;
  const common::ClockSettings& cur = ctl_->current_settings;
  const double Sx = screen_w(), Sy = screen_h();
  double L = whole(form.left()), T = whole(form.top());
  if (common::SettingFlags(cur).digit(common::Check::no_time_switch) == '0') {
    if (L < 0) L = 0;
    const double Wt = std::max(Label9.width(), static_cast<double>(picture_width_px) * 15);
    // The right limit comes after the left one and wins: a face of 30000 on a screen of 28800 ends
    // with a left of -1300.
    if (Sx - Wt - 100 < L) L = whole(Sx - Wt - 100);
    if (T < 0) T = 0;
    const double Ht = std::max(Label9.height(), static_cast<double>(picture_height_px) * 15);
    if (Sy - Ht < T) T = whole(Sy - Ht);
  } else {
    if (L < 0) L = 0;
    if (Sx - form.width() - 100 < L) L = whole(Sx - form.width());
    if (T < 0) T = 0;
    if (Sy - form.height() < T) T = whole(Sy - form.height());
  }
  form.move(L, T);
  if (const auto size = digit_size()) ShowStatue(Label11.caption(), *size);
  // Saved after the move, so the limited place is stored and not the raw drop point.
  common::save_clock_position(s_, left(), top());
}

}  // namespace tavrel
