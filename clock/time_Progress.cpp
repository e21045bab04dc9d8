// time_Progress: the progress face's window, the bar and its fade, the
// overtime text, the place timer's own steps, the mouse, and its parts of
// the set-up and time-out.

#include "clock/time_Progress.h"

#include <cmath>
#include <cstdlib>

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/Mod_clock_record.h"
#include "common/RGBFader2Mod.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/menu_ml_session.h"
#include "common/ppt_open_check.h"
#include "platform/convert/convert.h"
#include "platform/forms/canvas.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

// Pads to at least two digits and never cuts: 5 gives "05", 123 stays "123".
std::string two(std::int64_t v) {
  std::string t = std::to_string(v);
  return t.size() < 2 ? "0" + t : t;
}

// Seconds of a count text "h:mm:ss" (hours of any size).
std::optional<std::int64_t> count_seconds(std::string_view text) {
  std::int64_t v[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int n = 0; n < 3; ++n) {
    const std::size_t at = text.find(':', start);
    // The first two items must end at a colon and the third must not, so exactly two colons pass:
    // "1:02:03" gives 3723, while "1:02" and "1:02:03:04" give nothing.
    if ((n < 2) == (at == std::string_view::npos)) return std::nullopt;
    const std::string_view item = text.substr(start, at == std::string_view::npos ? text.npos : at - start);
    // At most nine digits per item keeps stoll and the sum in seconds well inside 64 bits.
    if (item.empty() || item.size() > 9) return std::nullopt;
    for (char c : item) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    v[n] = std::stoll(std::string(item));
    start = at + 1;
  }
  // Only minutes and seconds have an upper limit; hours may run past 23.
  if (v[1] > 59 || v[2] > 59) return std::nullopt;
  return v[0] * 3600 + v[1] * 60 + v[2];
}

// The count in the chosen form: 1 whole seconds, 2 minutes:seconds, 3
// hours:minutes:seconds.
std::string styled(std::int64_t t, int style) {
  // For 3723 seconds, style 1 gives "3723", style 2 "62:03" with the hours folded into the
  // minutes, and style 3 "01:02:03".
  const std::int64_t h = t / 3600, m = t % 3600 / 60, s = t % 60;
  if (style == 1) return std::to_string(t);
  if (style == 2) return two(h * 60 + m) + ":" + two(s);
  return two(h) + ":" + two(m) + ":" + two(s);
}

platform::forms::Color colour_of(const std::string& text) {
  // A number that does not convert to 32 bits falls back to 0, which is black.
  return platform::convert::to_int32(platform::convert::leading_number(text)).value_or(0);
}

}  // namespace

time_Progress::time_Progress(platform::Services& s) : FaceClock(s, "time_Progress", 250, 1000) {
  timeShowPercent.set_border_style(0);
  timeShowPercent.move(0, 0);
  for (int i : {1, 2}) {
    Label1[i].set_visible(false);
    Label1[i].set_auto_size(true);
  }
  Label11.set_visible(false);
  Label11.set_auto_size(true);
  form.on_load = [this] { Form_Load(); };
  form.on_resize = [this] { Form_Resize(); };
  // The form and the bar share the same handlers, so a click counts on either. The flag passed to
  // MouseMove tells them apart, because only a drag begun on the bar saves the position.
  form.on_mouse_down = [this](int b, int, double x, double) { MouseDown(b, x); };
  form.on_mouse_move = [this](int b, int, double, double) { MouseMove(b, false); };
  timeShowPercent.on_mouse_down = [this](int b, int, double x, double) { MouseDown(b, x); };
  timeShowPercent.on_mouse_move = [this](int b, int, double, double) { MouseMove(b, true); };
}

time_Progress::~time_Progress() = default;

void time_Progress::Form_Load() {
  keep_face_on_top();
  timeShowPercent.set_height(200);
  form.set_height(timeShowPercent.height());
  park_at(5000, 1000);
}

void time_Progress::Form_Resize() {
  // Once the start-up is done, the height belongs to the set-up and to ShowStatue. Without this
  // check each later resize would force the face back to 200.
  if (!ctl_ || ctl_->run.startup_done) return;
  timeShowPercent.set_height(200);
  form.set_height(timeShowPercent.height());
}

