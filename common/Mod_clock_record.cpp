#include "common/Mod_clock_record.h"

#include "common/Mod_clock.h"
#include "common/fun_ml.h"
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

// Appends the run's row; any failure leaves the table as it was.
void append_run_row(platform::Services& s, const ClockRunState& state, const std::string& use_time,
                    const std::string& out_time, const std::string& pause_time) {
  const std::string what = "run record of " + state.run_file;
  const auto file = s.install_file(kTestData);
  if (!s.files().is_file(file)) {
    s.log().error(what + " not kept: no " + file.string());
    return;
  }
  const auto set_time = convert::time_from_text(state.run_set_time);
  if (!set_time) {  // no "hh:mm:ss" form for the set time: no row
    s.log().warning(what + " not kept: set time \"" + state.run_set_time + "\" is no time");
    return;
  }
  auto db = s.open_database(db_connection_text(s), /*create_if_missing=*/false);
  if (!db) {
    s.log().error(what + " not kept: testData.db does not open: " + db.message());
    return;
  }
  const auto added = db->append("timesum", {{"ID", platform::database::Value(state.run_id)},
                                            {"set_time", convert::time_text(*set_time)},
                                            {"use_time", use_time},
                                            {"out_time", out_time},
                                            {"pause_time", pause_time},
                                            {"filename", state.run_file}});
  if (!added) s.log().error(what + " not kept: table timesum of testData.db: " + added.message());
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

void save_run_record(platform::Services& s, const ClockRunState& state, std::int32_t left, std::int32_t top,
                     std::string_view sound_name) {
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
  write_site(s, "set_time", platform::profile::Profile::storable_value(state.run_set_time));
  write_site(s, "use_time", use_time);
  write_site(s, "out_time", out_time);
  write_site(s, "pause_time", pause_time);
  write_site(s, "filename", platform::profile::Profile::storable_value(state.run_file));

  if (time_record == 1) append_run_row(s, state, use_time, out_time, pause_time);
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
