#pragma once
// Reading a stored clock preset (a row of table clocksetting) into the
// running settings: for the next clock of a sequence and for a switch to an
// often-used clock.

#include <cstdint>
#include <string_view>

#include "common/mod_Setting.h"
#include "platform/services/services.h"

namespace tavrel {

// `meeting` and `AImode` as stored under Velmora.
void read_meeting_and_aimode(platform::Services& s, common::ClockSettings& out);

// Moves the sequence cursor of `cur` to the next clock and loads its preset:
// the twoclock rows of the sequence (chain_file, or the file-independent
// sequence) from chain_slide on. With a following entry the new clock
// chains again (EndEvent 3) unless the show has no such slide
// (`beyond_show`). The caller publishes a loaded preset to the add-in.
// False when there is no next clock to start: the database cannot be read,
// the sequence has no further row, or its preset is missing or does not
// load; `cur` may then hold part of the move and is to be dropped.
bool load_chained_preset(platform::Services& s, common::ClockSettings& cur, bool beyond_show);

// The preset of an often-used clock entry: the clocksetting row `rowid`
// while it still bears exactly the name `clockname`. The library's moves and
// renumbering change a row's ID, never its rowid; a row deleted since the
// menu was filled, or a new one that took its rowid, is no such row. False
// (nothing changed) when the database cannot be read or the row does not
// convert; true with `found` false when there is no such row.
bool read_entry_preset(platform::Services& s, std::int64_t rowid, std::string_view clockname,
                       common::ClockSettings& cur, bool& found);

}  // namespace tavrel
