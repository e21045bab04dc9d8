#pragma once
// The programs' version. The clock, the settings program and the add-in
// carry the same major and minor number, so all three agree on the settings
// version stored in `pptvision`.
//
// The stored text is made from the two whole numbers and read back with "."
// as the decimal separator, whatever the user's locale: a program started in
// a decimal-comma locale must still write "9.4", which every other program
// reads as 9.4 and not as 9.

#include <string>

namespace common {

inline constexpr int kVersionMajor = 9;
inline constexpr int kVersionMinor = 4;

// The settings version of a program version: major + minor / 10, so a
// minor number of 10 or more carries into the whole part (9, 12 -> 10.2).
constexpr double settings_version(int major, int minor) { return major + minor / 10.0; }

constexpr double program_settings_version() { return settings_version(kVersionMajor, kVersionMinor); }

// The same version as it is stored: "9.4", "10.2", "10" (no ".0"), built
// from whole numbers only, so no locale can change it.
inline std::string settings_version_text(int major, int minor) {
  const int whole = major + minor / 10;
  const int tenths = minor % 10;
  std::string text = std::to_string(whole);
  if (tenths != 0) text += "." + std::to_string(tenths);
  return text;
}

inline std::string program_settings_version_text() {
  return settings_version_text(kVersionMajor, kVersionMinor);
}

}  // namespace common
