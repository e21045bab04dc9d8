// What the per-slide window leaves outside the clock: one `pagesum` row per
// finished timed slide (when recording is on), the end settings of the
// slide being timed for the add-in, the page-end signal `pagetime`, and the
// hidden taskbar.

#include "clock/Frm_single.h"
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

}  // namespace

void Frm_single::save_page_sum() {
  if (cell_ms(Label4[5]) == 0) return;
  // One count is recorded once, whatever happens below.
  const std::string slide_no = Label4[5].caption();
  Label4[5].set_caption("0");
  if (read_velmora_int16(s_, "Page_Record") == 0) return;

  if (!s_.files().is_file(s_.install_file("testData.db"))) {
    s_.toolkit().message_boxes().show("testData.db文件不存在，请保存程序的完整性", platform::forms::kOkOnly, "Zorvia");
    return;
  }
  const auto id = convert::to_int32(convert::leading_number(slide_no));
  const auto set_time = convert::time_from_text(Label4[0].caption());
  if (!id || !set_time) {
    tell_refused_record(platform::log::Level::warning, slide_no, "no slide number or set time");
    return;
  }
  auto db = s_.open_database(common::db_connection_text(s_), /*create_if_missing=*/false);
  if (!db) {
    tell_refused_record(platform::log::Level::error, slide_no, "testData.db does not open: " + db.message());
    return;
  }
  const auto added = db->append("pagesum", {{"ID", platform::database::Value(*id)},
                                            {"set_time", convert::time_text(*set_time)},
                                            {"use_time", common::ms_to_time_text(cell_ms(Label4[1]))},
                                            {"out_time", common::ms_to_time_text(cell_ms(Label4[2]))},
                                            {"pause_time", common::ms_to_time_text(cell_ms(Label4[3]))},
                                            {"filename", Label4[4].caption()}});
  if (!added) {
    tell_refused_record(platform::log::Level::error, slide_no, "table pagesum of testData.db: " + added.message());
    return;
  }
  // Kept again: a later refusal is told afresh.
  end_refused_records();
}

void Frm_single::tell_refused_record(platform::log::Level level, const std::string& slide_no,
                                     const std::string& cause) {
  const std::string& file = Label4[4].caption();
  const std::string values[] = {slide_no, Label4[0].caption(), common::ms_to_time_text(cell_ms(Label4[1])),
                                common::ms_to_time_text(cell_ms(Label4[2])),
                                common::ms_to_time_text(cell_ms(Label4[3]))};
  // Counted by the show's file: the count's line names it once, and its
  // values follow in this order.
  std::string place = "slide records of \"" + file + "\" (ID set_time use_time out_time pause_time)";
  if (place != refused_place_) end_refused_records();
  refused_place_ = std::move(place);
  std::string lost;
  for (const std::string& v : values) lost += (lost.empty() ? "" : " ") + v;
  s_.log().once(level, refused_place_, cause,
                "slide record of slide " + slide_no + " of " + file + " not kept: " + cause + ": ID=" + values[0] +
                    " set_time=" + values[1] + " use_time=" + values[2] + " out_time=" + values[3] +
                    " pause_time=" + values[4] + " filename=" + file,
                lost);
}

void Frm_single::end_refused_records() {
  if (refused_place_.empty()) return;
  s_.log().write_repeats(refused_place_, /*cleared=*/true);
  refused_place_.clear();
}

void Frm_single::set_record_page(std::string_view page) {
  if (ctl_ && cell_ms(Label4[5]) != 0 && cell_ms(Label4[5]) != cell_ms_of(page)) {
    save_page_sum();
    if (cell_ms_of(page) == 0) ended_slide_ = taken_up_;
  }
  // The show has ended: what its refused records lost is told now.
  if (cell_ms_of(page) == 0) end_refused_records();
  Label4[5].set_caption(page);
}

void Frm_single::save_page_setting(const std::string& pagetitle, const std::string& pageword,
                                   const std::string& pagecheck, const std::string& pageendevent) {
  const std::string* values[] = {&pagetitle, &pageword, &pagecheck, &pageendevent};
  for (std::size_t i = 0; i < 4; ++i) {
    common::ini_access(s_, "write", common::kTimeData, "RIRorividez", kPageSettingNames[i], *values[i]);
  }
  common::regfallback(s_, [&](common::RegOps& ops) {
    for (std::size_t i = 0; i < 4; ++i) ops.write(common::kRIRorividez, kPageSettingNames[i], *values[i], common::REG_SZ);
  });
}

void Frm_single::raise_pagetime() {
  common::ini_access(s_, "write", common::kTimeData, "pagetime", "pagetime", "True");
  common::reg_fallback_write(s_, common::kVelmora, "pagetime", std::string("True"), common::REG_SZ);
}

void Frm_single::clear_pagetime() {
  common::ini_access(s_, "delall", common::kTimeData, "pagetime", "", "");
  common::reg_delete_both(s_.registry(), common::kVelmora, "pagetime");
}

void Frm_single::single_hide_taskbar() {
  if (read_velmora_int16(s_, "HideTaskbar") == 1) s_.desktop().hide_taskbar();
}

}  // namespace tavrel
