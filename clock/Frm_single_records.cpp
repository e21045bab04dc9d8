// What the per-slide window leaves outside the clock: one `pagesum` row per
// finished timed slide (when recording is on), the end settings of the
// slide being timed for the add-in, the page-end signal `pagetime`, and the
// hidden taskbar. The records, settings and signal are written beside the
// window thread, in the order they are made.

#include "clock/Frm_single.h"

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

// The refused records of `refused` are told (how many, what they lost),
// and the next refusal has its line again.
void end_refused_records(platform::Services& s, std::string& refused) {
  if (refused.empty()) return;
  s.log().write_repeats(refused, /*cleared=*/true);
  refused.clear();
}

// A slide's record as the window held it when the slide was left.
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
  SlideRecord record{slide_no,
                     Label4[0].caption(),
                     common::ms_to_time_text(cell_ms(Label4[1])),
                     common::ms_to_time_text(cell_ms(Label4[2])),
                     common::ms_to_time_text(cell_ms(Label4[3])),
                     Label4[4].caption()};
  // Appended beside the window thread, after every change queued before.
  s_.beside_queue().hand([&s = s_, refused = refused_, record = std::move(record)] {
    append_slide_record(s, refused->place, record);
  });
}

void Frm_single::set_record_page(std::string_view page) {
  if (ctl_ && cell_ms(Label4[5]) != 0 && cell_ms(Label4[5]) != cell_ms_of(page)) {
    save_page_sum();
    if (cell_ms_of(page) == 0) ended_slide_ = taken_up_;
  }
  // The show has ended: what its refused records lost is told now, after
  // the records queued before.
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
