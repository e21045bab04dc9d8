#pragma once
// The glass clock face: a borderless, topmost window whose background is
// keyed transparent so only the digits show (optionally over a background
// picture). GlassFace holds what both glass windows share: the cells, the
// three picture boxes, the five timers, the drawing of the count
// (changcolor, ShowStatue), the time base (remaintime), the layout and the
// blink. time_glass (primary screen) and time_glasstwo (extended screen)
// derive from it and add their own set-up, ticks, placement and mouse
// handling.
//
// A face is built before the controller and attached to it afterwards;
// until attached its handlers do nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock/ClockFace.h"
#include "clock/reminder_stage.h"
#include "common/ClockWindows.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"
#include "platform/services/services.h"

namespace tavrel {

class Frmclock;

// What the faces drive of the banner and message windows. A window of the
// program implements the interface of its role; the faces find it by a
// dynamic_cast on the controller's window set and skip the step while no
// window does.

// A reminder banner: `stage` "1".."3" for the alarms, "4" for time-out goes
// into its Label5, then its build timer (Timer3) is switched on.
class StageBanner {
 public:
  virtual ~StageBanner() = default;
  virtual void show_stage(std::string_view stage) = 0;
};

// A face's timer by the digit the run state uses for it (1 count, 2 place,
// 3 blink, 4 overtime, 5 set-up); null for any other digit. Every face names
// its five timers alike.
template <class Face>
auto face_timer(Face& face, int digit) -> decltype(&face.tick_timer) {
  switch (digit) {
    case 1:
      return &face.tick_timer;
    case 2:
      return &face.place_timer;
    case 3:
      return &face.blink_timer;
    case 4:
      return &face.overtime_timer;
    case 5:
      return &face.setup_timer;
    default:
      return nullptr;
  }
}

// Runs the handler of a face's timer `digit` once.
template <class Face>
void tick_face_timer(Face& face, int digit) {
  if (auto* t = face_timer(face, digit)) t->fire_now();
}

// Whether the handler of a face's timer `digit` runs now.
template <class Face>
bool face_timer_ticking(const Face& face, int digit) {
  const auto* t = face_timer(face, digit);
  return t && t->in_handler();
}

// Moves a face beyond the screen corner that position digit `position`
// ("0" top right .. "3" bottom left, "4" top left) brings it in from;
// any other digit leaves it where it is. W and H are the screen's size.
void park_beyond_corner(platform::forms::Form& form, char32_t position, double W, double H);

// The time's-up message (Frm_exit): shown modal; returns when closed.
class TimesUpMessage {
 public:
  virtual ~TimesUpMessage() = default;
  virtual void show_times_up() = 0;
};

// The per-slide window as a chained time-out stops it: its timers Timer1 to
// Timer5 off (it is then parked by the face).
class SlideStopper : public common::ParkableWindow {
 public:
  virtual void stop_slide_timers() = 0;
};

// The page indicator: its refresh timer (Timer3) on.
class PageRefresher {
 public:
  virtual ~PageRefresher() = default;
  virtual void refresh_page() = 0;
};

// Tops of Label1(1) and Label1(2) that choose between the count and the
// time of day.
inline constexpr double kShownTop = 0;
inline constexpr double kAsideTop = 13800;

class GlassFace : public ClockFace, public TextFace {
 public:
  GlassFace(platform::Services& s, std::string_view name);
  ~GlassFace() override;
  GlassFace(const GlassFace&) = delete;
  GlassFace& operator=(const GlassFace&) = delete;

  // Connects the face to the controller that owns the run state.
  virtual void attach(Frmclock& controller);
  Frmclock* controller() const { return ctl_; }
  platform::Services& services() { return s_; }
  // How many times ShowStatue has drawn (not skipped) so far.
  std::uint64_t drawings() const { return drawings_; }
  // Shows the picture while no blink has it; whether it was hidden until now.
  bool show_picture_unless_blinking() {
    if (blink_timer.enabled()) return false;
    const bool hidden = !Picture1.visible();
    Picture1.set_visible(true);
    return hidden;
  }

