/*
 * Fills a settings object from the preset database, with either the next clock of a sequence or
 * one chosen entry. Both loaders open their own connection and convert a clocksetting row through
 * common::load_preset_row. The sequence loader first moves the cursor kept in the settings, then
 * adds two registry values and default texts, so the order of its steps matters.
 */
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

void read_meeting_and_aimode(platform::Services& s, common::ClockSettings& out) {
  common::regfallback(s, [&](common::RegOps& ops) {
    ops.read_int16(common::kVelmora, "meeting", out.meeting);
    ops.read_int16(common::kVelmora, "AImode", out.AImode);
  });
}

bool load_chained_preset(platform::Services& s, common::ClockSettings& cur, bool beyond_show) {
  auto conn = s.open_database(common::db_connection_text(s));
  if (!conn) return false;
  // A file name of three characters or fewer counts as none; the rows with an empty filename are
  // then searched.
  const bool by_file = common::text_length(cur.chain_file()) > 3;
  auto rows = by_file ? conn->query("select * from twoclock where filename = ? and ID >= ? order by ID asc",
                                    {cur.chain_file(), static_cast<std::int64_t>(cur.chain_slide())})
                      : conn->query("select * from twoclock where length(filename) = 0 and ID >= ? order by ID asc",
                                    {static_cast<std::int64_t>(cur.chain_slide())});
  if (!rows || rows->empty()) return false;
  bool has_successor = false;
  // The first row is the clock to start now; the second only supplies the next cursor. With
  // chain_slide 4 and rows 4 and 9, row 4 is loaded and the cursor becomes 9. A single row ends
  // the sequence, so the cursor is cleared.
  if (rows->size() == 1) {
    cur.chain_file().clear();
    cur.chain_slide() = 0;
  } else {
    const auto next_id = cell_int16((*rows)[1][0]);
    cur.chain_file() = (*rows)[0][1].text();
    cur.chain_slide() = next_id.value_or(0);
    has_successor = true;
  }
  auto preset = common::find_named_preset(*conn, (*rows)[0][2].text());
  if (!preset || !*preset) return false;
  if (!common::load_preset_row((*preset)->row, cur)) return false;
  read_meeting_and_aimode(s, cur);
  // Set after the preset is loaded, so that nothing in the row can replace it.
  if (has_successor && !beyond_show) cur.EndEvent = 3;
  if (cur.tellShowtittle.empty()) cur.tellShowtittle = "Zorvia";
  if (cur.tellShowtext.empty()) cur.tellShowtext = "时间到!";
  return true;
}

bool read_entry_preset(platform::Services& s, std::int64_t rowid, std::string_view clockname,
                       common::ClockSettings& cur, bool& found) {
  found = false;
  auto conn = s.open_database(common::db_connection_text(s));
  if (!conn) return false;
  // The name compares as a whole text in its exact case: the column's own
  // rule ignores the case.
  auto rows = conn->query("select * from clocksetting where rowid = ? and clockname = (? collate binary)",
                          {rowid, clockname});
  if (!rows) return false;
  if (rows->empty()) return true;
  if (!common::load_preset_row(rows->rows.front(), cur)) return false;
  found = true;
  return true;
}

}  // namespace tavrel
