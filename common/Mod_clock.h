#pragma once
// Moving between the three forms in which the clock keeps time: whole
// seconds (durations, alarm points), milliseconds (running counts) and time
// values (a time of day, stored as "hh:mm:ss").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/convert/convert.h"

namespace common {

using platform::convert::TimeValue;

// Whole seconds as a time of day; fails at 86,400 s or more (no time of day)
// and for a negative count.
std::optional<TimeValue> seconds_to_time(std::int32_t seconds);

// "hours\minutes\seconds\tenths" in plain decimal, hours not limited to 23.
// A negative count shows as 0\0\0\0.
std::string split_milliseconds(std::int32_t ms);

// The hours, minutes and seconds of split_milliseconds as "hh:mm:ss", each
// at least two digits (hours keep all theirs); the tenths are dropped.
std::string count_clock_text(std::int32_t ms);

// Seconds of the day of a time value (0 to 86,399).
std::int32_t time_to_seconds(TimeValue t);
// The same for a countdown total.
std::int32_t duration_seconds(TimeValue t);

// "h:m:s" -> "m:s", the items as they stand; fails with fewer than three
// items.
std::optional<std::string> drop_hours(std::string_view text);

}  // namespace common
