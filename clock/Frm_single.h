#pragma once
// The per-slide window (Frm_single): times every slide of a presentation
// that has a row of its own in table `page` of testData.db. Its slide watch
// (Timer5) follows the slide that the add-in reports and looks it up; the
// window then shows how much of the slide's time is left in minutes and
// seconds, blinks and sounds at the slide's reminder point and acts at the
// end of its time (counts on upwards, or hides and leaves the end to the
// add-in through the page-end signal). Each timed slide is recorded in
// `pagesum` when recording is on, and the slide's end settings are handed to
// the add-in.
//
// Frm_single.cpp: the window and its count; Frm_single_watch.cpp: the slide
// watch and lookup; Frm_single_records.cpp: the records and the hand-off.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clock/AuxWindow.h"
#include "clock/ClockFace.h"
#include "clock/GlassFace.h"
#include "platform/convert/convert.h"
#include "platform/forms/controls.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"

namespace tavrel {

// What the add-in reports of the shown slide.
struct ReportedSlide {
  std::string ppt;
  std::int16_t page = 0;
  std::int16_t count = 0;
  bool operator==(const ReportedSlide&) const = default;
};

class Frm_single final : public AuxWindow, public SlideWindow, public SlideStopper {
 public:
  explicit Frm_single(platform::Services& s);

  // ---- controls ----------------------------------------------------------------
  platform::forms::PictureBox Picture1{&form, "Picture1"};  // the digits are printed here
  platform::forms::Label Label1{&form, "Label1"};           // measures the digits; never shown
  platform::forms::Timer tick_timer{&form, "Timer1", 1000};
  platform::forms::Timer overtime_timer{&form, "Timer2", 1000};
  platform::forms::Timer blink_timer{&form, "Timer3", 250};
  platform::forms::Timer setup_timer{&form, "Timer4", 100};
  platform::forms::Timer slide_watch_timer{&form, "Timer5", 300};
  // Label4(0) set time "hh:mm:ss", (1) countdown elapsed ms, (2) overtime
  // ms, (3) pause ms (always "0"), (4) presentation, (5) slide number to
  // record ("0": nothing).
  platform::forms::ControlArray<platform::forms::Label> Label4{&form, "Label4", {0, 1, 2, 3, 4, 5}};
  platform::forms::Label Label5{&form, "Label5"};    // shown_ms
  platform::forms::Label Label11{&form, "Label11"};  // start_clock_text, "H:mm:ss"

  // ---- the slide's settings and the count's variables ------------------------
  std::string slide_font;
  std::int16_t slide_colour = 0;
  std::int16_t slide_size = 0;
  platform::convert::TimeValue slide_time;
  std::int32_t flash_s = 0;
  std::string slide_sound;
  std::string page_flags;
  std::string end_action;
  std::int32_t slide_total_ms = 0;
  std::int64_t slide_start = 0;
  std::int16_t blink_count = 0;
  bool blink_on = false;

  // ---- the family interface ---------------------------------------------------
  std::int32_t remaintime(std::string_view timername);
  void changcolor(platform::forms::Color nowcolor);
  void ShowStatue(std::string_view text, int fontsize);

  // ---- ClockWindow / SlideWindow / SlideStopper ----------------------------
  void load_window() override { form.show(); }
  void unload_window() override { form.unload(); }
  void start_slide_watch() override;
  // A slide whose count has not been recorded yet (the show has just ended
  // and the slide watch has not seen it) is recorded before the number is
  // cleared, so the last slide of a show is never lost.
  void set_record_page(std::string_view page) override;
  void stop_slide_timers() override { timers_off(5); }
  std::int32_t width() const override { return whole_width(); }
  std::int32_t height() const override { return whole_height(); }
  void move_to(std::int32_t left, std::int32_t top) override { form.move(left, top); }

  // ---- handlers, public so the program's tests can drive them ---------------
  void Form_Load();
  void Form_Resize();
  void setup_timer_Timer();
  void tick_timer_Timer();
  void overtime_timer_Timer();
  void blink_timer_Timer();
  void slide_watch_timer_Timer();

  // ---- records and hand-off (Frm_single_records.cpp) -------------------------
  void save_page_sum();
  void save_page_setting(const std::string& pagetitle, const std::string& pageword, const std::string& pagecheck,
                         const std::string& pageendevent);
  void raise_pagetime();
  void clear_pagetime();
  void single_hide_taskbar();

 private:
  // The controls named "Timer" followed by 1 to n off.
  void timers_off(int n);
  void show_time_text();
  // Looks the reported slide up in table `page`; false on any error.
  bool look_up_slide(const std::string& ppt, std::int16_t page);
  void park_up(std::int32_t gap) { form.move(form.left(), -whole_height() - gap); }
  void wake_page_indicator();
  // The time of day, "H:mm:ss".
  // The time of day as "h:mm:ss", `seconds_back` seconds ago.
  std::string clock_text(std::int64_t seconds_back = 0) const;
  bool time_of_day_slide() const;
  // No slide is followed any more: the page indicator is told, and no slide
  // the controller ended stays held back.
  void no_slide_on_show();

  // The slide the watch last took up, and the one whose count the
  // controller ended (recorded) while the add-in may still report it: the
  // show's values go one at a time, and that slide must not be counted and
  // recorded again before the add-in reports another slide or the show ends.
  ReportedSlide taken_up_;
  std::optional<ReportedSlide> ended_slide_;
  // Slide records were refused under this log place (one a show): its
  // first refusal of each cause has its line, the others are counted with
  // their values until a record is kept again or the show ends.
  std::string refused_place_;
  void tell_refused_record(platform::log::Level level, const std::string& slide_no, const std::string& cause);
  void end_refused_records();
};

}  // namespace tavrel
