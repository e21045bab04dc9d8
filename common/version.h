#pragma once
// The programs' version. The clock, the settings program and the add-in
// carry the same major and minor number, so all three agree on the settings
// version stored in `pptvision`.

namespace common {

inline constexpr int kVersionMajor = 9;
inline constexpr int kVersionMinor = 4;

// The settings version of a program version: major + minor / 10, so a
// minor number of 10 or more carries into the whole part (9, 12 -> 10.2).
constexpr double settings_version(int major, int minor) { return major + minor / 10.0; }

constexpr double program_settings_version() { return settings_version(kVersionMajor, kVersionMinor); }

}  // namespace common
