// time_glasstwo: construction, parking and the setup that takes over the
// running count.

#include "common/setting_flags.h"
#include "clock/time_glasstwo.h"

#include <cstdio>
#include <string>
#include <vector>

#include "clock/Frmclock.h"
#include "common/Mod_clock.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/pictureSize.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

namespace forms = platform::forms;
namespace convert = platform::convert;

// Pads to at least two digits and never cuts: 5 gives "05", 125 gives "125". format_count relies
// on this for minutes past 99.
std::string two(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}


}  // namespace

// The range test comes before the narrowing cast, which could turn a larger count into a different
// time. Out-of-range counts give an empty caption.
std::string time_glasstwo::hms_caption(std::int64_t ms) {
  if (ms < INT32_MIN || ms > INT32_MAX) return {};
  return common::count_clock_text(static_cast<std::int32_t>(ms));
}

// The count caption "hh:mm:ss" in display format f; empty when the caption
// is not a time of day (24 hours or more).
std::string time_glasstwo::format_count(const std::string& caption, int f) {
  const auto t = convert::time_from_text(caption);
  if (!t) return {};
  // For "01:02:05", format 1 gives the seconds "3725", format 2 gives minutes and seconds "62:05",
  // and any other value of f gives the full "01:02:05".
  switch (f) {
    case 1:
      return std::to_string(t->hour() * 3600 + t->minute() * 60 + t->second());
    case 2:
      return two(t->hour() * 60 + t->minute()) + ":" + two(t->second());
    default:
      return two(t->hour()) + ":" + two(t->minute()) + ":" + two(t->second());
  }
}

time_glasstwo::time_glasstwo(platform::Services& s) : GlassFace(s, "time_glasstwo") {
  // Each handler captures this, so it is valid only while the object lives at the same address.
  // The two layers share the move handler but have separate press handlers, because each tests a
  // different face's labels.
  setup_timer.on_timer = [this] { setup_timer_Timer(); };
  tick_timer.on_timer = [this] { tick_timer_Timer(); };
  place_timer.on_timer = [this] { place_timer_Timer(); };
  overtime_timer.on_timer = [this] { overtime_timer_Timer(); };
  Picture1.on_mouse_down = [this](int b, int, double, double) { Picture1_MouseDown(b); };
  Picture2.on_mouse_down = [this](int b, int, double, double) { Picture2_MouseDown(b); };
  Picture1.on_mouse_move = [this](int b, int, double, double) { Picture_MouseMove(b); };
  Picture2.on_mouse_move = [this](int b, int, double, double) { Picture_MouseMove(b); };
}

time_glasstwo::~time_glasstwo() = default;

// A face given to set_primary wins over the controller's glass window. The result is null without
// a controller or when that window is not a GlassFace, so callers must test it; the text readers
// then fall back to the twin's own labels.
GlassFace* time_glasstwo::primary() const {
  if (primary_) return primary_;
  if (!ctl_) return nullptr;
  return dynamic_cast<GlassFace*>(ctl_->clock_windows().glass);
}

// ---- mouse ---------------------------------------------------------------------

void time_glasstwo::mouse_down(int button, GlassFace* switch_owner) {
  if (!ctl_) return;
  // Set before the button is tested, so a press of any button holds off the topmost re-assertion.
  // place_timer_Timer sets it back to 0.
  ctl_->run.topmost_holdoff = 200;
  if (!switch_owner || button != forms::kLeftButton) return;
  // The label's top doubles as the display switch. The exact comparison works for tops set from
  // these two constants; a label standing anywhere else ends the press without a redraw.
  const double t = switch_owner->Label1[1].top();
  if (t != kShownTop && t != kAsideTop) return;
  if (common::SettingFlags(ctl_->current_settings).digit(common::Check::no_time_switch) != '0') return;
  redraw();
}

// The outer layer tests the primary face's display switch, the text layer
// its own.
void time_glasstwo::Picture1_MouseDown(int button) { mouse_down(button, primary()); }
void time_glasstwo::Picture2_MouseDown(int button) { mouse_down(button, this); }

void time_glasstwo::Picture_MouseMove(int button) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  // Moves keep arriving while the button is down, so the dragging test keeps a running drag from
  // being started again.
  if (button != forms::kLeftButton || form.dragging()) return;
  form.begin_drag([this] { drag_dropped(); });
}

// Hands over the window's absolute place. saved_offset folds what it reads back into one screen:
// with a screen 28800 wide, a left of 30000 becomes the offset 1200.
void time_glasstwo::drag_dropped() {
  if (!ctl_) return;
  common::save_extended_position(s_, left(), top());
}

std::int32_t time_glasstwo::load_park_left() const { return screen_w() + 15000; }
std::int32_t time_glasstwo::failure_park_left() const { return screen_w() + 15000; }

