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
// While a slide counts the window thread opens and writes no file: a slide's
// row is looked up beside it (Services::beside_queue), and the records, the
// settings and the signal are made there, in the order they are handed
// over. Each record carries the values it was taken with on the window
// thread when its slide was left; a row is taken up only while its slide is
// still the one shown, and the slide is counted from when it was shown
// however late its row came.
//
// Frm_single.cpp: the window and its count; Frm_single_watch.cpp: the slide
// watch and lookup; Frm_single_records.cpp: the records and the hand-off.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A slide's row of table `page` as the look beside the window thread found
// it.
struct SlideRow {
  bool read = false;               // the database opened and answered
  std::vector<std::string> cells;  // the row's texts up to its end action; none: no row
};

// A slide taken up by the slide watch and looked up beside the window
// thread. The look leaves the row here; the window thread takes it up from
// here, and so does the slide's record when the slide is left before that.
struct SlideLook {
  std::string ppt;
  std::int16_t page = 0;
  std::int64_t shown_at = 0;               // monotonic ms when the slide was seen
  std::optional<std::int64_t> stopped_at;  // when its count stopped before its row was taken up
  mutable std::mutex mutex;
  std::optional<SlideRow> row;  // set beside, once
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
  // Takes up the row of the slide looked up beside the window thread as
  // soon as it is there.
  platform::forms::Timer slide_row_timer{&form, "slide_row_timer", 10};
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
  void stop_slide_timers() override;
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
  void slide_row_timer_Timer();

  // ---- records and hand-off (Frm_single_records.cpp) -------------------------
  void save_page_sum();
  void save_page_setting(const std::string& pagetitle, const std::string& pageword, const std::string& pagecheck,
                         const std::string& pageendevent);
  void raise_pagetime();
  void clear_pagetime();
  void single_hide_taskbar();

 private:
  // Timer1 to Timern off.
  void timers_off(int n);
  void show_time_text();
  // Has the reported slide looked up in table `page` beside the window
  // thread; slide_row_timer takes its row up.
  void look_up_slide(const std::string& ppt, std::int16_t page);
  // The row looked up last is not taken up any more; a slide still owed a
  // record keeps it for the record, counted up to now.
  void stop_slide_look();
  // Sets the slide's count up from its row; false when the database did
  // not answer or the row holds no usable values.
  bool take_up_slide(const SlideLook& look, const SlideRow& row);
  // The slide looked up last whose row the window has not taken up: it is
  // owed a record of its own when it is left. Null: none.
  std::shared_ptr<SlideLook> look_;
  // How much later than at the first look the row of the slide taken up
  // came (a slow disk): the slide's count starts that much earlier, from
  // when the slide was shown. Taken by the slide's setup.
  std::int64_t row_late_ms_ = 0;
  // Label4(1) to (3) as the count holds them `row_late_ms_` after its start:
  // the slide's time used, then overtime when the slide counts on (a
  // time-of-day slide's whole time as overtime).
  void set_counted_so_far();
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
  // their values until a record is kept again or the show ends. Used only
  // by what is made beside the window thread, in its order.
  struct RefusedRecords {
    std::string place;
  };
  std::shared_ptr<RefusedRecords> refused_ = std::make_shared<RefusedRecords>();
};

}  // namespace tavrel
