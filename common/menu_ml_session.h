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
// request was found, the request is removed from both places. The look for
// it is made beside the window thread (Services::beside_reader) and a
// request it finds is honoured by the next call: the window thread reads
// and changes neither place itself. A call with `look` false honours what
// the last look found and has no new look made.
void show_clock_request(platform::Services& s, ClockRunState& state, const ClockSettings& current_settings,
                        ClockWindows& windows, bool look = true);

// Ends the timing of a show: deletes the run-time values that the add-in and
// the clock exchange (keeping `exitpagepd` in meeting mode and the current
// slide values while a show is still named), marks `handname` as no show,
// clears TimeData.db [time] and [timer] and, in emergency mode, ends the
// slide shows.
// A request found by a look not yet taken up goes with the show's values.
void clear_session(platform::Services& s, const ClockRunState& state);

}  // namespace common
