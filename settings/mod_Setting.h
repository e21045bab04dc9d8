#pragma once
// Mernoc, the settings program (settings/). Builds on common/mod_Setting.h, the record itself.
// The settings program's side of the clock settings record: the 24 values
// under HKEY_CURRENT_USER\Velmora, read, stored and removed as a whole,
// through the scripting host first and through the registry API when that
// pass failed. The clock reads the same values with its own
// reader (common/mod_Setting.h).

#include <string>
#include <vector>

#include "common/mod_Setting.h"
#include "platform/services/services.h"

namespace settings {

using common::ClockSettings;

// What the settings program takes when no usable record is stored.
ClockSettings load_defaults();
// What "restore" stores.
ClockSettings restore_defaults();

// Reads the 24 values into `record`. A value that fails to read keeps what
// the caller had; after a failed scripting-host pass a stored `checkvalue` of
// fewer than 19 characters gives the load defaults as a whole.
void load_all_settings(platform::Services& s, ClockSettings& record);

// Stores the 24 values in one store transaction, through the scripting host
// and, when that fails, through the registry API; true when one of the two
// stored them all. Either way the store holds the old record or the new one.
// The values of the settings key named in `also_remove` go in the same
// transaction (on the API path: the host's batch cannot delete).
[[nodiscard]] bool save_all_settings(platform::Services& s, const ClockSettings& record,
                                     const std::vector<std::string>& also_remove = {});

// A settings page's store: true when the record was stored; otherwise the
// user is told, and the page stays open with its entries.
[[nodiscard]] bool save_page_settings(platform::Services& s, const ClockSettings& record,
                                      const std::vector<std::string>& also_remove = {});

// Removes the record, the values older versions kept beside it, the show's
// two open flags and the add-in's copy of the record.
void delete_all_settings(platform::Services& s);

}  // namespace settings
