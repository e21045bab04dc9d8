#pragma once
// What a clock window leaves behind: its position, the sound that the next
// run start must stop, the last run in TimeData.db [clocksite] and, when
// recording is switched on (`Time_Record` 1), one row of table `timesum` in
// testData.db for the statistics pages. Also the saved positions of the
// clock on the primary and extended screen, and parking the two reminder
// banners.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ClockRunState.h"
#include "common/ClockWindows.h"
#include "platform/services/services.h"

namespace common {

// Milliseconds as "hh:mm:ss": whole seconds first, a half second going to
// the even second. A span of a day or more has no time of day and is stored
// as "23:59:59"; a negative span as "00:00:00".
std::string ms_to_time_text(std::int64_t ms);

// Called when a run ends, with the window's own Left and Top (twips) and the
// time-out sound. A negative coordinate (a parked window) is not stored. A
// missing testData.db skips the row and is not created. The last run's
// values and row that cannot be written (a full disk, a read-only file) leave
// a line in the log and are kept in state.pending_record.
void save_run_record(platform::Services& s, ClockRunState& state, std::int32_t left, std::int32_t top,
                     std::string_view sound_name);

// Writes a run record that save_run_record kept: at a run start, before the
// new run can end and write its own, where what fails again stays kept; and
// when the program closes, where what fails again is given up with a log
// line that holds every value.
enum class KeptRecordTry { next_run_start, program_close };
void retry_run_record(platform::Services& s, ClockRunState& state,
                      KeptRecordTry when = KeptRecordTry::next_run_start);

// The clock's position on the primary screen (clockleft, clocktop) and on
// the extended screen (kzpclockleft, kzpclocktop), in TimeData.db
// [clocksite] and in the registry, whatever their sign.
void save_clock_position(platform::Services& s, std::int32_t left, std::int32_t top);
void save_extended_position(platform::Services& s, std::int32_t left, std::int32_t top);

// Stops both reminder banners and moves each above its screen, centred:
// the primary banner on the primary screen, the other on the extended
// screen to its right.
void park_banners(const ClockRunState& state, ClockWindows& windows);

}  // namespace common
