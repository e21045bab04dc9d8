#include "common/menu_ml.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/database/database.h"

namespace common {

namespace convert = platform::convert;
namespace db = platform::database;

namespace {

constexpr std::string_view kCopySection = "RIRorividez";

// Every name travels as a bound parameter; names compare as whole texts, so
// a quote or "%" in a show or preset name is just a character.
constexpr std::string_view kFileSequence = "select * from twoclock where filename = ? order by ID asc";
constexpr std::string_view kFilePresets = "select * from file_list where fliename = ? order by ID asc";
// length(NULL) is NULL, so a missing name is no default entry.
constexpr std::string_view kDefaultSequence =
    "select * from twoclock where length(filename) = 0 order by filename asc, ID asc";
// The names compare in any case (the column's own rule) and the exact one
// comes first.
constexpr std::string_view kNamedPreset =
    "select *, rowid from clocksetting where clockname = ?"
    " order by (clockname = (? collate binary)) desc, ID asc, rowid asc limit 1";

std::optional<std::int16_t> cell_int16(const db::Value& v) {
  const auto n = v.number();
  if (!n) return std::nullopt;
  return convert::to_int16(*n);
}

// The preset names a source offers, in order: the first that picks a
// stored preset runs. The empty name is the default preset.
using PresetNames = std::vector<std::string>;

// The sequence rule: the sequence's first entry decides which preset runs
// now and where the next clock starts. False when an entry is unreadable.
bool apply_sequence(const db::Rows& rows, ClockSettings& cur, PresetNames& preset, bool& follow) {
  const auto first_id = cell_int16(rows[0][0]);
  if (!first_id) return false;
  if (*first_id == 1) {
    preset = {rows[0][2].text()};
    if (rows.size() == 1) {
      cur.chain_file().clear();
      cur.chain_slide() = 0;
      follow = false;
      return true;
    }
    const auto next_id = cell_int16(rows[1][0]);
    if (!next_id) return false;
    cur.chain_file() = rows[0][1].text();
    cur.chain_slide() = *next_id;
    follow = true;
    return true;
  }
  // The sequence starts later in the show; the default preset runs until then.
  preset = {std::string()};
  cur.chain_file() = rows[0][1].text();
  cur.chain_slide() = *first_id;
  follow = true;
  return true;
}

struct Choice {
  bool ok = false;               // false: the database could not be used
  std::optional<db::Row> preset;  // the chosen preset's row; none found
};

Choice choose_preset(platform::Services& s, const std::string& show, ClockSettings& cur, bool& follow) {
  auto conn = s.open_database(db_connection_text(s));
  if (!conn) return {};
  PresetNames preset;
  auto sequence = conn->query(kFileSequence, {show});
  if (!sequence) return {};
  if (!sequence->empty()) {
    if (!apply_sequence(*sequence, cur, preset, follow)) return {};
  } else {
    auto files = conn->query(kFilePresets, {show});
    if (!files) return {};
    if (!files->empty()) {
      // The file's rows in order; the first whose preset is stored runs.
      for (const db::Row& file : *files) preset.push_back(file[2].text());
    } else {
      auto fallback = conn->query(kDefaultSequence);
      if (!fallback) return {};
      if (!fallback->empty() && !apply_sequence(*fallback, cur, preset, follow)) return {};
    }
  }
  for (const std::string& name : preset) {
    auto found = find_named_preset(*conn, name);
    if (!found) return {};
    if (*found) return {true, std::move((*found)->row)};
  }
  return {true, std::nullopt};
}

// In emergency mode no add-in can quit the host or chain the clocks.
void apply_hand_mode_limit(std::int16_t handmode, ClockSettings& cur) {
  if (handmode == 1 && (cur.EndEvent == 2 || cur.EndEvent == 3)) cur.EndEvent = 1;
}

}  // namespace

db::Result<std::optional<NamedPreset>> find_named_preset(db::Connection& conn, std::string_view name) {
  auto rows = conn.query(kNamedPreset, {name, name});
  if (!rows) return rows.error();
  if (rows->empty()) return std::optional<NamedPreset>();
  db::Row& row = rows->rows.front();
  const auto rowid = row[row.size() - 1].integer();
  if (!rowid) return db::Error{db::ErrorKind::failed, "a preset row without its rowid"};
  return std::optional<NamedPreset>(NamedPreset{std::move(row), *rowid});
}

bool load_preset_row(const db::Row& row, ClockSettings& out) {
  // Every cell is converted before anything is taken, so a row that does
  // not convert leaves the running settings as they are.
  ClockSettings next = out;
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

void load_setting_from_db(platform::Services& s, ClockRunState& run, ClockSettings& cur) {
  const std::string show = run.show_name;
  run.run_id = 1;
  // Only a sequence chosen for this show may set the cursor; a cursor left
  // by the previous show would chain into that show's sequence.
  cur.chain_file().clear();
  cur.chain_slide() = 0;
  bool follow = false;

  const Choice choice = choose_preset(s, show, cur, follow);
  bool loaded = choice.ok;
  if (choice.ok && choice.preset) {
    loaded = load_preset_row(*choice.preset, cur);
    if (loaded) {
      regfallback(s, [&](RegOps& ops) {
        ops.read_int16(kVelmora, "meeting", cur.meeting);
        ops.read_int16(kVelmora, "AImode", cur.AImode);
      });
    }
  } else if (choice.ok) {
    // No preset row: the stored record, with the cursor as the sequence set it,
    // so a following entry still chains.
    const std::string chain_file = cur.chain_file();
    const std::int16_t chain_slide = cur.chain_slide();
    load_all_settings(s, cur);
    cur.chain_file() = chain_file;
    cur.chain_slide() = chain_slide;
  }

  if (!loaded) {
    load_all_settings(s, cur);
    apply_hand_mode_limit(read_handmode(s), cur);
    copy_setting_for_addin(s, cur);
    return;
  }

  const std::int16_t handmode = read_handmode(s);
  if (handmode == 0 && follow) cur.EndEvent = 3;
  apply_hand_mode_limit(handmode, cur);
  if (cur.tellShowtittle.empty()) cur.tellShowtittle = "Zorvia";
  if (cur.tellShowtext.empty()) cur.tellShowtext = "时间到!";
  copy_setting_for_addin(s, cur);
}

void copy_setting_for_addin(platform::Services& s, TimeValue Time_all, std::int32_t Time_three,
                            std::string_view checkvalue, std::int16_t EndEvent, std::string_view tellShowtittle,
                            std::string_view tellShowtext, std::int16_t lastpage, std::string_view secondtimer) {
  const std::string time_text = convert::time_text(Time_all);
  const std::pair<std::string_view, std::string> ini_keys[] = {
      {"Time_all", time_text},
      {"Time_three", std::to_string(Time_three)},
      {"checkvalue", std::string(checkvalue)},
      {"EndEvent", std::to_string(EndEvent)},
      {"tellShowtittle", std::string(tellShowtittle)},
      {"tellShowtext", std::string(tellShowtext)},
      {"lastpage", std::to_string(lastpage)},
      {"secondtimer", std::string(secondtimer)},
  };
  // One replacement of the file: the add-in never reads a half-copied set.
  // It is a copy that every run start writes anew, so the run start does
  // not wait for the disk: a crash brings back an earlier copy at worst. It
  // is made beside the window thread, before the run's first remaining
  // time; the add-in reads it where it cannot read the registry's copy,
  // which is written here at once.
  std::vector<platform::profile::Edit> edits{platform::profile::Edit::remove_section(kCopySection)};
  for (const auto& [key, text] : ini_keys) {
    // A text the file cannot hold stays out, as a single write would refuse it.
    if (platform::profile::Profile::storable_value(text) == text) {
      edits.push_back(platform::profile::Edit::set(kCopySection, key, text));
    }
  }
  ini_apply_beside(s, std::move(edits));

  auto& reg = s.registry();
  reg_create_key(reg, kHkcu, kRIRorividez);
  regfallback(s, [&](RegOps& ops) {
    ops.write(kRIRorividez, "Time_all", time_text, REG_SZ);
    ops.write(kRIRorividez, "Time_three", Time_three, REG_DWORD);
    ops.write(kRIRorividez, "checkvalue", std::string(checkvalue), REG_SZ);
    ops.write(kRIRorividez, "EndEvent", std::int32_t{EndEvent}, REG_DWORD);
    ops.write(kRIRorividez, "tellShowtittle", std::string(tellShowtittle), REG_SZ);
    ops.write(kRIRorividez, "tellShowtext", std::string(tellShowtext), REG_SZ);
    ops.write(kRIRorividez, "lastpage", std::int32_t{lastpage}, REG_DWORD);
    ops.write(kRIRorividez, "secondtimer", std::string(secondtimer), REG_SZ);
  });
}

void copy_setting_for_addin(platform::Services& s, const ClockSettings& settings) {
  copy_setting_for_addin(s, settings.Time_all, settings.Time_three, settings.checkvalue, settings.EndEvent,
                         settings.tellShowtittle, settings.tellShowtext, settings.chain_slide(),
                         settings.chain_file());
}

}  // namespace common
