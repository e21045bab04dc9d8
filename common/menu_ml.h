#pragma once
// tavrel, the clock (common/, the clock-only library common_clock). Not settings/menu_ml.h.
// Choosing the clock preset for the show that has just begun, and the copy
// of the running settings that the add-in reads.

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/ClockRunState.h"
#include "common/mod_Setting.h"
#include "platform/database/database.h"
#include "platform/services/services.h"

namespace common {

// Loads into `current_settings` the preset that testData.db assigns to the
// running show (`run.show_name`), in this order of precedence: the file's
// own clock sequence, the file's preset, the default sequence, the default
// preset; without any, or when the database cannot be used, the stored
// record. Sets the sequence cursor (chain_file / chain_slide), derives the
// time-out action, sets `run.run_id` to 1 and publishes the add-in's copy.
void load_setting_from_db(platform::Services& s, ClockRunState& run, ClockSettings& current_settings);

// The preset that a stored name picks, wherever a name stands for a preset
// (a special-timing file, an entry of a clock sequence, the library's test
// of what is in use; an entry of the often-used menu keeps its own row):
// the clocksetting row named exactly so, else one whose name differs only
// in letter case; among several, the lowest ID, then the row stored first.
// The empty name picks the default preset. Nothing when no row has the name.
struct NamedPreset {
  platform::database::Row row;  // all columns of clocksetting, then its rowid
  std::int64_t rowid = 0;
};
platform::database::Result<std::optional<NamedPreset>> find_named_preset(platform::database::Connection& conn,
                                                                         std::string_view name);

// Columns 4 to 25 of a clocksetting row into `out`; the sequence slots are
// kept and a stored time-out action of 3 or more becomes 0 (chaining is
// derived from the sequence, never stored). False, with `out` unchanged,
// when a cell does not convert.
bool load_preset_row(const platform::database::Row& row, ClockSettings& out);

// Writes the eight values the add-in needs to the registry key
// Software\RIRorividez and, replacing the whole section, to [RIRorividez]
// of TimeData.db. `lastpage` and `secondtimer` carry chain_slide and chain_file.
void copy_setting_for_addin(platform::Services& s, TimeValue Time_all, std::int32_t Time_three,
                            std::string_view checkvalue, std::int16_t EndEvent, std::string_view tellShowtittle,
                            std::string_view tellShowtext, std::int16_t lastpage, std::string_view secondtimer);

// The same from a record, with its sequence cursor.
void copy_setting_for_addin(platform::Services& s, const ClockSettings& settings);

}  // namespace common
