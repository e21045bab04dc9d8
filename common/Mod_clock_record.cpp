#include "common/Mod_clock_record.h"

#include <algorithm>
#include <filesystem>

#include "common/Mod_clock.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/units.h"
#include "platform/profile/profile.h"

namespace common {

namespace convert = platform::convert;

namespace {

constexpr std::string_view kClockSite = "clocksite";
constexpr std::string_view kTestData = "testData.db";

void write_site(platform::Services& s, std::string_view key, std::string_view value) {
  ini_access(s, "write", kTimeData, kClockSite, key, value);
}

// Whether the folder holds anything by the file's name (a link that leads
// nowhere included); a folder that cannot be listed may.
bool anything_named(platform::Services& s, const std::filesystem::path& file) {
  const auto entries = s.files().list_folder(file.parent_path());
  return !entries || std::any_of(entries->begin(), entries->end(),
                                 [&](const platform::system::FolderEntry& e) { return e.name == file.filename(); });
}

// Appends the run's row; any failure leaves the table as it was. Nothing
// when the row is in (or no statistics are kept, so nothing is lost), else
// why it is not.
std::optional<std::string> append_row(platform::Services& s, const ClockRunState::PendingRecord& r) {
  const auto file = s.install_file(kTestData);
  if (!s.files().is_file(file)) {
    // No testData.db: no statistics are kept. Something else by its name (a
    // folder, a link that leads nowhere) is a store that cannot be written.
    if (!anything_named(s, file)) return std::nullopt;
    return file.string() + " is not a file that can be written";
  }
  auto db = s.open_database(db_connection_text(s), /*create_if_missing=*/false);
  if (!db) return "testData.db does not open: " + db.message();
  const auto added = db->append("timesum", {{"ID", platform::database::Value(r.id)},
                                            {"set_time", r.set_time},
                                            {"use_time", r.use_time},
                                            {"out_time", r.out_time},
                                            {"pause_time", r.pause_time},
                                            {"filename", r.filename}});
  if (!added) return "table timesum of testData.db: " + added.message();
  return std::nullopt;
}

// Writes what is pending; leaves in it what failed again, and says why the
// row failed.
std::string write_pending(platform::Services& s, ClockRunState::PendingRecord& r) {
  const auto ini = s.install_file(kTimeData);
  std::erase_if(r.site, [&](const auto& kv) { return s.profile().write(ini, kClockSite, kv.first, kv.second); });
  if (!r.row) return {};
  auto why = append_row(s, r);
  if (!why) r.row = false;
  return why.value_or(std::string());
}

// Every value of a record that is still unwritten, for the log line that
// keeps it or gives it up.
std::string unwritten_values(const ClockRunState::PendingRecord& r) {
  std::string out;
  for (const auto& [key, value] : r.site) out += (out.empty() ? "[clocksite] " : ", ") + key + "=" + value;
  if (r.row) {
    out += std::string(out.empty() ? "" : "; ") + "timesum row ID=" + std::to_string(r.id) + " set_time=" +
           r.set_time + " use_time=" + r.use_time + " out_time=" + r.out_time + " pause_time=" + r.pause_time +
           " filename=" + r.filename;
  }
  return out;
}

void give_up(platform::Services& s, const ClockRunState::PendingRecord& r, std::string_view why) {
  s.log().error("run record of \"" + r.filename + "\" given up (" + std::string(why) + "): " + unwritten_values(r));
}

void keep_if_unwritten(platform::Services& s, ClockRunState& state, ClockRunState::PendingRecord r,
                       std::string_view when, std::string_view row_failure) {
  if (r.site.empty() && !r.row) {
    state.pending_record.reset();
    return;
  }
  std::string what;
  for (const auto& kv : r.site) what += (what.empty() ? "" : ", ") + kv.first;
  if (r.row) what += std::string(what.empty() ? "" : ", ") + "the timesum row (" + std::string(row_failure) + ")";
  s.log().error("run record of \"" + r.filename + "\" not written " + std::string(when) + " (" + what +
                "): kept for the next run start");
  state.pending_record = std::move(r);
}

void save_position(platform::Services& s, std::string_view left_key, std::string_view top_key,
                   std::int32_t left, std::int32_t top) {
  write_site(s, left_key, std::to_string(left));
  write_site(s, top_key, std::to_string(top));
  regfallback(s, [&](RegOps& ops) {
    ops.write(kVelmora, left_key, left, REG_DWORD);
    ops.write(kVelmora, top_key, top, REG_DWORD);
  });
}

}  // namespace

std::string ms_to_time_text(std::int64_t ms) {
  const std::int64_t seconds = convert::ms_to_seconds(ms);
  if (seconds < 0) return "00:00:00";
  if (seconds >= 86400) return "23:59:59";
  return convert::time_text(*seconds_to_time(static_cast<std::int32_t>(seconds)));
}

void save_run_record(platform::Services& s, ClockRunState& state, std::int32_t left, std::int32_t top,
                     std::string_view sound_name) {
  // The record comes after the run's last remaining time, never before it.
  settle_published_time(s);
  if (left >= 0) write_site(s, "clockleft", std::to_string(left));
  if (top >= 0) write_site(s, "clocktop", std::to_string(top));

  std::int16_t time_record = 0;
  regfallback(s, [&](RegOps& ops) {
    if (left >= 0) ops.write(kVelmora, "clockleft", left, REG_DWORD);
    if (top >= 0) ops.write(kVelmora, "clocktop", top, REG_DWORD);
    ops.write(kVelmora, "musicname", std::string(sound_name), REG_SZ);
    ops.read_int16(kVelmora, "Time_Record", time_record);
  });

  const std::string use_time = ms_to_time_text(state.count_base_ms);
  const std::string out_time = ms_to_time_text(state.over_base_ms);
  const std::string pause_time = ms_to_time_text(state.pause_ms);
  // The INI file refuses line breaks and bytes that are not UTF-8; stored
  // as they stand, a refused name would leave the previous show's in place.
  // The table keeps the exact texts.
  ClockRunState::PendingRecord record;
  record.site = {{"set_time", platform::profile::Profile::storable_value(state.run_set_time)},
                 {"use_time", use_time},
                 {"out_time", out_time},
                 {"pause_time", pause_time},
                 {"filename", platform::profile::Profile::storable_value(state.run_file)}};
  record.id = state.run_id;
  record.use_time = use_time;
  record.out_time = out_time;
  record.pause_time = pause_time;
  record.filename = state.run_file;
  // No "hh:mm:ss" form for the set time: no row.
  if (const auto set_time = convert::time_from_text(state.run_set_time); time_record == 1 && set_time) {
    record.row = true;
    record.set_time = convert::time_text(*set_time);
  }
  // An earlier run's record still kept: its [clocksite] values are this
  // run's now; its row is one more try away from being given up, and the log
  // line then holds all of it.
  if (state.pending_record && state.pending_record->row) {
    ClockRunState::PendingRecord earlier = std::move(*state.pending_record);
    if (const auto why = append_row(s, earlier)) {
      earlier.site.clear();
      give_up(s, earlier, *why);
    }
  }
  state.pending_record.reset();
  const std::string row_failure = write_pending(s, record);
  keep_if_unwritten(s, state, std::move(record), "at the end of its run", row_failure);
}

void retry_run_record(platform::Services& s, ClockRunState& state, KeptRecordTry when) {
  if (!state.pending_record) return;
  settle_published_time(s);
  ClockRunState::PendingRecord record = std::move(*state.pending_record);
  const std::string row_failure = write_pending(s, record);
  if (when == KeptRecordTry::program_close) {
    // No later run start will try it: what still fails is given up, with
    // every value in the line.
    state.pending_record.reset();
    if (!record.site.empty() || record.row) {
      give_up(s, record, record.row ? row_failure : "TimeData.db [clocksite] not writable");
    }
    return;
  }
  keep_if_unwritten(s, state, std::move(record), "again at the next run start", row_failure);
}

void save_clock_position(platform::Services& s, std::int32_t left, std::int32_t top) {
  save_position(s, "clockleft", "clocktop", left, top);
}

void save_extended_position(platform::Services& s, std::int32_t left, std::int32_t top) {
  save_position(s, "kzpclockleft", "kzpclocktop", left, top);
}

void park_banners(const ClockRunState& state, ClockWindows& windows) {
  const std::int32_t sw = state.full_screen_width * static_cast<std::int32_t>(platform::forms::kTwipsPerPixel);
  BannerWindow& primary = windows.primary_banner();
  primary.stop_timers();
  primary.move_to((sw - primary.width()) / 2, -primary.height() - 5000);
  BannerWindow& extended = windows.extended_banner();
  extended.stop_timers();
  extended.move_to((sw - extended.width()) / 2 + sw, -extended.height() - 5000);
}

}  // namespace common
