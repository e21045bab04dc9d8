#pragma once
// time_glass: the glass face on the primary screen (transparent and digital
// faces). On top of GlassFace it prepares a run, counts down with the
// reminder stages, acts at time-out, counts the overtime, places and parks
// itself, and answers the mouse (display switch, context menu, drag).

#include <string>
#include <vector>

#include "clock/GlassFace.h"

namespace tavrel {

class time_glass : public GlassFace {
 public:
  explicit time_glass(platform::Services& s);
  ~time_glass() override;

  void attach(Frmclock& controller) override;

  platform::forms::Label Label15{&form, "Label15"};  // "0" until the first tick applied the keyboard

  // tellsoundname split at "\": 0 start, 1..3 alarms, 4 time-out.
  std::vector<std::string> sound_names;
  std::int16_t set_hours = 0;
  std::int16_t set_minutes = 0;
  std::int16_t set_seconds = 0;

  // The extended-screen twin, when the program has one (its setup timer is
  // started by this face's setup; it is parked with this face).
  void set_twin(GlassFace* twin) { twin_ = twin; }
  GlassFace* twin() const { return twin_; }
  // The time's-up message (Frm_exit), when the program has one.
  void set_times_up(TimesUpMessage* m) { times_up_ = m; }

  // Handlers, public so the program's tests can drive them as the toolkit does.
  void setup_timer_Timer();
  void tick_timer_Timer();
  void place_timer_Timer();
  void overtime_timer_Timer();
  void Picture1_MouseDown(int button, double x, double y);
  void Picture2_MouseDown(int button, double x, double y);
  void Picture_MouseMove(int button);
  // The drop of a drag: limits, redraw, saved position.
  void drag_dropped();

  // The digit font size of the run: size_step of Fontselect digits 4 and 5.
  std::optional<int> digit_size() const;

 protected:
  std::int32_t load_park_left() const override;
  std::int32_t failure_park_left() const override;

 private:
  // time_glass_tick.cpp
  void show_time_text();
  void stage_actions(const StageReminder& stage);
  void timeout_actions();
  void end_run_and_park();
  void park_both();
  // time_glass_place.cpp
  void go_home();
  void redraw() override;
  void park_away() override;
  void mouse_down(int button, double x, double y, bool text_layer);

  GlassFace* twin_ = nullptr;
  TimesUpMessage* times_up_ = nullptr;
  // Whether the count shown at this tick put anything new on the screen.
  bool drew_this_tick_ = true;
};

}  // namespace tavrel
