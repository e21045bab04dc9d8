#pragma once
// What the crystal face and the progress face share: the window with its
// five timers and state cells, the count clock (remaintime, the overtime
// count, the reminder blink), the set-up sequence that starts a run and the
// countdown tick with its reminder stages and time-out actions. Each face
// adds its own look through the hooks below: how it draws the count, what
// the blink hides, where it stands and where it is parked.
//
// A face is built before the controller and attached to it afterwards;
// until attached its handlers do nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/ClockFace.h"
#include "clock/GlassFace.h"
#include "clock/reminder_stage.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/services/services.h"

namespace tavrel {

class Frmclock;

// States of the place timer.
// The saved position of the faces ([clocksite] of TimeData.db, else the
// registry); -100 for a coordinate that cannot be read.
struct SavedPosition {
  std::int32_t left = -100;
  std::int32_t top = -100;
};

class FaceClock : public ClockFace {
 public:
  ~FaceClock() override;
  FaceClock(const FaceClock&) = delete;
  FaceClock& operator=(const FaceClock&) = delete;

  virtual void attach(Frmclock& controller) { ctl_ = &controller; }
  Frmclock* controller() const { return ctl_; }

  // Optional windows of the program that the time-out drives; the face
  // finds the others in the controller's window set.
  void set_times_up(TimesUpMessage* m) { times_up_ = m; }

  // ---- the window --------------------------------------------------------
  platform::forms::Form form;
  platform::forms::Timer tick_timer{&form, "Timer1", 1000};
  platform::forms::Timer place_timer{&form, "Timer2", 8};
  platform::forms::Timer blink_timer;
  platform::forms::Timer overtime_timer;
  platform::forms::Timer setup_timer{&form, "Timer5", 20};

  // ---- state cells ---------------------------------------------------------
  PlaceState place_state = PlaceState::go_home;
  bool stay_shown = false;      // stays on screen between reminders
  bool alert_pending = false;   // a reminder is bringing the face out
  std::int16_t alert_stage = 1;  // the reminder point last reached, 1..3
  bool blink_flag = false;      // the blink toggles the face
  bool keyboard_switched = false;
  // The count as "hh:mm:ss" and whether it is in front (else the time of day).
  std::string count_text;
  bool count_in_front = true;
  // The time of day as the set-up or the tick last wrote it.
  std::string clock_text;

  // ---- variables of a run ----------------------------------------------------
  std::int32_t face_time_one = 0;
  std::int32_t face_time_two = 0;
  platform::forms::Color saved_backcolor = 0;
  std::vector<std::string> face_sounds;
  // Wide enough for Time_three x 5 at any Time_three the settings allow.
  std::int32_t blink_ticks = 0;
  // The blink's phase: true while it has hidden the face. The blink keeps it
  // itself, so a redraw between two blink ticks cannot shift the phase.
  bool blink_dark = false;

  // ---- handlers, public so tests drive them as the toolkit does --------------
  void setup_timer_Timer();
  void tick_timer_Timer();
  void place_timer_Timer();
  void blink_timer_Timer();
  void overtime_timer_Timer();

  // ---- ClockFace ----------------------------------------------------------------
  std::int32_t remaintime(std::string_view timer_name) override;
  // The count's time now on the run's time base, from `base`, ending where
  // the run's show was seen gone; nothing when the base cannot be read.
  std::optional<std::int64_t> count_reading(std::int64_t base) const;
  void load_window() override { form.show(); }
  void unload_window() override { form.unload(); }
  void set_timer(int digit, bool on) override;
  bool timer_on(int digit) const override;
  void tick_now(int digit) override { tick_face_timer(*this, digit); }
  bool ticking(int digit) const override { return face_timer_ticking(*this, digit); }
  std::string alarm_label() const override { return std::to_string(alert_stage); }
  void hide_from_view() override;
  void show_in_place() override;
  void set_digits_hidden(bool) override {}
  std::int32_t left() const override;
  std::int32_t top() const override;
  std::int32_t width() const override;
  std::int32_t height() const override;
  void move_to(std::int32_t left, std::int32_t top) override { form.move(left, top); }
  bool place_timer_running() const override { return place_timer.enabled(); }