void time_glasstwo::before_paint_picture() {
  GlassFace* p = primary();
  // Borrows the primary's background only while the twin has none, so a picture set by
  // prepare_layout stays.
  if (Picture1.picture().is_null() && p) Picture1.set_picture(p->Picture1.picture());
}

std::string time_glasstwo::segment_start_text() const {
  GlassFace* p = primary();
  return p ? p->Label16.caption() : Label16.caption();
}

// The fourth and fifth characters of Fontselect choose a size step, and second_fontup is added: a
// step of 100 with an increase of 20 gives 120. A short setting, a non-number, an unknown step or
// a sum above INT16_MAX gives no size, and redraw then draws nothing.
std::optional<int> time_glasstwo::digit_size() const {
  if (!ctl_) return std::nullopt;
  const std::string& fs = ctl_->current_settings.Fontselect;
  if (fs.size() < 5) return std::nullopt;
  const auto index = convert::to_int16(fs.substr(3, 2));
  if (!index) return std::nullopt;
  const auto size = common::size_step(*index);
  if (!size) return std::nullopt;
  const int sum = *size + second_fontup;
  if (sum > INT16_MAX) return std::nullopt;
  return sum;
}

// The transparent face keys its background to the text colour; the digital
// face takes its background picture, or else the colour of picturename.
void time_glasstwo::prepare_face_kind(forms::Color color) {
  const std::string& fs = ctl_->current_settings.Fontselect;
  const char32_t kind_char = common::char_at(fs, 1);
  const bool kind_is_digit = kind_char >= '0' && kind_char <= '9';
  // A kind that is not a number takes the transparent face.
  const int kind = kind_is_digit ? static_cast<int>(kind_char - '0') : 1;
  // Kinds other than 1 and 2 pass both branches and leave Picture3 and has_picture as they were.
  if (kind == 1) {
    Picture3.set_picture(forms::Picture());
    has_picture = false;
    changcolor(color);
  } else if (kind == 2) {
    const std::string& pn = ctl_->current_settings.picturename;
    // The setting is split at its first backslash: "sea.jpg\255" gives the name "sea.jpg" and the
    // colour text "255". Without a backslash the whole text is the name and the colour is empty.
    const std::size_t cut = pn.find('\\');
    const std::string name = pn.substr(0, cut);
    const std::string colour = cut == std::string::npos ? std::string() : pn.substr(cut + 1);
    // Cleared before loading, so that a failed load cannot leave an earlier picture in use.
    Picture3.set_picture(forms::Picture());
    has_picture = false;
    std::optional<std::filesystem::path> file;
    if (!name.empty()) file = s_.data_file("picture", name);
    forms::Picture loaded;
    if (file) loaded = forms::load_picture(*file);
    // Only a picture that loads counts: a zero-sized picture would leave
    // the layout dividing by nothing.
    if (!loaded.is_null() && loaded.width_px() > 0 && loaded.height_px() > 0) {
      Picture3.set_picture(loaded);
      has_picture = true;
      const auto size = common::picture_size(s_, *file);
      // The size from picture_size is preferred, with the loaded picture's own as fallback for
      // each side. The sides are then capped separately, so 1600 by 600 becomes 800 by 600 and the
      // proportions change.
      picture_width_px = size.width > 0 ? size.width : loaded.width_px();
      picture_height_px = size.height > 0 ? size.height : loaded.height_px();
      if (picture_width_px > 800) picture_width_px = 800;
      if (picture_height_px > 600) picture_height_px = 600;
    } else if (const auto c = convert::to_int32(colour)) {
      // Negative values name system colours.
      const auto back = static_cast<forms::Color>(*c);
      form.set_back_color(back);
      Picture1.set_back_color(back);
      Picture2.set_back_color(back);
    }
  }
}

void time_glasstwo::prepare_layout(bool time_of_day) {
  // Brings the time of day to the shown place. Label11 must take the same caption, since it holds
  // the text on display and the layers are sized from it.
  auto swap_tops = [&] {
    Label1(1).set_top(kAsideTop);
    Label1(2).set_top(kShownTop);
    Label11.set_caption(Label1(2).caption());
  };
  if (!has_picture) {
    for (int i : {1, 2}) {
      Label1(i).set_auto_size(true);
      Label1(i).set_alignment(forms::Alignment::Center);
      Label1(i).set_left(0);
    }
    Label1(1).set_top(kShownTop);
    Label1(2).set_top(kAsideTop);
    Label11.set_caption(Label1(1).caption());
    if (time_of_day) swap_tops();
    // Runs after Label11 has its final caption, because both layers and the window take their size
    // from that label.
    Picture2.move(0, 0, Label11.width() + 100, Label11.height() + 20);
    Picture1.set_width(Picture2.width());
    Picture1.set_height(Picture2.height());
    form.set_height(Picture2.height());
    form.set_width(Picture2.width());
    Picture2.set_visible(true);
    Picture1.set_visible(true);
    // The twin has no menu of its own: only its digits switch is set.
    Label12.set_caption("0");
    return;
  }
  // Sized before swap_tops can change Label11, so the count text put there by setup decides the
  // size.
  Picture2.set_width(Label11.width() + 100);
  Picture2.set_height(Label11.height() + 20);
  Picture1.set_visible(true);
  Picture1.set_picture(Picture3.picture());
  // Pixels become twips at 15 each, so 800 pixels give 12000. The larger value is taken so that
  // the picture layer is never smaller than the text layer.
  Picture1.set_width(std::max(Picture2.width(), picture_width_px * 15.0));
  Picture1.set_height(std::max(Picture2.height(), picture_height_px * 15.0));
  form.set_width(Picture1.width());
  form.set_height(Picture1.height());
  Picture2.move(0, 0);
  Label1(1).set_top(kShownTop);
  Label1(2).set_top(kAsideTop);
  Label1(1).set_caption(convert::time_text(ctl_->current_settings.Time_all));
  if (time_of_day) swap_tops();
  Label12.set_caption(common::SettingFlags(ctl_->current_settings).on(common::Check::hide_time) ? "1" : "0");
}

