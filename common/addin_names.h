#pragma once
// How the hosts know the add-in: its classes, the name and description its
// add-in keys carry and its library in the install folder. The add-in's
// self-registration writes them and the settings program's repair writes
// them again, so both take them from here.

#include <string_view>

namespace common {

// The class PowerPoint and WPS 9 create, and the one WPS 8 creates.
inline constexpr std::string_view kAddinProgId = "Quorin.Quorin32";
inline constexpr std::string_view kAddinProgIdV8 = "Quorin.WPSV8";

// FriendlyName and Description of its add-in keys.
inline constexpr std::string_view kAddinFriendlyName = "Zorvia";
inline constexpr std::string_view kAddinDescription = "用于PPT演示时倒计时";

// Office's own libraries are "<name>.dll"; ours is "lib<name>.so".
inline constexpr std::string_view kAddinLibrary = "libQuorin32.so";

}  // namespace common