std::optional<int> time_Progress::text_size() const {
  const std::string& fs = ctl_->current_settings.Fontselect;
  // Fontselect is read by place: in "002183" the third digit 2 is the position, "18" the size step
  // and the sixth digit 3 the colour. The length check comes first because substr throws when its
  // start lies beyond the end of the text.
  const auto n = platform::convert::to_int16(fs.size() >= 5 ? std::string_view(fs).substr(3, 2) : std::string_view());
  if (!n) return std::nullopt;
  const auto size = common::size_step(*n);
  if (!size) return std::nullopt;
  return *size;
}

// ---- drawing --------------------------------------------------------------------

void time_Progress::show_time_text() {
  if (!ctl_) return;
  const common::ClockRunState& run = ctl_->run;
  const common::ClockSettings& cur = ctl_->current_settings;
  // The phase chooses the face: the bar during the countdown phase, printed text in any other.
  // Both directions of counting use the bar; the count_down option only decides whether it shrinks
  // or grows.
  if (run.count_phase == common::CountPhase::countdown) {
    const auto set = platform::convert::time_from_text(run.run_set_time);
    if (!set) return;
    const double T = static_cast<double>(common::time_to_seconds(*set)) * 1000;
    // A run of no length has no share to show.
    if (T == 0) return;
    // E and T are both milliseconds, S is the screen width. With T 600000, E 150000 and S 19200,
    // the bar is 14400 wide when counting down (the share left) and 4800 when counting up (the
    // share passed).
    const double E = std::abs(static_cast<double>(run.count_elapsed_ms));
    const double S = screen_w();
    double w = common::SettingFlags(cur).on(common::Opt::count_down) ? (T - E) * S / T : E * S / T;
    // Counting down, an elapsed time beyond the set length would give a negative width.
    if (w < 0) w = 0;
    form.set_width(w);
    // The bar takes its width from the form after the form was set, and paint_fade in turn reads
    // the bar's width, so this order must stay.
    timeShowPercent.set_width(form.width());
    s_.toolkit().do_events();
    paint_fade();
  } else {
    std::string text;
    if (!count_in_front) {
      text = time_of_day_text();
    } else {
      int style = 3;
      for (const auto n : {common::Opt::format_seconds, common::Opt::format_minutes, common::Opt::format_hours}) {
        const char32_t c = common::SettingFlags(cur).digit(n);
        if (c < '0' || c > '9') return;  // missing or not a number: nothing printed
        // Subtracting 2 turns the option's number into the style number that styled() takes, so
        // the two numberings must stay in step. If several options are on, the last in the list
        // wins; if none is, style 3 remains.
        if (c == '1') style = static_cast<int>(n) - 2;
      }
      const auto t = count_seconds(count_text);
      if (!t) return;
      text = styled(*t, style);
    }
    // Label11 sizes itself to its caption and ShowStatue takes the window size from it, so the
    // caption has to be set before that call.
    Label11.set_caption(text);
    const auto size = text_size();
    if (!size) return;
    ShowStatue(text, *size);
  }
  s_.toolkit().do_events();
  // Every tick honours a request found beside it; about every fifth has
  // it looked for.
  common::show_clock_request(s_, ctl_->run, ctl_->current_settings, *ctl_,
                             run.count_ms % 5 == 0 && common::read_handmode(s_) == 0);
}

