/*
 * Looks each flag up by position, in the settings record's current text if bound to one, otherwise
 * in the object's own copy.
 */
#include "common/setting_flags.h"

namespace common {

char32_t SettingFlags::digit(Check position) const {
  return char_at(record_checkvalue_ ? *record_checkvalue_ : checkvalue_, static_cast<std::size_t>(position));
}

char32_t SettingFlags::digit(Opt position) const {
  return char_at(record_optvalue_ ? *record_optvalue_ : optvalue_, static_cast<std::size_t>(position));
}

int SettingFlags::first_display_format() const {
  int format = 3;
  for (const Opt position : {Opt::format_seconds, Opt::format_minutes, Opt::format_hours}) {
    const char32_t c = digit(position);
    // Positions 3 to 5 map to formats 1 to 3: "10110" gives 2, but "101" gives 3, its missing
    // characters counting as set.
    if (c == U'1' || c < U'0' || c > U'9') format = static_cast<int>(position) - 2;
  }
  return format;
}

}  // namespace common
