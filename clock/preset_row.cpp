#include "clock/preset_row.h"

#include <optional>

#include "common/fun_ml.h"
#include "common/menu_ml.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace convert = platform::convert;
namespace db = platform::database;

namespace {

std::optional<std::int16_t> cell_int16(const db::Value& v) {
  const auto n = v.number();
  if (!n) return std::nullopt;
  return convert::to_int16(*n);
}

}  // namespace

bool load_preset_row(const db::Row& row, common::ClockSettings& out) {
  common::ClockSettings next = out;
  const auto time_all = convert::time_from_text(row[4].text());
  if (!time_all) return false;
  next.Time_all = *time_all;
  std::int32_t* const alarms[] = {&next.Time_one, &next.Time_two, &next.Time_three};
  for (int i = 0; i < 3; ++i) {
    const auto n = convert::to_int32(convert::leading_number(row[5 + i].text()));
    if (!n) return false;
    *alarms[i] = *n;
  }
  const auto end_event = cell_int16(row[10]);
  const auto show_pos = cell_int16(row[13]);
  const auto show_time = cell_int16(row[15]);
  const auto pichigh = cell_int16(row[23]);
  if (!end_event || !show_pos || !show_time || !pichigh) return false;
  next.checkvalue = row[8].text();
  next.optvalue = row[9].text();
  next.EndEvent = *end_event < 3 ? *end_event : std::int16_t{0};
  next.tellShowPos = *show_pos;
  next.tellShowpicture = row[14].text();
  next.tellShowtime = *show_time;
  next.tellsoundname = row[16].text();
  next.tellprocesstext = row[17].text();
  next.tellShowtittle = row[18].text();
  next.tellShowtext = row[19].text();
  next.clockFont = row[20].text();
  next.Fontselect = row[21].text();
  next.picturename = row[22].text();
  next.pichigh = *pichigh;
  next.startcolor = row[24].text();
  next.endcolor = row[25].text();
  out = next;
  return true;
}

void read_meeting_and_aimode(platform::Services& s, common::ClockSettings& out) {
  common::regfallback(s.registry(), [&](common::RegOps& ops) {
    ops.read_int16(common::kVelmora, "meeting", out.meeting);
    ops.read_int16(common::kVelmora, "AImode", out.AImode);
  });
}

void load_chained_preset(platform::Services& s, common::ClockSettings& cur, bool beyond_show) {
  auto conn = s.open_database(common::db_connection_text(s));
  if (!conn) return;
  const bool by_file = common::text_length(cur.chain_file()) > 3;
  auto rows = by_file ? conn->query("select * from twoclock where filename = ? and ID >= ? order by ID asc",
                                    {cur.chain_file(), static_cast<std::int64_t>(cur.chain_slide())})
                      : conn->query("select * from twoclock where length(filename) = 0 and ID >= ? order by ID asc",
                                    {static_cast<std::int64_t>(cur.chain_slide())});
  if (!rows || rows->empty()) return;
  bool has_successor = false;
  if (rows->size() == 1) {
    cur.chain_file().clear();
    cur.chain_slide() = 0;
  } else {
    const auto next_id = cell_int16((*rows)[1][0]);
    cur.chain_file() = (*rows)[0][1].text();
    cur.chain_slide() = next_id.value_or(0);
    has_successor = true;
  }
  auto preset = conn->query("select * from clocksetting where clockname = ?", {(*rows)[0][2].text()});
  if (!preset || preset->empty()) return;
  if (!load_preset_row((*preset)[0], cur)) return;
  read_meeting_and_aimode(s, cur);
  if (has_successor && !beyond_show) cur.EndEvent = 3;
  if (cur.tellShowtittle.empty()) cur.tellShowtittle = "Zorvia";
  if (cur.tellShowtext.empty()) cur.tellShowtext = "时间到!";
  common::copy_setting_for_addin(s, cur);
}

bool read_named_preset(platform::Services& s, std::string_view clockname, common::ClockSettings& cur, bool& found) {
  found = false;
  auto conn = s.open_database(common::db_connection_text(s));
  if (!conn) return false;
  auto rows = conn->query("select * from clocksetting where clockname = ? order by ID asc", {std::string(clockname)});
  if (!rows) return false;
  if (rows->empty()) return true;
  if (!load_preset_row((*rows)[0], cur)) return false;
  found = true;
  return true;
}

}  // namespace tavrel