// Runs once per start: it copies the primary's count and settings, builds fonts and layout, draws
// the first text, then places the window and starts the one timer that suits the count's phase.
void time_glasstwo::setup_timer_Timer() {
  if (!ctl_) return;
  auto& run = ctl_->run;
  auto& settings = ctl_->current_settings;
  const std::int32_t W = screen_w();
  const std::int32_t H = screen_h();

  // Must be read before digit_size is called below, which adds it to the size.
  second_fontup = common::cfg_second_fontup(s_);
  setup_timer.set_enabled(false);
  keep_face_on_top();
  blink_flag = false;

  // The extended-screen banner waits above the extended screen.
  if (auto* banner = ctl_->clock_windows().process_two) {
    banner->stop_timers();
    banner->move_to(W + (W - banner->width()) / 2, -banner->height() - 5000);
  }

  time_one_s = settings.Time_one;
  time_two_s = settings.Time_two;

  // Take over the count the primary face runs, down or up.
  const bool counts_down = common::SettingFlags(settings).on(common::Opt::count_down);
  Label1(1).set_caption(hms_caption(counts_down ? run.count_ms : run.count_elapsed_ms));

  const int f = common::SettingFlags(settings).first_display_format();
  const std::string first_text = format_count(Label1(1).caption(), f);

  Label1(1).set_caption(first_text);
  Label11.set_caption(first_text);
  Label1(2).set_caption(time_of_day_text());
  Label9.set_caption("00:00:00");
  // Whole seconds only: a total of 999 ms counts as 0 and, when counting down, shows the time of
  // day.
  const std::int32_t total_seconds = run.total_ms / 1000;
  const bool time_of_day = total_seconds == 0 && counts_down;
  // These tops record which text is on display; the first drawing below and later presses read
  // them back.
  Label1(1).set_top(time_of_day ? kAsideTop : kShownTop);
  Label1(2).set_top(time_of_day ? kShownTop : kAsideTop);

  reset_place_state();

  const auto size = digit_size();
  const char32_t colour_char = common::char_at(settings.Fontselect, 6);
  const forms::Color colour = digit_color(
      common::palette_color(colour_char >= '0' && colour_char <= '9' ? static_cast<int>(colour_char - '0') : 0));
  if (size) prepare_fonts(*size, colour);
  Label1(1).set_visible(false);
  Label1(2).set_visible(false);
  prepare_face_kind(colour);
  prepare_layout(time_of_day);
  // Taken after prepare_face_kind, which may have changed the form's colour.
  face_back_color = form.back_color();

  // The first drawing shows what the primary face shows now.
  if (Label1(1).top() == kShownTop) {
    GlassFace* p = primary();
    if (size) ShowStatue(p ? p->Label11.caption() : Label11.caption(), *size);
  } else {
    // Adding 0.5 before the cast rounds to the nearest size: 71.6 gives 72.
    ShowStatue(Label1(2).caption(), static_cast<int>(Label1(2).font_size() + 0.5));
  }
  Picture2.refresh();
  if (!Picture1.picture().is_null()) paint_background();

  const Offset at = saved_offset();
  // Both timers go off first, so a parked twin does not count and a placed one runs only the timer
  // chosen below.
  tick_timer.set_enabled(false);
  overtime_timer.set_enabled(false);
  if (common::read_second_screen(s_) == 0) {
    form.move(W + 5000, -H - 15000);
    return;
  }
  // The extended screen begins at W, so the offset is added to it. Adding as double avoids integer
  // overflow with a very large offset.
  form.move(static_cast<double>(W) + at.left, at.top);
  if (run.count_phase == common::CountPhase::countdown) tick_timer.set_enabled(true);
  else overtime_timer.set_enabled(true);
}

}  // namespace tavrel
