#pragma once
// Hiding the desktop's taskbar while a face counts, when the user asked for
// it (`HideTaskbar` 1 and timing on in the add-in's copy of `checkvalue`),
// and bringing back exactly what the clock hid before the program ends.

#include "common/ClockRunState.h"
#include "platform/services/services.h"

namespace common {

// Hides the taskbar when `HideTaskbar` is 1 and the add-in's copy of
// `checkvalue` (more than 17 characters) starts with "1". Either way the
// clock then counts the taskbar as handled for this run: taskbar_hidden
// becomes true, so the faces' ticks do not ask again.
void hide_taskbar(platform::Services& s, ClockRunState& state);

// The controller's restore (`showrwl`): when the clock has hidden the
// taskbar, shows again exactly the panels it hid and clears taskbar_hidden.
// The restore does not depend on `HideTaskbar` any more: a user who switched
// the option off during the show still gets the taskbar back.
void showrwl(platform::Services& s, ClockRunState& state);

}  // namespace common
