#pragma once
// Where the 64-bit edition of the add-in stands in the registry: its add-in
// key for PowerPoint and its entry in the current user's uninstall list.
// Read by the uninstaller and the settings program, written by the
// edition's setup.

#include <string_view>

namespace common {

// Under HKEY_CURRENT_USER. `Manifest` (REG_SZ) is not empty while the
// edition is installed; `LoadBehavior` (REG_DWORD) 3 while it loads.
inline constexpr std::string_view kQuorin64Key = "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64";
inline constexpr std::string_view kQuorin64ManifestPath =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin64\\Manifest";

// Under HKEY_CURRENT_USER: one subkey per installed program, with
// `DisplayName` and `UninstallString`.
inline constexpr std::string_view kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The same as the start of a full path; the entry's subkey name follows.
inline constexpr std::string_view kUninstallShellPath =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The display names that mark the edition's uninstall entry, compared exactly.
inline constexpr std::string_view kVstoDisplayName = "ZorviaVSTO版";
inline constexpr std::string_view kQuorin64DisplayName = "Quorin64";

}  // namespace common