void time_Progress::paint_fade() {
  // One line per pixel column, each in the colour of its place along the
  // bar in twips, so a bar of any width fades over its whole length.
  const double W = timeShowPercent.width();
  const int tpp = platform::forms::Toolkit::twips_per_pixel_x();
  // The bar's width is held in twips and the canvas is made in pixels: at 15 twips per pixel, a
  // width of 14400 needs 960 columns.
  const int wpx = static_cast<int>(std::lround(W / tpp));
  const int hpx = static_cast<int>(std::lround(timeShowPercent.height() / platform::forms::Toolkit::twips_per_pixel_y()));
  // The content version is part of the key, so anything else drawn on the box since the last fade
  // forces a repaint even when size and colours are the same.
  const Fade want{wpx, hpx, fade_start, fade_end, timeShowPercent.content_version()};
  if (want == painted_) return;
  // An empty bar is remembered as painted, and no canvas is made without columns or rows.
  if (wpx <= 0 || hpx <= 0) {
    painted_ = want;
    return;
  }
  auto fade = platform::forms::Canvas::unfilled(wpx, hpx);
  for (int x = 0; x < wpx; ++x) {
    double column = static_cast<double>(x) * tpp;
    const float p = common::color_percent(column, W);
    fade.fill_column(x, common::blend_color(fade_start, fade_end, p));
  }
  timeShowPercent.paint_picture(std::move(fade).picture(), 0, 0, W, timeShowPercent.height());
  painted_ = want;
  // The version is read again because painting can itself change it. Keeping the one taken before
  // would then make the next call repaint the same fade.
  painted_.version = timeShowPercent.content_version();
}

void time_Progress::ShowStatue(std::string_view s, int FSize) {
  // The size comes from Label11 and not from s, so the caller must have put the same text into
  // Label11. The extra 50 and 20 are a margin around it.
  const double w = Label11.width() + 50, h = Label11.height() + 20;
  if (!std::isfinite(w) || !std::isfinite(h)) {
    // The face cannot be drawn: it stops and stays out of sight.
    for (int d = 1; d <= 5; ++d) timer(d)->set_enabled(false);
    park_at(5000, 1000);
    return;
  }
  timeShowPercent.set_width(w);
  timeShowPercent.set_height(h);
  form.move(form.left(), form.top(), w, h);
  timeShowPercent.set_auto_redraw(true);
  timeShowPercent.cls();
  // The font size must be set before the text is measured, since the centring below depends on
  // text_width and text_height.
  timeShowPercent.set_font_size(FSize);
  timeShowPercent.set_current_x((timeShowPercent.scale_width() - timeShowPercent.text_width(s)) / 2);
  timeShowPercent.set_current_y((timeShowPercent.scale_height() - timeShowPercent.text_height(s)) / 2);
  timeShowPercent.print(s);
  timeShowPercent.refresh();
  timeShowPercent.set_auto_redraw(false);
}

// ---- set-up -------------------------------------------------------------------

void time_Progress::set_fonts(int size) {
  namespace forms = platform::forms;
  common::ClockSettings& cur = ctl_->current_settings;
  auto& fonts = s_.toolkit().fonts();
  // A label that reports another font name, or a size more than 10 above or 2 below the one asked
  // for, is taken as a sign that the font is not available. For size 20, anything from 18 to 30
  // passes.
  auto missing = [&](const forms::Label& l) {
    return l.font_size() > size + 10 || l.font_size() < size - 2 || l.font_name() != cur.clockFont;
  };
  auto font_file = [&](std::string_view name) { return s_.install_folder() / "font" / std::string(name); };
  const auto colour_index = platform::convert::to_int16(
      cur.Fontselect.size() >= 6 ? std::string_view(cur.Fontselect).substr(5, 1) : std::string_view());
  const forms::Color colour = common::palette_color(colour_index.value_or(0));
  for (int i : {1, 2}) {
    Label1[i].set_font_name(cur.clockFont);
    Label1[i].set_font_size(size);
    Label1[i].set_fore_color(colour);
  }
  if (missing(Label1[1])) {
    int added = 0;
    if (cur.clockFont == "Arial Black") {
      added = fonts.add_font_file(font_file("Arial Black.ttf"));
    } else {
      added = fonts.add_font_file(font_file("trebuc.ttf"));
      // The replacement goes into the run's settings, so Label11 and the bar below, and later
      // readers of clockFont, get the new name too.
      cur.clockFont = "Trebuchet MS";
    }
    // The name is set a second time because the first attempt was made before the font file was
    // added.
    if (added == 1) {
      Label1[1].set_font_name(cur.clockFont);
      Label1[2].set_font_name(cur.clockFont);
    }
  }
  Label11.set_font_name(cur.clockFont);
  Label11.set_font_size(size);
  Label11.set_fore_color(colour);
  timeShowPercent.set_font_name(cur.clockFont);
  timeShowPercent.set_fore_color(9);
  // Last resort: if Label11 still did not take the font, all four controls change to Trebuchet MS
  // together. The labels' size is then set again after the change of name.
  if (missing(Label11)) {
    fonts.add_font_file(font_file("trebuc.ttf"));
    for (forms::Control* c : {static_cast<forms::Control*>(&Label1[1]), static_cast<forms::Control*>(&Label1[2]),
                              static_cast<forms::Control*>(&Label11), static_cast<forms::Control*>(&timeShowPercent)}) {
      c->set_font_name("Trebuchet MS");
    }
    for (forms::Label* l : {&Label1[1], &Label1[2], &Label11}) l->set_font_size(size);
  }
}

