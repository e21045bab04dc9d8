// The glass face window: its cells, load, layout, the controller's handles
// on it and the blink that both glass windows share.

#include "clock/GlassFace.h"

#include <cmath>

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/fun_ml_clock.h"
#include "platform/convert/convert.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

// Twips are kept as whole numbers where the controller reads them.
std::int32_t whole(double twips) {
  // A value to_int32 gives no result for becomes the end of the range on its side of zero, so the
  // position and size readers always return a number.
  return platform::convert::to_int32(twips).value_or(twips < 0 ? INT32_MIN : INT32_MAX);
}

}  // namespace

// The constructor only sets the fixed look and wires the handlers. Measuring waits for Form_Load,
// and everything taken from the run waits until attach has set ctl_.
GlassFace::GlassFace(platform::Services& s, std::string_view name) : form(s.toolkit(), name), s_(s) {
  form.set_border_style(platform::forms::BorderStyle::None);
  form.set_control_box(false);
  form.set_caption("");
  form.set_topmost(true);
  form.set_no_activate(true);
  form.set_show_in_taskbar(false);

  for (platform::forms::PictureBox* p : {&Picture1, &Picture2, &Picture3}) {
    p->set_border_style(0);
    p->move(0, 0);
  }
  Picture3.set_visible(false);
  Picture3.set_auto_size(true);

  Label1[1].set_top(3720);
  Label1[2].set_top(3600);
  Label9.set_caption("9");
  Label11.set_caption("11");
  Label12.set_caption("0");
  Label16.set_caption("16");
  // Label9 and Label11 size themselves to their caption and font. Form_Load and layout read those
  // sizes to fit the window, so a fixed size here would break both.
  Label9.set_auto_size(true);
  Label11.set_auto_size(true);
  for (platform::forms::Label* l : {&Label1[1], &Label1[2], &Label9, &Label11, &Label12, &Label16}) {
    l->set_visible(false);
  }

  // The handlers capture this, so the face must stay at one address for as long as its form and
  // timers can fire.
  form.on_load = [this] { Form_Load(); };
  form.on_resize = [this] { layout(false); };
  form.on_lost_focus = [this] { layout(true); };
  blink_timer.on_timer = [this] { blink_tick(); };
}

GlassFace::~GlassFace() = default;

// The pointer is borrowed, so the controller has to outlive the face's use of it. prepare_fonts,
// begin_countdown_tick and the blink start in shared_place_step use it unchecked and need this
// call first.
void GlassFace::attach(Frmclock& controller) { ctl_ = &controller; }

std::int32_t GlassFace::screen_w() const { return ctl_ ? ctl_->screen_w_twips() : 0; }
std::int32_t GlassFace::screen_h() const { return ctl_ ? ctl_->screen_h_twips() : 0; }

std::string GlassFace::time_of_day_text() const { return common::time_of_day_text(s_); }

void GlassFace::Form_Load() {
  keep_face_on_top();
  const std::string now = time_of_day_text();
  for (platform::forms::Label* l : {&Label9, &Label11}) {
    l->set_caption(now);
    l->set_font_size(load_measure_size());
  }
  // The margins of 100 and 20 twips are the same ones layout puts around Label11.
  Picture1.set_width(Label9.width() + 100);
  Picture1.set_height(Label9.height() + 20);
  Picture2.move(Picture2.left(), Picture2.top(), Picture1.width(), Picture1.height());
  form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
  // Parks the measured window above the screen until a placement step brings it in. With a screen
  // height of 16200 the top becomes -31200; unattached, the height counts as 0 and the top is
  // -15000.
  form.move(load_park_left(), -screen_h() - 15000);
}

platform::forms::Color GlassFace::digit_color(platform::forms::Color chosen) const {
  if (!ctl_ || !ctl_->run.face_stands_in) return chosen;
  const auto start =
      platform::convert::to_int32(platform::convert::leading_number(ctl_->current_settings.startcolor));
  // Text that yields no number, or one outside 0 to 16777215, falls back to the face's own colour.
  return start && *start >= 0 && *start <= 0xFFFFFF ? *start : chosen;
}