  platform::forms::Timer* timer(int digit);

  // The primary screen's width and height in twips (0 while unattached).
  std::int32_t screen_w() const;
  std::int32_t screen_h() const;
  // The current time of day as "hh:mm:ss".
  std::string time_of_day_text() const;

  // Draws the current state (count or time of day).
  virtual void show_time_text() = 0;

 protected:
  // blink_ms: the blink timer's interval; overtime_ms its first overtime
  // interval after program start.
  FaceClock(platform::Services& s, std::string_view name, int blink_ms, int overtime_ms);

  // ---- per-face look ----------------------------------------------------------
  // Set-up steps of one face only, in the order the set-up runs them. A
  // step that cannot be done is left out and the set-up goes on.
  virtual void setup_window_size() {}
  virtual void setup_back_color() {}
  virtual void setup_digits() {}
  virtual void setup_look() = 0;
  // What the blink hides (the digits or the bar) and shows again.
  virtual void blink_hide() = 0;
  virtual void blink_show() = 0;
  // The look after a blink: the saved back colour and the layer visible as
  // the face keeps it.
  virtual void blink_restore() = 0;
  // The layer the blink hides is hidden now.
  virtual bool blink_layer_hidden() const = 0;
  // The face's look at the time-out and after a blink cut short.
  virtual void restore_look() = 0;
  // Place states 1 and 2 are the face's own.
  virtual void place_home() = 0;
  virtual void place_at_home() = 0;
  // Park distances (a above, b left) at the end of a run and at a second
  // clock's hand-over.
  virtual std::int32_t end_park_a() const = 0;
  virtual std::int32_t end_park_b() const = 0;
  virtual std::int32_t second_park_a() const = 0;
  virtual std::int32_t second_park_b() const = 0;
  // The count display mode set at reminder point 3.
  virtual void count_mode_for_stage_three() { count_in_front = true; }
  // The progress face writes the time of day beside the count.
  virtual void after_count_text() {}
  // The overtime start for EndEvent 0 (r0: EndEvent 3 with second_Record 0).
  virtual void overtime_start(bool r0) = 0;
  // The crystal face lets pending events run in its overtime tick and at
  // the end of every countdown tick, and drives the second clock timer
  // from its overtime tick.
  virtual bool pumps_in_ticks() const { return false; }

  // ---- shared steps -------------------------------------------------------------
  void keep_face_on_top();
  void park_at(std::int32_t a, std::int32_t b);
  void blink_start();
  // Puts the blink's next flip in its place on the count (blink_interval).
  void rearm_blink(bool starting);
  SavedPosition read_saved_position();
  // A sound of the install folder's sounds folder by its index in face_sounds.
  std::string face_sound(std::size_t i) const { return i < face_sounds.size() ? face_sounds[i] : std::string(); }
  // Timing on, the time-out's reminder window on: the time-out banner.
  void timeout_banner();
  // Records the run, clears the show's values, stops and parks the face.
  void end_run(std::int32_t a, std::int32_t b);
  void show_end_window();
  void refresh_page();
  void stop_slide_window();

  platform::Services& s_;
  Frmclock* ctl_ = nullptr;
  TimesUpMessage* times_up_ = nullptr;
  ReminderStages reminder_stages_;

 private:
  // The blink's step, as the face's blink timer was made.
  const int blink_step_ms_;
  void stage_actions(const StageReminder& stage);
  void timeout_actions();
  void publish_remaining(std::int64_t rest);
};

// "hh:mm:ss" of a count in milliseconds; hours above 99 keep all digits.
std::string face_count_text(std::int64_t ms);

}  // namespace tavrel
