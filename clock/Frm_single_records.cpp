// What the per-slide window leaves outside the clock: one `pagesum` row per
// finished timed slide (when recording is on), the end settings of the
// slide being timed for the add-in, the page-end signal `pagetime`, and the
// hidden taskbar. The records, settings and signal are made beside the
// window thread, in the order they are handed over, each with the values the
// window thread gave it.

#include "clock/Frm_single.h"

#include <algorithm>
#include <array>
#include <utility>

#include "clock/Frmclock.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"

namespace tavrel {

namespace convert = platform::convert;

namespace {

constexpr std::string_view kPageSettingNames[] = {"pagetitle", "pageword", "pagecheck", "pageendevent"};


std::int64_t cell_ms_of(std::string_view text) {
  return static_cast<std::int64_t>(convert::round_half_even(convert::leading_number(text)));
}

std::int64_t cell_ms(const platform::forms::Label& l) { return cell_ms_of(l.caption()); }

std::int16_t read_velmora_int16(platform::Services& s, std::string_view name) {
  std::int16_t v = 0;
  if (!common::regfallback(s, [&](common::RegOps& ops) { ops.read_int16(common::kVelmora, name, v); })) {
    v = 0;
  }
  return v;
}

// The refused records under `refused` are told (how many, what they lost),
// and the next refusal has its line again.
void end_refused_records(platform::Services& s, std::string& refused) {
  if (refused.empty()) return;
  s.log().write_repeats(refused, /*cleared=*/true);
  refused.clear();
}

// A slide's record as it was taken when the slide was left.
struct SlideRecord {
  std::string slide_no, set_time, use_time, out_time, pause_time, file;
};

// A record not kept: the first refusal of each cause has its line, the
// others are counted with their values under `refused`.
void tell_refused_record(platform::Services& s, std::string& refused, platform::log::Level level,
                         const SlideRecord& r, const std::string& cause) {
  const std::string values[] = {r.slide_no, r.set_time, r.use_time, r.out_time, r.pause_time};
  // Counted by the show's file: the count's line names it once, and its
  // values follow in this order.
  std::string place = "slide records of \"" + r.file + "\" (ID set_time use_time out_time pause_time)";
  if (place != refused) end_refused_records(s, refused);
  refused = std::move(place);
  std::string lost;
  for (const std::string& v : values) lost += (lost.empty() ? "" : " ") + v;
  s.log().once(level, refused, cause,
               "slide record of slide " + r.slide_no + " of " + r.file + " not kept: " + cause + ": ID=" + values[0] +
                   " set_time=" + values[1] + " use_time=" + values[2] + " out_time=" + values[3] +
                   " pause_time=" + values[4] + " filename=" + r.file,
               lost);
}

// Appends `r` to table `pagesum`; a refusal is told in the log.
void append_slide_record(platform::Services& s, std::string& refused, const SlideRecord& r) {
  const auto id = convert::to_int32(convert::leading_number(r.slide_no));
  const auto set_time = convert::time_from_text(r.set_time);
  if (!id || !set_time) {
    tell_refused_record(s, refused, platform::log::Level::warning, r, "no slide number or set time");
    return;
  }
  auto db = s.open_database(common::db_connection_text(s), /*create_if_missing=*/false);
  if (!db) {
    tell_refused_record(s, refused, platform::log::Level::error, r, "testData.db does not open: " + db.message());
    return;
  }
  const auto added = db->append("pagesum", {{"ID", platform::database::Value(*id)},
                                            {"set_time", convert::time_text(*set_time)},
                                            {"use_time", r.use_time},
                                            {"out_time", r.out_time},
                                            {"pause_time", r.pause_time},
                                            {"filename", r.file}});
  if (!added) {
    tell_refused_record(s, refused, platform::log::Level::error, r, "table pagesum of testData.db: " + added.message());
    return;
  }
  // Kept again: a later refusal is told afresh.
  end_refused_records(s, refused);
}

// The record of a slide left before the window took its row up, `shown_ms`
// after it was seen: what the window would have counted from its row (the
// countdown up to the slide's time, then overtime when the slide counts on;
// a time-of-day slide's whole time as overtime). None when the slide has no
// usable row, as the window would have recorded none.
std::optional<SlideRecord> record_of_unseen_slide(const SlideLook& look, std::int64_t shown_ms) {
  std::optional<SlideRow> row;
  {
    const std::lock_guard lock(look.mutex);
    row = look.row;
  }
  if (!row || !row->read || row->cells.size() <= 12) return std::nullopt;
  const std::vector<std::string>& cells = row->cells;
  const auto all = convert::time_from_text(cells[3]);
  if (!all || !convert::time_from_text(cells[4]) || !convert::to_int16(convert::leading_number(cells[6])) ||
      !convert::to_int16(cells[7])) {
    return std::nullopt;
  }
  const std::string& end_action = cells[12];
  const std::int64_t total_ms = (std::int64_t{all->minute()} * 60 + all->second()) * 1000;
  shown_ms = std::max<std::int64_t>(0, shown_ms);
  std::int64_t use = 0, out = 0;
  if (convert::leading_number(end_action) < 3 && total_ms > 0) {
    use = std::min(shown_ms, total_ms);
    if (end_action == "0") out = shown_ms - use;
  } else {
    out = shown_ms;
  }
  return SlideRecord{std::to_string(look.page), convert::time_text(*all), common::ms_to_time_text(use),
                     common::ms_to_time_text(out), common::ms_to_time_text(0), look.ppt};
}

}  // namespace

void Frm_single::save_page_sum() {
  // The slide left: counted by the window (its number to record is set), or
  // still being looked up.
  const std::shared_ptr<SlideLook> unseen = std::exchange(look_, nullptr);
  slide_row_timer.set_enabled(false);
  if (cell_ms(Label4[5]) == 0 && !unseen) return;
  // One count is recorded once, whatever happens below: every value is
  // taken now, as the window holds it.
  std::optional<SlideRecord> counted;
  if (cell_ms(Label4[5]) != 0) {
    counted = SlideRecord{Label4[5].caption(),
                          Label4[0].caption(),
                          common::ms_to_time_text(cell_ms(Label4[1])),
                          common::ms_to_time_text(cell_ms(Label4[2])),
                          common::ms_to_time_text(cell_ms(Label4[3])),
                          Label4[4].caption()};
  }
  const std::int64_t shown_ms =
      unseen ? unseen->stopped_at.value_or(s_.clock().monotonic_ms()) - unseen->shown_at : 0;
  Label4[5].set_caption("0");
  if (read_velmora_int16(s_, "Page_Record") == 0) return;

  if (!s_.files().is_file(s_.install_file("testData.db"))) {
    s_.toolkit().message_boxes().show("testData.db文件不存在，请保存程序的完整性", platform::forms::kOkOnly, "Zorvia");
    return;
  }
  // Appended beside the window thread, after every change handed over
  // before it: the look of an unseen slide among them.
  s_.beside_queue().hand([&s = s_, refused = refused_, taken = std::move(counted), unseen, shown_ms] {
    const std::optional<SlideRecord> record = taken ? taken : record_of_unseen_slide(*unseen, shown_ms);
    if (record) append_slide_record(s, refused->place, *record);
  });
}

void Frm_single::set_record_page(std::string_view page) {
  if (ctl_ && ((cell_ms(Label4[5]) != 0 && cell_ms(Label4[5]) != cell_ms_of(page)) || (look_ && cell_ms_of(page) == 0))) {
    save_page_sum();
    if (cell_ms_of(page) == 0) ended_slide_ = taken_up_;
  }
  // The show has ended: what its refused records lost is told now, after
  // the records handed over before.
  if (cell_ms_of(page) == 0) {
    s_.beside_queue().hand([&s = s_, refused = refused_] { end_refused_records(s, refused->place); });
  }
  Label4[5].set_caption(page);
}

void Frm_single::save_page_setting(const std::string& pagetitle, const std::string& pageword,
                                   const std::string& pagecheck, const std::string& pageendevent) {
  s_.beside_queue().hand([&s = s_, values = std::array{pagetitle, pageword, pagecheck, pageendevent}] {
    for (std::size_t i = 0; i < values.size(); ++i) {
      common::ini_access(s, "write", common::kTimeData, "RIRorividez", kPageSettingNames[i], values[i]);
    }
    common::regfallback(s, [&](common::RegOps& ops) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        ops.write(common::kRIRorividez, kPageSettingNames[i], values[i], common::REG_SZ);
      }
    });
  });
}

void Frm_single::raise_pagetime() {
  s_.beside_queue().hand([&s = s_] {
    common::ini_access(s, "write", common::kTimeData, "pagetime", "pagetime", "True");
    common::reg_fallback_write(s, common::kVelmora, "pagetime", std::string("True"), common::REG_SZ);
  });
}

void Frm_single::clear_pagetime() {
  s_.beside_queue().hand([&s = s_] {
    common::ini_access(s, "delall", common::kTimeData, "pagetime", "", "");
    common::reg_delete_both(s.registry(), common::kVelmora, "pagetime");
  });
}

void Frm_single::single_hide_taskbar() {
  if (read_velmora_int16(s_, "HideTaskbar") == 1) s_.desktop().hide_taskbar();
}

}  // namespace tavrel