void GlassFace::prepare_fonts(int size, platform::forms::Color color) {
  namespace forms = platform::forms;
  auto& settings = ctl_->current_settings;
  auto& fonts = s_.toolkit().fonts();
  // Reads back what the label really took, since a font that is not there can leave another name
  // or size. For size 100, anything from 98 to 110 passes.
  auto missing = [&](const forms::Label& l) {
    return l.font_size() > size + 10 || l.font_size() < size - 2 || l.font_name() != settings.clockFont;
  };
  auto font_file = [&](std::string_view name) { return s_.install_folder() / "font" / std::string(name); };
  for (int i : {1, 2}) {
    Label1(i).set_font_name(settings.clockFont);
    Label1(i).set_font_size(size);
    Label1(i).set_fore_color(color);
  }
  if (missing(Label1(1))) {
    int added = 0;
    if (settings.clockFont == "Arial Black") {
      added = fonts.add_font_file(font_file("Arial Black.ttf"));
    } else {
      added = fonts.add_font_file(font_file("trebuc.ttf"));
      // This changes the run's own settings, before the result of adding the file is looked at.
      // The cells set further down therefore use the new name even when Label1 keeps its old one.
      settings.clockFont = "Trebuchet MS";
    }
    if (added == 1) {
      Label1(1).set_font_name(settings.clockFont);
      Label1(2).set_font_name(settings.clockFont);
    }
  }
  for (forms::Label* l : {&Label9, &Label11}) {
    l->set_font_name(settings.clockFont);
    l->set_font_size(size);
    l->set_fore_color(color);
  }
  Picture2.set_font_name(settings.clockFont);
  Picture2.set_fore_color(color);
  // The second check runs on Label9 after the first has had its chance to add or replace the font.
  // It switches all the text cells together, so that the measuring labels and the drawn layer keep
  // the same font; settings.clockFont is not changed here.
  if (missing(Label9)) {
    fonts.add_font_file(font_file("trebuc.ttf"));
    for (forms::Label* l : {&Label1(1), &Label1(2), &Label9, &Label11}) {
      l->set_font_name("Trebuchet MS");
      l->set_font_size(size);
    }
    Picture2.set_font_name("Trebuchet MS");
  }
}

// Fits the window to the shown text, or to the background picture where
// that is larger.
void GlassFace::layout(bool width_first) {
  // Both branches end with the same size; only the order of the two changes differs, width first
  // on lost focus and height first on resize.
  if (width_first) {
    Picture2.set_width(Label11.width() + 100);
    Picture2.set_height(Label11.height() + 20);
  } else {
    Picture2.set_height(Label11.height() + 20);
    Picture2.set_width(Label11.width() + 100);
  }
  if (!has_picture) {
    form.move(form.left(), form.top(), Picture2.width(), Picture2.height());
    return;
  }
  // Pixels become twips at 15 to the pixel. A picture 200 pixels wide gives 3000, so a text layer
  // 2500 wide leaves Picture1 at 3000. Width and height are chosen separately.
  const double pw = static_cast<double>(picture_width_px) * 15;
  const double ph = static_cast<double>(picture_height_px) * 15;
  Picture1.set_width(Picture2.width() > pw ? Picture2.width() : pw);
  Picture1.set_height(Picture2.height() > ph ? Picture2.height() : ph);
  form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
  paint_background();
}

void GlassFace::paint_background() {
  // Callers go by has_picture, which is kept apart from the picture itself, so an empty Picture1
  // has to be handled here.
  if (Picture1.picture().is_null()) return;
  Picture1.set_auto_redraw(true);
  Picture1.paint_picture(Picture1.picture(), 0, 0, Picture1.width(), Picture1.height());
  Picture1.set_auto_redraw(false);
}

void GlassFace::rearm_blink(bool starting) {
  if (!ctl_) return;
  blink_timer.set_interval(blink_interval(count_reading(ctl_->run.count_base_ms), ctl_->run.time_source,
                                          kBlinkStepMs, ctl_->current_settings, starting));
}