void time_Progress::setup_look() {
  const common::ClockSettings& cur = ctl_->current_settings;
  // These hidden labels size themselves to their captions; the width of Label1[1] later places the
  // overtime window at the right edge.
  Label1[1].set_caption(count_text);
  Label1[2].set_caption(clock_text);
  if (const auto size = text_size()) set_fonts(*size);

  if (const auto t = count_seconds(count_text)) {
    Label11.set_caption(styled(*t, common::SettingFlags(cur).first_display_format()));
  }

  timeShowPercent.set_visible(true);
  count_in_front = true;
  Label1[1].set_fore_color(platform::forms::kButtonFaceColor);
  Label1[2].set_fore_color(platform::forms::kButtonFaceColor);
  form.set_back_color(0xE0E0E0);
  fade_start = colour_of(cur.startcolor);
  fade_end = colour_of(cur.endcolor);
  timeShowPercent.set_back_color(fade_end);

  const double S = screen_w();
  const double high = cur.pichigh;
  // Counting down starts with a bar over the whole screen width, which then shrinks. Counting up
  // starts with a sliver of 5 that show_time_text widens.
  if (common::SettingFlags(cur).on(common::Opt::count_down)) {
    timeShowPercent.move(0, timeShowPercent.top(), S, high);
    form.move(form.left(), form.top(), S, high);
  } else {
    timeShowPercent.move(0, timeShowPercent.top(), 5, high);
    form.move(form.left(), form.top(), 10, high);
  }

  form.set_left(-100);
  if (common::char_at(cur.Fontselect, 3) == '2') form.set_left(0);
  // The height must already be set, because place_top compares a saved top with the screen height
  // less the form's height.
  place_top();
  form.set_height(timeShowPercent.height());
  saved_backcolor = form.back_color();
}

// ---- blink and time-out ----------------------------------------------------------

void time_Progress::restore_look() {
  timeShowPercent.set_visible(true);
  blink_dark = false;
}

void time_Progress::after_count_text() {
  // The captions are kept current although the labels are hidden, since the tool tip in MouseMove
  // reads them.
  Label1[1].set_caption(count_text);
  clock_text = time_of_day_text();
  Label1[2].set_caption(clock_text);
}