  // ---- the window and its cells ------------------------------------------
  platform::forms::Form form;
  platform::forms::PictureBox Picture1{&form, "Picture1"};  // outer layer, carries the picture
  platform::forms::PictureBox Picture2{&Picture1, "Picture2"};  // text layer
  platform::forms::PictureBox Picture3{&Picture1, "Picture3"};  // picture holder, hidden
  platform::forms::Timer tick_timer{&form, "Timer1", 1000};
  platform::forms::Timer place_timer{&form, "Timer2", 8};
  static constexpr int kBlinkStepMs = 200;
  platform::forms::Timer blink_timer{&form, "Timer3", kBlinkStepMs};
  platform::forms::Timer overtime_timer{&form, "Timer4", 1000};
  platform::forms::Timer setup_timer{&form, "Timer5", 20};
  platform::forms::ControlArray<platform::forms::Label> Label1{&form, "Label1", {1, 2}};  // count, time of day
  platform::forms::Label Label9{&form, "Label9"};    // measures the room the digits need
  platform::forms::Label Label11{&form, "Label11"};  // the text now shown; measures it
  platform::forms::Label Label12{&form, "Label12"};  // "0" digits drawn, else hidden
  platform::forms::Label Label16{&form, "Label16"};  // time of day the segment began

  // ---- placement and reminder state ------------------------------------------
  PlaceState place_state = PlaceState::go_home;
  bool stay_shown = false;       // on screen between reminders, else the user keeps it hidden
  bool alert_pending = false;    // a reminder stage started the placement
  std::int16_t alert_stage = 1;  // the reminder stage last reached, 1..3
  bool blink_flag = false;       // the blink toggles the digits

  // ---- the face's own variables --------------------------------------------
  std::int16_t second_fontup = 0;
  bool has_picture = false;
  std::int32_t picture_width_px = 0;
  std::int32_t picture_height_px = 0;
  platform::forms::Color face_back_color = 0;
  std::int16_t blink_ticks = 0;
  std::int32_t time_one_s = 0;
  std::int32_t time_two_s = 0;

  // ---- TextFace --------------------------------------------------------------
  void changcolor(platform::forms::Color nowcolor) override;
  void ShowStatue(std::string_view s, int FSize) override;
  // The key colour that makes the background of a face with this text
  // colour transparent; never the text colour itself.
  static platform::forms::Color key_color(platform::forms::Color text_color);

  // ---- ClockFace ---------------------------------------------------------------
  std::int32_t remaintime(std::string_view timer_name) override;
  void load_window() override;
  void unload_window() override;
  void set_timer(int digit, bool on) override;
  bool timer_on(int digit) const override;
  void tick_now(int digit) override { tick_face_timer(*this, digit); }
  bool ticking(int digit) const override { return face_timer_ticking(*this, digit); }
  std::string alarm_label() const override { return std::to_string(alert_stage); }
  void hide_from_view() override;
  void set_digits_hidden(bool hidden) override;
  std::int32_t left() const override;
  std::int32_t top() const override;
  std::int32_t width() const override;
  std::int32_t height() const override;
  void move_to(std::int32_t left, std::int32_t top) override;
  bool place_timer_running() const override { return place_timer.enabled(); }
  void show_in_place() override;

  // The timer of a digit (1 tick .. 5 setup); null for any other digit.
  platform::forms::Timer* timer(int digit);
  const platform::forms::Timer* timer(int digit) const;

  // The primary screen's width and height in twips (the controller's
  // full-screen size; 0 while unattached).
  std::int32_t screen_w() const;
  std::int32_t screen_h() const;

  // The reading of the run's time source in milliseconds (0 monotonic,
  // 1 since midnight, 2 whole seconds of the day); nothing for another base.
  std::optional<std::int64_t> time_source_now() const;
  // The current time of day as "hh:mm:ss".
  std::string time_of_day_text() const;

  // Puts the background picture (Picture1's) over Picture1's whole size.
  void paint_background();

