#pragma once
// Quorin32, the add-in (addin/). Not common/fun_ml.h (text helpers of every program) nor settings/fun_ml.h.
// The list of presentations with a special or a second timing of their own:
// section "flieall", key "file" of TimeData.db, names joined by ",".

#include <string_view>

#include "addin/Module.h"

namespace quorin {

// op "read": whether `name` is in the list; "write" appends it; "del"
// removes it. Only "read" gives true; any other op does nothing.
bool ppt_list(Module& m, std::string_view op, std::string_view name);

}  // namespace quorin
