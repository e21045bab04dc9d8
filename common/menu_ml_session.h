#pragma once
// The run-time values of one show as the clock program handles them: the
// add-in's request to show the clock face again, and the clean-up at the
// end of a show's timing. Neither ever reports a failure.

#include "common/ClockRunState.h"
#include "common/ClockWindows.h"
#include "common/mod_Setting.h"
#include "platform/services/services.h"

namespace common {

// Honours a pending `timershow` request (registry, else TimeData.db [timer]):
// brings the face of the running settings' face kind back into view unless
// it is moving already, and counts the face as shown. Whether or not a
// request was found, the request is removed from both places.
void show_clock_request(platform::Services& s, ClockRunState& state, const ClockSettings& current_settings,
                        ClockWindows& windows);

// Ends the timing of a show: deletes the run-time values that the add-in and
// the clock exchange (keeping `exitpagepd` in meeting mode and the current
// slide values while a show is still named), marks `handname` as no show,
// clears TimeData.db [time] and [timer] and, in emergency mode, ends the
// slide shows.
void clear_session(platform::Services& s, const ClockRunState& state);

}  // namespace common