 protected:
  // Window load: measure and park (left differs per face).
  virtual std::int32_t load_park_left() const = 0;
  // Left after a drawing failure.
  virtual std::int32_t failure_park_left() const = 0;
  // The twin borrows the primary face's picture when it has none.
  virtual void before_paint_picture() {}
  // The time of day a time-of-day segment began (the face's Label16, the
  // twin the primary's).
  virtual std::string segment_start_text() const { return Label16.caption(); }
  // Whether a failed measurement moves the stored time base on.
  virtual bool records_failed_measurement() const { return true; }
  // Font size used when measuring at load.
  virtual int load_measure_size() const { return 100; }

  void Form_Load();
  // Digit font, size and colour of the text cells for a run, with the two
  // checks that replace a clock font that is not there by the shipped or
  // substituted Trebuchet MS (which then becomes the run's clockFont).
  void prepare_fonts(int size, platform::forms::Color color);
  // The digits' colour for a run: `chosen`, the face's own, or the run's
  // start colour (an RGB value) when the face stands in for one that cannot
  // draw.
  platform::forms::Color digit_color(platform::forms::Color chosen) const;
  void layout(bool width_first);
  void blink_tick();
  // Puts the blink's next flip in its place on the count (blink_interval).
  void rearm_blink(bool starting);
  // Puts the window above all others unless the user's handling holds it off.
  void keep_face_on_top();

  // The opening of a countdown tick: the run counts down, the tick timer
  // waits until this tick is done, the face comes on top, and the time base
  // is read. remaining_ms is what is left, with 900 ms of grace so the last
  // whole second still shows.
  struct CountdownTick {
    std::int32_t elapsed_ms = 0;
    std::int64_t total_seconds = 0;
    std::int64_t remaining_ms = 0;
  };
  CountdownTick begin_countdown_tick();
  // The count of the run's time source now with `base` added, ending where
  // the run's show was seen gone; nothing when the source cannot be read.
  std::optional<std::int64_t> count_reading(std::int64_t base) const;
  // The same straight from the time base.
  std::optional<std::int64_t> time_base_count(std::int64_t base) const;
  // Puts the count timer's next tick on the next drawn second (a reminder
  // stage's tick), measured from now.
  void tick_with_next_second();

  // ---- placement ---------------------------------------------------------------
  // Draws the face's current text again at its size.
  virtual void redraw() = 0;
  // Takes the window off the screen for the dark half of a reminder's blink.
  virtual void park_away() = 0;
  // The place state a run starts in: with checkvalue digit 9 set the face
  // stays where it is and hidden, else it goes home and shows.
  void reset_place_state();
  // The place timer's steps both faces take alike: settled, go away, away
  // and the start of a reminder's blink. False for any other state, which
  // the face takes itself.
  bool shared_place_step(PlaceState state);

  platform::Services& s_;
  Frmclock* ctl_ = nullptr;
  ReminderStages reminder_stages_;
  // The countdown elapsed at this face's last tick.
  std::int64_t tick_elapsed_ms_ = 0;

 private:
  // What the last successful ShowStatue drew and the state it left. A call
  // that finds all of it unchanged would put the same pixels in the same
  // window, so it skips the drawing and the mask rebuild that follows it.
  struct Drawn {
    std::string text;
    int size = 0;
    // The text layer's font as set, and the fonts' generation that realises
    // it (a font added or gone makes another face of the same name).
    platform::forms::FontSpec font;
    std::uint64_t font_generation = 0;
    platform::forms::Color fore = 0, back = 0;
    std::optional<platform::forms::Color> key;
    std::string digits_hidden;
    bool has_picture = false;
    std::int32_t picture_w = 0, picture_h = 0;
    double label_w = 0, label_h = 0;
    double p2_left = 0, p2_top = 0, p2_w = 0, p2_h = 0, p1_w = 0, p1_h = 0, form_w = 0, form_h = 0;
    std::uint64_t p1_version = 0, p2_version = 0, p3_version = 0;
    bool operator==(const Drawn&) const = default;
  };
  Drawn drawn_state(std::string_view text, int size) const;
  std::optional<Drawn> drawn_;
  std::uint64_t drawings_ = 0;
};

}  // namespace tavrel