// One step of the blink: set the next interval, flip the phase if allowed, end the blink once the
// count has run out, then count down. The end check comes after the flip, so it can undo a flip to
// dark in the same tick.
void GlassFace::blink_tick() {
  rearm_blink(false);
  // Only a lit phase can be held over; with Picture1 hidden this is false, so a dark phase always
  // gets its flip back.
  const bool keep_lit = Picture1.visible() && ctl_ &&
                        blink_flip_at_second_change(count_reading(ctl_->run.count_base_ms), ctl_->run.time_source,
                                                    kBlinkStepMs, ctl_->current_settings);
  if (blink_flag && !keep_lit) {
    // The phase is read from the outer layer, which only the blink hides:
    // the count's redraw shows the text layer on every tick and would turn
    // each dark phase into a lit one.
    if (Picture1.visible()) {
      Picture1.set_visible(false);
      Picture2.set_visible(false);
      if (has_picture) form.set_back_color(0x0000FF);
    } else {
      Picture1.set_visible(true);
      Picture1.refresh();
      if (has_picture) {
        // The background goes on before the text layer is shown again over it.
        paint_background();
        form.set_back_color(face_back_color);
      }
      Picture2.set_visible(true);
      Picture2.refresh();
    }
  }
  if (blink_ticks <= 0) {
    // The timer stops only if this tick found or made the face lit. Without held phases, a count
    // of 3 goes dark, lit, dark, and the fourth tick lights it and stops. A count of 4 turns dark
    // on the fifth tick, is shown again below, and stops on the sixth.
    if (Picture1.visible()) blink_timer.set_enabled(false);
    Picture1.set_visible(true);
    Picture1.refresh();
    if (has_picture) paint_background();
    Picture2.set_visible(true);
    Picture2.refresh();
    form.set_back_color(face_back_color);
    blink_flag = false;
  }
  // A face the user keeps hidden leaves again after its reminder. The blink start left place_state
  // at go_away, so restarting the place timer parks the window.
  if (alert_pending && !stay_shown && blink_ticks <= 0) place_timer.set_enabled(true);
  // Stops at the lowest 16-bit value instead of wrapping round to a large positive count, which
  // would prolong the blink.
  if (blink_ticks > INT16_MIN) --blink_ticks;
}

void GlassFace::keep_face_on_top() {
  if (ctl_) common::keep_form_on_top(ctl_->run, form);
}

GlassFace::CountdownTick GlassFace::begin_countdown_tick() {
  common::ClockRunState& run = ctl_->run;
  run.count_phase = common::CountPhase::countdown;
  // The timer runs on through the tick (it never re-enters its handler), so
  // its ticks keep their place on the count; the time-out switches it off.
  keep_face_on_top();
  CountdownTick t;
  t.elapsed_ms = remaintime("Timer1");
  tick_elapsed_ms_ = t.elapsed_ms;
  // The division drops part seconds, so a total of 90500 ms counts as 90 seconds.
  t.total_seconds = run.total_ms / 1000;
  // With a total of 60 seconds and 1000 ms elapsed this gives 59900, which still reads as 59 whole
  // seconds. At exactly 60000 elapsed, 900 is left.
  t.remaining_ms = t.total_seconds * 1000 + 900 - t.elapsed_ms;
  return t;
}

void GlassFace::reset_place_state() {
  // An unattached face counts as one to be shown.
  const bool stay_hidden = ctl_ && common::SettingFlags(ctl_->current_settings).on(common::Check::hide_clock);
  place_state = stay_hidden ? PlaceState::settled : PlaceState::go_home;
  stay_shown = !stay_hidden;
  alert_pending = false;
}

