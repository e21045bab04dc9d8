// time_glass: the primary glass face, and its set-up for one run.

#include "clock/time_glass.h"

#include <cmath>

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/play_misic.h"
#include "common/pictureSize.h"
#include "platform/convert/convert.h"
#include "platform/forms/pictures.h"

namespace tavrel {

namespace {

// Keeps empty fields and returns at least one entry even for an empty text, so callers may read
// the first entry without a test. Two separators in a row give an empty entry between them.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// Pads to two digits and cuts nothing off: 5 gives "05" and 125 gives "125", so minutes above 99
// stay whole.
std::string two(int v) {
  std::string t = std::to_string(v);
  return t.size() < 2 ? "0" + t : t;
}

}  // namespace

time_glass::time_glass(platform::Services& s) : GlassFace(s, "time_glass") {
  // Label15 is a hidden flag kept in a caption. The tick switches the keyboard when it reads "0",
  // so "15" holds that back until set-up has finished.
  Label15.set_caption("15");
  Label15.set_visible(false);
  setup_timer.on_timer = [this] { setup_timer_Timer(); };
  tick_timer.on_timer = [this] { tick_timer_Timer(); };
  place_timer.on_timer = [this] { place_timer_Timer(); };
  overtime_timer.on_timer = [this] { overtime_timer_Timer(); };
  Picture1.on_mouse_down = [this](int b, int, double x, double y) { Picture1_MouseDown(b, x, y); };
  Picture2.on_mouse_down = [this](int b, int, double x, double y) { Picture2_MouseDown(b, x, y); };
  Picture1.on_mouse_move = [this](int b, int, double, double) { Picture_MouseMove(b); };
  Picture2.on_mouse_move = [this](int b, int, double, double) { Picture_MouseMove(b); };
}

time_glass::~time_glass() = default;

void time_glass::attach(Frmclock& controller) {
  GlassFace::attach(controller);
  // A twin given earlier through set_twin() is kept. The cast yields null when the window is not a
  // GlassFace, so uses of twin_ test it first.
  if (!twin_) twin_ = dynamic_cast<GlassFace*>(controller.clock_windows().glasstwo);
}

// On a screen 28800 wide this is -33800, out of sight for a face narrower than the screen plus
// 5000.
std::int32_t time_glass::load_park_left() const { return -screen_w() - 5000; }
std::int32_t time_glass::failure_park_left() const { return -screen_w() - 5000; }

// Gives none without a controller, with a setting under five characters, or when the two
// characters are no number or name no size step. Callers then skip the drawing, while set-up falls
// back to 50.
std::optional<int> time_glass::digit_size() const {
  if (!ctl_) return std::nullopt;
  const std::string& fs = ctl_->current_settings.Fontselect;
  if (fs.size() < 5) return std::nullopt;
  auto n = platform::convert::to_int16(std::string_view(fs).substr(3, 2));
  if (!n) return std::nullopt;
  auto size = common::size_step(*n);
  if (!size) return std::nullopt;
  return *size;
}

// Prepares one run in a single pass and turns its own timer off, so it runs once each time the
// timer is enabled. The order matters: texts are set before Label11 is measured, windows are sized
// before they are parked, and the counting starts near the end.
void time_glass::setup_timer_Timer() {
  if (!ctl_) {
    setup_timer.set_enabled(false);
    return;
  }
  common::ClockRunState& run = ctl_->run;
  common::ClockSettings& cur = ctl_->current_settings;
  using platform::forms::Label;

  second_fontup = common::cfg_second_fontup(s_);
  setup_timer.set_enabled(false);
  keep_face_on_top();
  blink_flag = false;

  // The primary banner starts each run put away above the screen.
  common::BannerWindow& banner = ctl_->primary_banner();
  banner.stop_timers();
  banner.move_to((screen_w() - banner.width()) / 2, -banner.height() - 2000);

  sound_names = split(cur.tellsoundname, '\\');
  set_hours = static_cast<std::int16_t>(cur.Time_all.hour());
  set_minutes = static_cast<std::int16_t>(cur.Time_all.minute());
  set_seconds = static_cast<std::int16_t>(cur.Time_all.second());
  const std::int32_t total_seconds = common::duration_seconds(cur.Time_all);
  // A Time_all of 00:05:30 gives 330 seconds and 330000 ms, and count_ms starts at that full
  // length.
  run.total_ms = total_seconds * 1000;
  time_one_s = cur.Time_one;
  time_two_s = cur.Time_two;
  run.count_ms = run.total_ms;
  const common::SettingFlags flags(cur);
  run.pause_enabled = flags.on(common::Check::pause_allowed);

  const int f = flags.first_display_format();
  const bool down = flags.on(common::Opt::count_down);
  std::string first;
  // For 01:05:30 counting down, the three formats give "3930", "65:30" and "01:05:30". Counting up
  // starts from zero in the same format.
  if (f == 1) {
    first = down ? std::to_string(total_seconds) : "0";
  } else if (f == 2) {
    first = down ? two(set_hours * 60 + set_minutes) + ":" + two(set_seconds) : "00:00";
  } else {
    first = down ? two(set_hours) + ":" + two(set_minutes) + ":" + two(set_seconds) : "00:00:00";
  }
  const bool time_of_day_display = total_seconds == 0 && down;

  Label& count = Label1[1];
  Label& clock = Label1[2];
  count.set_caption(first);
  clock.set_caption(time_of_day_text());
  Label11.set_caption(first);
  // Label9 serves as a measure: go_home() and drag_dropped() take the face's size from it,
  // whatever text is being shown.
  Label9.set_caption("00:00:00");
  // The tops of the two labels hold the display state: the one at kShownTop is current.
  // show_time_text() and mouse_down() read the state back from there, so both labels have to
  // change together.
  count.set_top(time_of_day_display ? kAsideTop : kShownTop);
  clock.set_top(time_of_day_display ? kShownTop : kAsideTop);

  reset_place_state();

  // Digit font, size and colour; a font that is not there is replaced by
  // the one shipped in the font folder.
  const auto size_index = platform::convert::to_int16(cur.Fontselect.size() >= 5
                                                          ? std::string_view(cur.Fontselect).substr(3, 2)
                                                          : std::string_view());
  // 50 stands in when the setting gives no number or the number has no size step, so set-up can go
  // on.
  const int s = size_index ? common::size_step(*size_index).value_or(50) : 50;
  const auto colour_index = platform::convert::to_int16(
      cur.Fontselect.size() >= 6 ? std::string_view(cur.Fontselect).substr(5, 1) : std::string_view());
  const platform::forms::Color c = digit_color(common::palette_color(colour_index.value_or(0)));
  prepare_fonts(s, c);
  // The labels stay hidden because ShowStatue() does the drawing. They still hold the texts, tops
  // and font size that later steps read.
  count.set_visible(false);
  clock.set_visible(false);

  // Face kind: transparent (colour key) or digital (picture or colour).
  const char32_t kind = common::char_at(cur.Fontselect, 1);
  if (kind == '2') {
    // The setting holds a file name and, after a backslash, an optional colour number. The colour
    // is used when the picture cannot be: "a.bmp\255" falls back to colour 255.
    const std::vector<std::string> parts = split(cur.picturename, '\\');
    Picture3.set_picture(platform::forms::Picture());
    has_picture = false;
    const auto path = parts[0].empty() ? std::nullopt : s_.data_file("picture", parts[0]);
    platform::forms::Picture pic;
    common::PictureSize size;
    if (path && s_.files().is_file(*path)) {
      pic = platform::forms::load_picture(*path);
      size = common::picture_size(s_, *path);
    }
    // A picture that is missing, empty or does not load counts as none.
    if (!pic.is_null() && size.width > 0 && size.height > 0) {
      Picture3.set_picture(pic);
      has_picture = true;
      // The cap bounds the layout, so a picture of 1920 by 1080 counts as 800 by 600.
      picture_width_px = std::min(size.width, 800);
      picture_height_px = std::min(size.height, 600);
    } else if (parts.size() > 1) {
      const double v = platform::convert::leading_number(parts[1]);
      if (auto colour = platform::convert::to_int32(v)) {
        form.set_back_color(*colour);
        Picture1.set_back_color(*colour);
        Picture2.set_back_color(*colour);
      }
    }
  } else if (kind == '1' || kind < '0' || kind > '9') {
    Picture3.set_picture(platform::forms::Picture());
    has_picture = false;
    changcolor(c);
  }
  if (!has_picture) Picture1.set_picture(platform::forms::Picture());

  if (!has_picture) {
    count.set_auto_size(true);
    clock.set_auto_size(true);
    count.set_alignment(platform::forms::Alignment::Center);
    clock.set_alignment(platform::forms::Alignment::Center);
    count.move(0, kShownTop);
    clock.move(0, kAsideTop);
    Label11.set_caption(count.caption());
    // The moves above put the count in the shown place, so the time-of-day case swaps the labels
    // again and gives Label11 the clock's text before its width is used.
    if (time_of_day_display) {
      count.set_top(kAsideTop);
      clock.set_top(kShownTop);
      Label11.set_caption(clock.caption());
    }
    Picture2.move(0, 0, Label11.width() + 100, Label11.height() + 20);
    Picture1.move(Picture1.left(), Picture1.top(), Picture2.width(), Picture2.height());
    form.move(form.left(), form.top(), Picture2.width(), Picture2.height());
    Picture2.set_visible(true);
    Picture1.set_visible(true);
    ctl_->showtime.set_visible(false);
    run.time_hidden = std::string(common::kHideTimeCaption);
    Label12.set_caption("0");
  } else {
    Picture2.set_width(Label11.width() + 100);
    Picture2.set_height(Label11.height() + 20);
    Picture1.set_visible(true);
    Picture1.set_picture(Picture3.picture());
    // The form measures 15 units to the pixel, so 800 pixels make 12000. The outer layer takes the
    // larger of text and picture in each direction, so neither is cut off.
    const double pw = static_cast<double>(picture_width_px) * 15;
    const double ph = static_cast<double>(picture_height_px) * 15;
    Picture1.set_width(Picture2.width() > pw ? Picture2.width() : pw);
    Picture1.set_height(Picture2.height() > ph ? Picture2.height() : ph);
    form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
    Picture2.move(0, 0);
    count.set_top(kShownTop);
    clock.set_top(kAsideTop);
    count.set_caption(two(set_hours) + ":" + two(set_minutes) + ":" + two(set_seconds));
    if (time_of_day_display) {
      count.set_top(kAsideTop);
      clock.set_top(kShownTop);
      Label11.set_caption(clock.caption());
    }
    const bool hide = flags.on(common::Check::hide_time);
    run.time_hidden = std::string(hide ? common::kShowTimeCaption : common::kHideTimeCaption);
    Label12.set_caption(hide ? "1" : "0");
    ctl_->showtime.set_visible(true);
  }
  ctl_->sync_menus();
  face_back_color = form.back_color();

  ShowStatue(count.top() == kShownTop ? first : clock.caption(),
             static_cast<int>(platform::convert::round_half_even(clock.font_size())));
  Picture2.refresh();
  paint_background();

  // Parked beside its corner, so it comes in from there.
  const char32_t p = common::char_at(cur.Fontselect, 3);
  park_beyond_corner(form, p >= '0' && p <= '9' ? p : U'0', screen_w(), screen_h());

  if (auto now = time_source_now()) run.segment_start = common::take_count_start(run, *now);
  Label16.set_caption(time_of_day_text());

  place_timer.set_enabled(true);
  tick_timer.set_interval(kFirstTickMs);
  tick_timer.set_enabled(true);
  if (twin_) twin_->setup_timer.set_enabled(true);

  if (flags.on(common::Check::time_limit) && flags.on(common::Check::sound_start) && !run.quiet_start && !sound_names.empty()) {
    common::play_sound(s_, sound_names[0]);
  }
  // Arms the keyboard switch for the first tick, which then writes "1" so that it happens once per
  // run.
  Label15.set_caption("0");
}

}  // namespace tavrel
