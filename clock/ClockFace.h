#pragma once
// The clock windows as the controller drives them: the faces (crystal, glass
// and its extended-screen twin, progress), the per-slide window, the
// interactive timer, the two reminder banners and the page indicator. The
// controller never calls anything else of them. A window the program does
// not have (yet) is simply absent from the set: no face runs for it and the
// controller skips every step that would touch it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ClockWindows.h"
#include "common/fun_ml_clock.h"
#include "common/mod_Setting.h"
#include "common/setting_flags.h"
#include "platform/forms/colors.h"

namespace tavrel {

// A countdown shows what is left with 900 ms of grace, so its drawn second
// changes whenever the elapsed count passes 900 ms past a whole second; a
// count up shows the elapsed count itself. optvalue: the display options,
// the first one on for a countdown.
inline int drawn_second_at(const common::ClockSettings& settings) {
  return common::SettingFlags(settings).on(common::Opt::count_down) ? 900 : 0;
}

// The first tick of a count comes one step after the set-up, whatever step
// the last show left the tick at; each tick then puts the next on the
// count's steps, so the first drawn second changes on time.
inline constexpr int kFirstTickMs = 100;

// A reminder's blink flips this long after each place where the drawn
// second changes (and every step between): a second that changes while the
// digits are dark shows when they light again, this long after its change
// plus the slack a tick may keep (count_tick_interval). It is just longer
// than the latest place of the count's own tick on time (its lead and
// slack), so the tick that draws the new second runs first and the face
// lights with it; every millisecond more is a millisecond late on the
// screen, with the display's own delay still to come. Each blink tick
// re-arms its timer to keep that place, as the count's tick does. On a
// count of whole seconds (time base 2) the blink keeps its plain step. The
// first flip (`starting`) comes no sooner than half a step, so the lit face
// the reminder brought out shows before it goes dark.
inline constexpr int kBlinkLeadMs = 20;
inline int blink_interval(std::optional<std::int64_t> count_ms, std::int16_t time_source, int step,
                          const common::ClockSettings& settings, bool starting) {
  if (!count_ms || time_source < 0 || time_source > 1) return step;
  const int next = common::count_tick_interval(*count_ms, step, drawn_second_at(settings) + kBlinkLeadMs);
  return starting && next < step / 2 ? next + step : next;
}

// Whether the blink's flip that reads count_ms is the one placed at a
// change of the drawn second (it comes within half a step of its place).
// That flip lights a dark face and leaves a lit one lit: at five flips a
// second every other second would change while lit and go dark just after,
// a glimpse of it and then a whole step of dark; this way each new second
// is seen as it changes, for a step at least. Not on a count of whole
// seconds, where the blink keeps its plain step.
inline bool blink_flip_at_second_change(std::optional<std::int64_t> count_ms, std::int16_t time_source, int step,
                                        const common::ClockSettings& settings) {
  if (!count_ms || time_source < 0 || time_source > 1 || step <= 0) return false;
  std::int64_t phase = (*count_ms - drawn_second_at(settings) - kBlinkLeadMs) % 1000;
  if (phase < 0) phase += 1000;
  return phase < step / 2;
}

// The states of a face's place timer: it brings the face home or parks it,
// one state a tick, and hands a reminder stage over to the blink.
enum class PlaceState : std::int16_t {
  go_home = 1,      // move to the face's place
  at_home = 2,      // placed; settles or starts a reminder's blink
  settled = 3,      // idle: the place timer switches itself off
  go_away = 4,      // park the face
  away = 5,         // parked
  start_blink = 6,  // a reminder brought the face out: the blink starts
};

// Every clock window is loaded and shown (parked off-screen by its own load
// handler) once at start-up and unloaded at the end.
class ClockWindow {
 public:
  virtual ~ClockWindow() = default;
  virtual void load_window() = 0;
  virtual void unload_window() = 0;
};

// A clock face. Its timers are reached by their digit: 1 tick, 2 place,
// 3 blink, 4 overtime, 5 setup.
class ClockFace : public ClockWindow, public common::FaceWindow, public common::ParkableWindow {
 public:
  // The running count of the named timer ("Timer1" countdown, "Timer4"
  // overtime) in milliseconds.
  virtual std::int32_t remaintime(std::string_view timer_name) = 0;
  virtual void set_timer(int digit, bool on) = 0;
  virtual bool timer_on(int digit) const = 0;
  // Starts the face: its setup timer (Timer5) on.
  void start_setup() { set_timer(5, true); }
  // Stops its counting: Timer1 to Timer4 off.
  void stop_counting_timers() {
    for (int d = 1; d <= 4; ++d) set_timer(d, false);
  }
  // Runs the handler of timer `digit` once, as its next tick would.
  virtual void tick_now(int digit) = 0;
  // Whether the handler of timer `digit` is running now (what runs from its
  // event pump sees it so).
  virtual bool ticking(int digit) const = 0;
  // A count tick is running now: it ends a run whose show is gone itself,
  // once it resumes.
  bool count_ticking() const { return ticking(1) || ticking(4); }
  // A count still running when the program closes (the show has ended in
  // the same poll) gets the tick that would have ended it: the run is
  // recorded and its values go before the program does.
  void finish_count() {
    for (int d : {1, 4}) {
      if (timer_on(d)) {
        tick_now(d);
        return;
      }
    }
  }
  // The alarm point (1..3) the face has just reached, as text.
  virtual std::string alarm_label() const = 0;
  // Sends the face out of view: place state "4", "0", "0", then Timer2 on.
  virtual void hide_from_view() = 0;
  // Label12: the digits are not drawn ("1") or drawn ("0"). Faces without
  // the label ignore it.
  virtual void set_digits_hidden(bool hidden) = 0;
  virtual std::int32_t left() const = 0;
  virtual std::int32_t top() const = 0;
  // The files of the install folder the face cannot draw without and did
  // not get (missing or unreadable); empty when it can draw.
  virtual std::vector<std::string> missing_pictures() const { return {}; }
};

// The drawing operations of the faces with a text layer (glass, progress);
// only the faces themselves call them.
class TextFace {
 public:
  virtual ~TextFace() = default;
  // Keys the window's background to a colour chosen for the text colour.
  virtual void changcolor(platform::forms::Color nowcolor) = 0;
  // Draws one text centred at a font size and fits the window to it.
  virtual void ShowStatue(std::string_view s, int FSize) = 0;
};

// The per-slide window (Frm_single).
class SlideWindow : public ClockWindow {
 public:
  // Its slide watch timer (Timer5) on.
  virtual void start_slide_watch() = 0;
  // The slide number of its record (Label4(5)).
  virtual void set_record_page(std::string_view page) = 0;
};

// A reminder banner (Frm_process, Frm_process_two).
class Banner : public ClockWindow, public common::BannerWindow {
 public:
  // Its count timer (Timer2) runs: the banner is out.
  virtual bool count_timer_on() const = 0;
};

// The interactive timer window (Frm_hudong). The controller starts a preset
// in it and pauses, resumes and closes it from its menu; the window counts
// clock_now - hudong_segment_start + the counted base (ClockRunState).
class InteractiveWindow : public ClockWindow, public common::InteractiveTimerWindow {
 public:
  // Its timers by digit: 1 tick, 2 blink, 3 setup (runs once), 4 time's up.
  virtual void set_timer(int digit, bool on) = 0;
  virtual bool timer_on(int digit) const = 0;
  // Label1: the preset's duration, "mm:ss".
  virtual void set_duration_text(std::string_view mm_ss) = 0;
  // Label2, Label4, Label6, Label7: the preset's reminder seconds, font
  // ("name\size\colour"), sound file name and five flags, as stored.
  virtual void set_preset(std::string_view Ttime, std::string_view Fontselect, std::string_view soundname,
                          std::string_view flags) = 0;
  // Label9(0): milliseconds counted before the current segment.
  virtual void set_counted_base_ms(std::int64_t ms) = 0;
  // Label9(1): milliseconds counted at the last tick.
  virtual std::int64_t counted_ms() const = 0;
  virtual void set_counted_ms(std::int64_t ms) = 0;
  // Label3 is "1": the reminder blink has started.
  virtual bool blink_started() const = 0;
  // Picture4, the handle that pops up the menu, visible.
  virtual void show_handle() = 0;
  // Font size of the displayed time (Label8).
  virtual void set_time_font_size(int size) = 0;
};

// The windows of the program, in their loading order. Not owned.
struct ClockWindowSet {
  ClockFace* crystal = nullptr;   // time_crystal
  ClockFace* glass = nullptr;     // time_glass
  ClockFace* glasstwo = nullptr;  // time_glasstwo
  ClockFace* progress = nullptr;  // time_Progress
  InteractiveWindow* hudong = nullptr;  // Frm_hudong
  SlideWindow* single = nullptr;        // Frm_single
  Banner* process = nullptr;            // Frm_process
  Banner* process_two = nullptr;        // Frm_process_two
  ClockWindow* page = nullptr;          // Frm_page
};

}  // namespace tavrel