// Each call takes one step, and the place timer's ticks carry the face on: start_blink leads to
// go_away, then away, then settled, where the timer stops. The state is passed in, while the next
// one is stored in place_state.
bool GlassFace::shared_place_step(PlaceState state) {
  if (state == PlaceState::settled) {
    alert_pending = false;
    place_timer.set_enabled(false);
    Picture1.set_visible(true);
    Picture2.set_visible(true);
    redraw();
  } else if (state == PlaceState::go_away) {
    park_away();
    place_state = PlaceState::away;
    blink_flag = false;
  } else if (state == PlaceState::away) {
    place_state = PlaceState::settled;
    blink_flag = false;
  } else if (state == PlaceState::start_blink) {
    place_state = PlaceState::go_away;
    // Taken before the pump, so that a count stopped during it can be told from one that was
    // already off. The latter is switched on below.
    const bool counting = tick_timer.enabled();
    s_.toolkit().do_events();
    // place_state is already go_away, so a running place timer would park the face before it had
    // blinked. blink_tick or a later show or hide starts it again.
    place_timer.set_enabled(false);
    // The pump may have run the time-out's tick, which ended the run:
    // counting on would end and record it once more.
    if (counting && !tick_timer.enabled()) return true;
    tick_timer.set_enabled(true);
    rearm_blink(true);
    blink_timer.set_enabled(true);
    // The blink lasts the reminder's show time (stage 3 with keep reminding:
    // Time_three) at 5 ticks a second; a length that does not fit the 16-bit
    // count leaves the count as it was.
    const std::int16_t stage = alert_stage;
    const common::ClockSettings& cur = ctl_->current_settings;
    const common::SettingFlags flags(cur);
    std::int64_t ticks = -1;
    if (stage == 1 || stage == 2) {
      // A show time of 10 seconds gives 50 ticks of 200 ms. The product is formed in 64 bits, so
      // 6554 seconds gives 32770, which the range check below turns away.
      ticks = std::int64_t{cur.tellShowtime} * 5;
    } else if (stage == 3) {
      ticks = (flags.on(common::Check::time_limit) && flags.on(common::Check::alarm3) && flags.on(common::Check::keep_reminding)) ? std::int64_t{cur.Time_three} * 5
                                                          : std::int64_t{cur.tellShowtime} * 5;
    }
    if (stage >= 1 && stage <= 3 && ticks >= INT16_MIN && ticks <= INT16_MAX) {
      blink_ticks = static_cast<std::int16_t>(ticks);
    }
  } else {
    return false;
  }
  return true;
}

// ---- ClockFace ----------------------------------------------------------------

void GlassFace::load_window() { form.show(); }
void GlassFace::unload_window() { form.unload(); }

platform::forms::Timer* GlassFace::timer(int digit) { return face_timer(*this, digit); }
const platform::forms::Timer* GlassFace::timer(int digit) const { return face_timer(*this, digit); }

// Both offsets include the window's own size, so it ends wholly off screen. On a 28800 by 16200
// screen, a 3000 by 1000 window goes to 31800, -6000 for '0' and to -3000, 22200 for '3'.
void park_beyond_corner(platform::forms::Form& form, char32_t position, double W, double H) {
  const double w = form.width(), h = form.height();
  switch (position) {
    case '0':
      form.move(W + w, -h - 5000);
      break;
    case '1':
      form.move(W + w, H + h + 5000);
      break;
    case '2':
    case '4':
      form.move(-w, -h - 5000);
      break;
    case '3':
      form.move(-w, H + h + 5000);
      break;
    default:
      break;
  }
}

void GlassFace::set_timer(int digit, bool on) {
  if (platform::forms::Timer* t = timer(digit)) t->set_enabled(on);
}
bool GlassFace::timer_on(int digit) const {
  const platform::forms::Timer* t = timer(digit);
  return t && t->enabled();
}

// Nothing moves yet: the place timer's next ticks park the window and settle it. Clearing
// alert_pending keeps a blink still running from starting the placement again when it ends.
void GlassFace::hide_from_view() {
  place_state = PlaceState::go_away;
  stay_shown = false;
  alert_pending = false;
  place_timer.set_enabled(true);
}

// go_home is not among the shared steps, so the derived face does the actual move on the place
// timer's tick.
void GlassFace::show_in_place() {
  place_state = PlaceState::go_home;
  stay_shown = true;
  alert_pending = false;
  place_timer.set_enabled(true);
}

// Only the flag changes; nothing is redrawn here.
void GlassFace::set_digits_hidden(bool hidden) { Label12.set_caption(hidden ? "1" : "0"); }

std::int32_t GlassFace::left() const { return whole(form.left()); }
std::int32_t GlassFace::top() const { return whole(form.top()); }
std::int32_t GlassFace::width() const { return whole(form.width()); }
std::int32_t GlassFace::height() const { return whole(form.height()); }
void GlassFace::move_to(std::int32_t left, std::int32_t top) { form.move(left, top); }

}  // namespace tavrel
