#pragma once
// time_glasstwo: the glass face's twin on the extended screen. It takes over
// the count the primary face (time_glass) runs, shows the primary's text at
// its own size (plus the Config.ini increase), counts on its own tick from
// the shared segment start and bases, fires its own reminder stages with the
// extended-screen banner, and acts on its own window only. The extended
// screen is taken to lie directly right of the primary screen.

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

#include "clock/GlassFace.h"

namespace tavrel {

class time_glasstwo : public GlassFace {
 public:
  explicit time_glasstwo(platform::Services& s);
  ~time_glasstwo() override;

  // The primary face whose text and display switch the twin follows; by
  // default the controller's glass face.
  void set_primary(GlassFace* primary) { primary_ = primary; }
  GlassFace* primary() const;

  // Handlers, public so the program's tests can drive them as the toolkit does.
  void setup_timer_Timer();
  void tick_timer_Timer();
  void place_timer_Timer();
  void overtime_timer_Timer();
  // A left press redraws the primary face's text (the display switch is
  // the primary's); a drag with the left button moves the face anywhere
  // and saves the place as the extended-screen position.
  void Picture1_MouseDown(int button);
  void Picture2_MouseDown(int button);
  void Picture_MouseMove(int button);
  void drag_dropped();

  // The saved extended-screen position folded into one screen (offsets from
  // the extended screen's top-left corner, each 0 or more).
  struct Offset {
    std::int32_t left = 0;
    std::int32_t top = 0;
  };
  static Offset fold_position(std::int64_t left, std::int64_t top, std::int32_t screen_w, std::int32_t screen_h);

  // "hh:mm:ss" of a count in milliseconds, hours not reduced modulo 24;
  // empty when it does not split.
  static std::string hms_caption(std::int64_t ms);
  // A count caption "hh:mm:ss" in display format f (that of
  // common::SettingFlags::first_display_format); empty when the caption is
  // not a time of day.
  static std::string format_count(const std::string& caption, int f);

 protected:
  std::int32_t load_park_left() const override;
  std::int32_t failure_park_left() const override;
  void before_paint_picture() override;
  std::string segment_start_text() const override;
  bool records_failed_measurement() const override { return false; }
  int load_measure_size() const override { return 100 + second_fontup; }

 private:
  // time_glasstwo.cpp
  void prepare_face_kind(platform::forms::Color color);
  void prepare_layout(bool time_of_day);
  // time_glasstwo_tick.cpp
  void show_time_text();
  void stage_actions(const StageReminder& stage);
  void timeout_actions();
  void park(std::int32_t left_offset);
  void go_home();
  void redraw() override;
  void park_away() override;
  std::optional<int> digit_size() const;
  Offset saved_offset();
  void mouse_down(int button, GlassFace* switch_owner);

  GlassFace* primary_ = nullptr;
  // Whether the count shown at this tick put anything new on the screen.
  bool drew_this_tick_ = true;
};

}  // namespace tavrel
