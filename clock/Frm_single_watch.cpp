// The per-slide window's slide watch: every 300 ms it follows the slide the
// add-in reports, publishes it for the page indicator, starts the chaining
// of a clock sequence at its slide, and on a change of slide records the
// slide timed so far, looks the new one up in table `page` and sets its
// count up. The look is made beside the window thread; slide_row_timer
// takes its row up, unless another slide has been seen since.

#include "clock/Frm_single.h"

#include <algorithm>
#include <utility>

#include "clock/Frmclock.h"
#include "common/setting_flags.h"
#include "common/fun_ml.h"
#include "common/play_misic.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"

namespace tavrel {

namespace convert = platform::convert;

namespace {

ReportedSlide read_reported(platform::Services& s) {
  ReportedSlide r;
  common::regfallback(s, [&](common::RegOps& ops) {
    r = {};
    ops.read_text(common::kRIRorividez, "currentppt", r.ppt);
    ops.read_int16(common::kRIRorividez, "currentpage", r.page);
    ops.read_int16(common::kRIRorividez, "currentcount", r.count);
  });
  common::trim_line_end(r.ppt);
  return r;
}

std::int16_t read_exitpagepd(platform::Services& s) {
  std::int16_t v = 0;
  if (!common::regfallback(s, [&](common::RegOps& ops) { ops.read_int16(common::kVelmora, "exitpagepd", v); })) {
    v = 0;
  }
  return v;
}

}  // namespace

void Frm_single::start_slide_watch() {
  ended_slide_.reset();
  slide_watch_timer.set_enabled(true);
}

void Frm_single::no_slide_on_show() {
  common::ClockRunState& r = run();
  r.page_count = 0;
  r.page_no = 0;
  ended_slide_.reset();
  taken_up_ = {};
  stop_slide_look();
  wake_page_indicator();
}

void Frm_single::stop_slide_timers() {
  timers_off(5);
  stop_slide_look();
}

void Frm_single::stop_slide_look() {
  slide_row_timer.set_enabled(false);
  if (look_ && !look_->stopped_at) look_->stopped_at = s_.clock().monotonic_ms();
}

void Frm_single::wake_page_indicator() {
  if (auto* page = dynamic_cast<PageRefresher*>(ctl_->clock_windows().page)) page->refresh_page();
}

void Frm_single::slide_watch_timer_Timer() {
  if (!ctl_) return;
  common::ClockRunState& r = run();
  const common::ClockSettings& cur = settings();

  const std::int16_t mode = common::read_handmode(s_);
  std::int16_t exitpagepd = 0;
  if (mode == 1) {
    // Slide-show windows are followed by their titles: no slides to time.
    timers_off(5);
    park_up(5000);
    no_slide_on_show();
    return;
  }
  if (mode == 0) exitpagepd = read_exitpagepd(s_);

  const ReportedSlide rep = read_reported(s_);
  const auto stop_sound = [&] { common::stop_sound(s_, slide_sound); };

  if (exitpagepd == 0) {
    timers_off(5);
    stop_sound();
    park_up(20000);
    if (rep.page <= rep.count) save_page_sum();
    no_slide_on_show();
    return;
  }
  if (rep.ppt.empty() && rep.page == 0 && rep.count == 0) {
    timers_off(4);
    stop_sound();
    park_up(20000);
    no_slide_on_show();
    return;
  }
  do_events();

  // A sequence of clocks chains at its slide, or at the last slide when
  // that comes first.
  if (rep.ppt == r.show_name && common::SettingFlags(cur).digit(common::Check::time_limit) == U'0' && cur.EndEvent == 3) {
    ctl_->second_clock_timer.set_enabled(false);
    if (rep.page == cur.chain_slide()) ctl_->clock_end_timer.set_enabled(true);
    if (rep.page == rep.count && rep.count < cur.chain_slide()) ctl_->clock_end_timer.set_enabled(true);
  }

  if (rep.ppt.empty() || rep.page == 0) return;
  // Slides are timed within a named show or meeting. The clock waiting for
  // a show has the watch on from its first run, and a show's begin values
  // come one at a time, its name last: until the name has come the
  // controller holds that no slide is on show and clears the numbers, so a
  // slide taken up before would be recorded at once and taken up again.
  if (common::text_length(r.show_name) < 3 && common::text_length(r.meeting_title) < 3) return;
  if (r.page_count == rep.count && r.page_no == rep.page && r.page_file == rep.ppt) return;
  if (ended_slide_) {
    // The controller cleared the numbers when the show's name went; the
    // add-in still reports the slide it has recorded.
    if (*ended_slide_ == rep) return;
    ended_slide_.reset();
  }
  taken_up_ = rep;

  if (rep.count > 0) r.page_count = rep.count;
  if (rep.page > 0) r.page_no = rep.page;
  if (!rep.ppt.empty()) r.page_file = rep.ppt;
  wake_page_indicator();

  save_page_sum();

  if (rep.page > rep.count) {
    timers_off(4);
    park_up(5000);
    return;
  }
  look_up_slide(rep.ppt, rep.page);
}

void Frm_single::look_up_slide(const std::string& ppt, std::int16_t page) {
  blink_on = false;
  auto look = std::make_shared<SlideLook>();
  look->ppt = ppt;
  look->page = page;
  look->shown_at = s_.clock().monotonic_ms();
  look_ = look;
  // Looked up beside the window thread, after the changes handed over
  // before (the record of the slide left among them).
  s_.beside_queue().hand([&s = s_, look] {
    SlideRow found;
    if (auto db = s.open_database(common::db_connection_text(s), /*create_if_missing=*/false)) {
      if (auto rows = db->query("SELECT * FROM page WHERE pagename = ? AND pageno = ?",
                                {look->ppt, std::int64_t{look->page}})) {
        found.read = true;
        if (!rows->rows.empty()) {
          // The columns used, up to the slide's end action; one the row
          // lacks reads as an empty text.
          const platform::database::Row& row = rows->rows.front();
          for (int i = 0; i <= 12; ++i) found.cells.push_back(row[i].text());
        }
      }
    }
    const std::lock_guard lock(look->mutex);
    look->row = std::move(found);
  });
  slide_row_timer.set_enabled(true);
}

void Frm_single::slide_row_timer_Timer() {
  if (!look_) {
    slide_row_timer.set_enabled(false);
    return;
  }
  std::optional<SlideRow> row;
  {
    const std::lock_guard lock(look_->mutex);
    row = look_->row;
  }
  if (!row) return;  // still being looked up
  slide_row_timer.set_enabled(false);
  // From here on the window counts the slide and holds its record.
  const std::shared_ptr<SlideLook> look = std::exchange(look_, nullptr);
  if (!take_up_slide(*look, *row)) {
    timers_off(4);
    park_up(5000);
  }
}

bool Frm_single::take_up_slide(const SlideLook& look, const SlideRow& found) {
  if (!found.read) return false;
  const std::string& ppt = look.ppt;
  if (found.cells.empty()) {
    timers_off(4);
    park_up(5000);
    Label4[0].set_caption("00:00:00");
    for (int i = 1; i <= 3; ++i) Label4[i].set_caption("0");
    Label4[4].set_caption(ppt);
    Label4[5].set_caption("0");
    return true;
  }

  // A row that comes late while its slide is still shown: the slide is
  // counted as if the row had come at the first look.
  row_late_ms_ = std::max<std::int64_t>(0, s_.clock().monotonic_ms() - look.shown_at - slide_row_timer.interval());

  const std::vector<std::string>& row = found.cells;
  const auto colour = convert::to_int16(convert::leading_number(row[6]));
  const auto size = convert::to_int16(row[7]);
  // "00:mm:ss" as stored by the per-slide editor.
  const auto all = convert::time_from_text(row[3]);
  const auto remind = convert::time_from_text(row[4]);
  if (!colour || !size || !all || !remind) return false;

  slide_font = row[5];
  slide_colour = *colour;
  slide_size = *size;
  slide_time = *all;
  flash_s = remind->minute() * 60 + remind->second();
  slide_sound = row[8];
  page_flags = row[11];
  end_action = row[12];
  save_page_setting(row[9], row[10], page_flags, end_action);

  Label4[0].set_caption(convert::time_text(slide_time));
  set_counted_so_far();
  Label4[4].set_caption(ppt);
  Label4[5].set_caption(std::to_string(look.page));
  setup_timer.set_enabled(true);
  return true;
}

}  // namespace tavrel
