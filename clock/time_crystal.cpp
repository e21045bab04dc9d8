// time_crystal: the crystal face's window, its picture row, the mouse and
// the place timer's own steps, and its parts of the set-up and time-out.

#include "clock/time_crystal.h"

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/menu_ml_session.h"
#include "common/ppt_open_check.h"
#include "platform/forms/colors.h"

namespace tavrel {

namespace {

constexpr platform::forms::Color kWhite = 0xFFFFFF;
// The places of the six digits in a "hh:mm:ss" text.
constexpr std::array<std::size_t, 6> kDigitPlaces = {0, 1, 3, 4, 6, 7};
// The row from left to right, after the left cap.
constexpr std::array<int, 9> kRowOrder = {0, 1, 7, 2, 3, 8, 4, 5, 9};

}  // namespace

time_crystal::time_crystal(platform::Services& s) : FaceClock(s, "time_crystal", 200, 100) {
  form.set_back_color(platform::forms::kButtonFaceColor);
  form.on_load = [this] { Form_Load(); };
  form.on_resize = [this] { size_by_row(); };
  form.on_mouse_down = [this](int, int, double, double) { Form_MouseDown(); };
  for (int i = 0; i <= 9; ++i) {
    Image2[i].move(0, 0);
    // Each picture passes its own index, because the x it reports is measured from that picture
    // and not from the form.
    Image2[i].on_mouse_down = [this, i](int b, int, double x, double) { Image2_MouseDown(i, b, x); };
    Image2[i].on_mouse_move = [this](int b, int, double, double) { Image2_MouseMove(b); };
  }
}

time_crystal::~time_crystal() = default;

std::string time_crystal::picture_file(int index) {
  switch (index) {
    case 11:
      return "left.png";
    case 12:
      return "colon.png";
    case 13:
      return "right.png";
    default:
      return std::to_string(index) + ".png";
  }
}

std::vector<std::string> time_crystal::missing_pictures() const {
  std::vector<std::string> missing;
  for (int i = 0; i < 14; ++i) {
    // Index 10 is a gap in the numbering that Form_Load does not fill either; without this check
    // it would be reported as missing each time.
    if (i != 10 && Image1[static_cast<std::size_t>(i)].is_null()) missing.push_back("crystal/" + picture_file(i));
  }
  return missing;
}

void time_crystal::Form_Load() {
  keep_face_on_top();
  for (int i = 0; i < 14; ++i) {
    if (i == 10) continue;
    // A picture whose file is not found keeps its empty entry, which missing_pictures then lists.
    if (auto path = s_.data_file("crystal", picture_file(i))) Image1[static_cast<std::size_t>(i)] = platform::forms::load_picture(*path);
  }
  // Image2 holds the digits in 0 to 5, the left cap in 6, the colons in 7 and 8 and the right cap
  // in 9. All need a picture before lay_out_row, which adds up their widths.
  Image2[6].set_picture(Image1[11]);
  Image2[7].set_picture(Image1[12]);
  Image2[8].set_picture(Image1[12]);
  Image2[9].set_picture(Image1[13]);
  for (int i = 0; i <= 5; ++i) Image2[i].set_picture(Image1[0]);
  lay_out_row();
  park_at(10000, 5000);
  form.set_color_key(kWhite);
}

void time_crystal::size_by_row() {
  // The right cap ends the row, so its right edge is the form's width. The row must have been laid
  // out before; left and top stay as they are.
  form.move(form.left(), form.top(), Image2[9].left() + Image2[9].width(), Image2[0].height());
}

void time_crystal::lay_out_row() {
  // The left cap stays at 0 and the rest follow it. With a cap of 100, digits of 200 and colons of
  // 80, the digits start at 100, 300, 580, 780, 1060 and 1260, the colons at 500 and 980, and the
  // right cap at 1460.
  double x = Image2[6].width();
  for (int i : kRowOrder) {
    Image2[i].set_left(x);
    x += Image2[i].width();
  }
  size_by_row();
}

void time_crystal::set_row_visible(bool on) {
  for (int i = 0; i <= 9; ++i) Image2[i].set_visible(on);
}

bool time_crystal::draw_row(std::string_view text) {
  for (std::size_t slot = 0; slot < kDigitPlaces.size(); ++slot) {
    const std::size_t at = kDigitPlaces[slot];
    // The hours need two digits: "12:34:56" fills all six slots, but "1:02:03" has a colon at
    // place 1 and returns false. Slots before the failing place have by then taken their new
    // pictures.
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
    const platform::forms::Picture& p = Image1[static_cast<std::size_t>(text[at] - '0')];
    auto& image = Image2[static_cast<int>(slot)];
    // The same picture again changes nothing on screen.
    if (image.picture().image().cacheKey() != p.image().cacheKey()) image.set_picture(p);
  }
  return true;
}

void time_crystal::show_time_text() {
  if (!ctl_) return;
  if (!draw_row(count_in_front ? count_text : time_of_day_text())) return;
  // Every tick honours a request found beside it; about every fifth has
  // it looked for.
  common::show_clock_request(s_, ctl_->run, ctl_->current_settings, *ctl_,
                             ctl_->run.count_ms % 5 == 0 && common::read_handmode(s_) == 0);
}

// ---- set-up -------------------------------------------------------------------

void time_crystal::setup_back_color() {
  form.set_back_color(platform::forms::kButtonFaceColor);
  saved_backcolor = form.back_color();
  // The first digit stands for the whole row, since set_row_visible switches all ten pictures
  // together. blink_restore goes back to this value.
  saved_visible = Image2[0].visible();
}

void time_crystal::setup_digits() {
  const common::ClockSettings& cur = ctl_->current_settings;
  draw_row(count_text);
  // A countdown of no length shows the time of day.
  if (common::SettingFlags(cur).on(common::Opt::count_down) && ctl_->run.total_ms == 0) {
    draw_row(clock_text);
    count_in_front = false;
  }
  // The blink is stopped before the row is lit, so that no later tick of it darkens the fresh
  // face.
  blink_timer.set_enabled(false);
  restore_look();
}

void time_crystal::setup_look() {
  // The form takes its size from the row, so the row is laid out before the form is handed over
  // for parking.
  lay_out_row();
  form.set_color_key(kWhite);
  // Parked beyond the corner it comes to.
  park_beyond_corner(form, common::char_at(ctl_->current_settings.Fontselect, 3), screen_w(), screen_h());
  lay_out_row();
}

// ---- blink and time-out ------------------------------------------------------------

void time_crystal::blink_restore() { set_row_visible(saved_visible); }

bool time_crystal::blink_layer_hidden() const {
  // The cast is there only to index Image2 from a const method; the picture is read and not
  // changed.
  return !const_cast<time_crystal*>(this)->Image2[0].visible();
}

void time_crystal::restore_look() {
  form.set_back_color(saved_backcolor);
  set_row_visible(true);
  blink_dark = false;
}

void time_crystal::overtime_start(bool r0) {
  const common::SettingFlags flags(ctl_->current_settings);
  const bool window_at_end = flags.on(common::Check::time_limit) && flags.on(common::Check::window_timeout);
  // With r0 the banner comes before the timer; without it the timer is started first, and only
  // this path calls stop_hudong, when both options are on.
  if (r0) {
    timeout_banner();
    overtime_timer.set_enabled(true);
  } else {
    overtime_timer.set_enabled(true);
    if (window_at_end) common::stop_hudong(s_, *ctl_);
    timeout_banner();
  }
  if (common::cfg_timeout_hide(s_)) ctl_->hidetimes_Click();
  if (r0) refresh_page();
}

// ---- placement ----------------------------------------------------------------------

void time_crystal::place_home() {
  const double W = screen_w(), H = screen_h();
  const double w = form.width(), h = form.height();
  // Digits 0 and 1 are the top and bottom right corners, 2 and 3 the top and bottom left, 4 the
  // saved place. The right-hand places keep a gap of 100 to the edge.
  switch (common::char_at(ctl_->current_settings.Fontselect, 3)) {
    case '0':
      form.move(W - w - 100, 0);
      break;
    case '1':
      form.move(W - w - 100, H - h);
      break;
    case '2':
      form.move(0, 0);
      break;
    case '3':
      form.move(0, H - h);
      break;
    case '4': {
      const SavedPosition p = read_saved_position();
      // Left and top are checked separately, so one can be kept while the other falls back. With W
      // 19200 and w 3000, a saved left of 16199 is kept, while 0 or 16200 becomes 16100.
      form.move(p.left >= 1 && p.left < W - w ? p.left : W - w - 100, p.top >= 1 && p.top < H - h ? p.top : 0);
      break;
    }
    default:
      // An unknown digit leaves both the position and place_state unchanged.
      return;
  }
  place_state = PlaceState::at_home;
}

void time_crystal::place_at_home() {
  const char32_t p = common::char_at(ctl_->current_settings.Fontselect, 3);
  // The left is worked out again from the form's present width, so a row that changed its width
  // still ends 100 from the edge. Digit 4 keeps the left it has.
  if (p == '0' || p == '1') form.set_left(screen_w() - form.width() - 100);
  if (p == '2' || p == '3') form.set_left(0);
  if (p >= '0' && p <= '4') place_state = PlaceState::settled;
  // Comes last so that a pending alert overrides the settled state, also for a digit outside 0 to
  // 4.
  if (alert_pending) place_state = PlaceState::start_blink;
}

// ---- mouse ----------------------------------------------------------------------------

void time_crystal::Image2_MouseDown(int index, int button, double x) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  if (button == platform::forms::kLeftButton) {
    if (common::SettingFlags(ctl_->current_settings).digit(common::Check::no_time_switch) == '0') count_in_front = !count_in_front;
    // Drawn at once, so the click shows its effect without waiting for the next tick.
    draw_row(count_in_front ? count_text : time_of_day_text());
    return;
  }
  // x counts from the clicked picture, so its left is added to get a place on the form: 50 into a
  // digit at 580 opens the menu at 630.
  form.popup_menu(ctl_->ppt_time, Image2[index].left() + x, form.height());
}

void time_crystal::Image2_MouseMove(int button) {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  if (button != platform::forms::kLeftButton || form.dragging()) return;
  form.begin_drag([this] { drag_dropped(); });
}

// The position is written also when the face did not move.
void time_crystal::drag_dropped() { common::save_clock_position(s_, left(), top()); }

// A click reaches the form itself where no picture covers it, as when the blink has hidden the
// row.
void time_crystal::Form_MouseDown() {
  if (!ctl_) return;
  ctl_->run.topmost_holdoff = 200;
  form.set_back_color(saved_backcolor);
  set_row_visible(true);
  // The pictures are lit now; the blink's next tick darkens them again.
  blink_dark = false;
}

}  // namespace tavrel