void time_Progress::overtime_start(bool r0) {
  common::ClockRunState& run = ctl_->run;
  common::ClockSettings& cur = ctl_->current_settings;
  const common::SettingFlags flags(cur);
  auto layout = [&] {
    form.set_back_color(0);
    timeShowPercent.set_back_color(0);
    timeShowPercent.set_fore_color(common::palette_color(9));
    // From now on the face keeps the place it is put at.
    if (cur.Fontselect.size() >= 3) cur.Fontselect[2] = '2';
    // The bar becomes a text window here, so form and box shrink from the bar's size to that of
    // Label11.
    form.move(form.left(), form.top(), Label11.width(), Label11.height());
    timeShowPercent.move(timeShowPercent.left(), timeShowPercent.top(), Label11.width(), Label11.height());
    form.move(screen_w() - Label1[1].width() - 100, 0);
    // Saved only after the move, so that place_top and place_home, which read the saved place for
    // position digit 2, find this spot and not the bar's old one.
    common::save_clock_position(s_, left(), top());
    count_in_front = true;
    count_text = "00:00:00";
    Label1[1].set_caption(count_text);
  };
  // Must run after layout() in both branches: layout sets the text colour, and the red set here
  // would otherwise be overwritten.
  auto switches = [&] {
    if (common::cfg_timeout_hide(s_)) ctl_->hidetimes_Click();
    if (common::cfg_timeout_red(s_)) timeShowPercent.set_fore_color(common::palette_color(1));
  };
  auto stop_interactive = [&] {
    if (flags.on(common::Check::quick_settings) && flags.on(common::Check::window_timeout)) common::stop_hudong(s_, *ctl_);
  };
  // Both branches take the same main steps in a different order. With r0 the banner comes first,
  // and the end window and a page refresh are added.
  if (r0) {
    timeout_banner();
    layout();
    switches();
    overtime_timer.set_enabled(true);
    stop_interactive();
    show_end_window();
  } else {
    layout();
    overtime_timer.set_enabled(true);
    stop_interactive();
    timeout_banner();
    switches();
  }
  // The phase must change before show_time_text is called, because that method would otherwise
  // still size and paint the bar.
  run.count_phase = common::CountPhase::overtime;
  show_time_text();
  if (r0) refresh_page();
}

// ---- placement ----------------------------------------------------------------------

// Top by the position digit: the top or bottom edge, or the saved place
// (kept when it lies on the screen, else the top edge); any other digit
// leaves it. The saved place read, else 0, 0.
SavedPosition time_Progress::place_top() {
  SavedPosition saved{0, 0};
  switch (common::char_at(ctl_->current_settings.Fontselect, 3)) {
    case '0':
      form.set_top(200);
      break;
    case '1':
      form.set_top(screen_h() - 200);
      break;
    case '2':
      saved = read_saved_position();
      // On a screen 16200 high with a form of 300, a saved top above 0 and below 15900 is kept; 0
      // or 15900 gives the top edge.
      form.set_top(saved.top > 0 && saved.top < screen_h() - form.height() ? saved.top : 0);
      break;
    default:
      break;
  }
  return saved;
}

void time_Progress::place_home() {
  const double S = screen_w();
  const SavedPosition saved = place_top();
  // The bar always starts at the left edge. The text window uses the saved left when it lies on
  // the screen; for digits other than 2 place_top returns 0, which leads to the place at the right
  // edge.
  if (ctl_->run.count_phase == common::CountPhase::countdown) {
    form.set_left(0);
  } else {
    form.set_left(saved.left > 0 && saved.left < S - form.width() ? saved.left : S - Label1[1].width() - 100);
  }
  place_state = PlaceState::at_home;
  paint_fade();
}

void time_Progress::place_at_home() {
  // A pending alert starts to blink only now that the face has reached its place.
  place_state = alert_pending ? PlaceState::start_blink : PlaceState::settled;
}

// ---- mouse ----------------------------------------------------------------------------

void time_Progress::MouseDown(int button, double x) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  if (button == platform::forms::kLeftButton) {
    // Only a digit that reads '0' allows the switch between count and time of day; the new text
    // appears with the next show_time_text.
    if (common::SettingFlags(ctl_->current_settings).digit(common::Check::no_time_switch) == '0') count_in_front = !count_in_front;
    return;
  }
  // The form's height as y makes the menu open at the lower edge of the face, below the pointer's
  // x.
  form.popup_menu(ctl_->ppt_time, x, form.height());
}

void time_Progress::MouseMove(int button, bool on_bar) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  // The tip shows the value that is not in front: the time of day while the count is chosen, the
  // count otherwise.
  timeShowPercent.set_tool_tip_text(!count_in_front ? "剩余时长：" + Label1[1].caption()
                                                    : "系统时间：" + Label1[2].caption());
  // Move events keep coming while the button is held, so a drag under way must not be begun again.
  if (button != platform::forms::kLeftButton || form.dragging()) return;
  form.begin_drag([this, on_bar] {
    if (on_bar) common::save_clock_position(s_, left(), top());
  });
}

}  // namespace tavrel
