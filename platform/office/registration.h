#pragma once
// Where add-ins and their classes are registered in the registry store, and
// the writes a library's self-registration makes.
//
//  - class registration: HKEY_CLASSES_ROOT\<ProgID>\CLSID (default value: the
//    class id) and HKEY_CLASSES_ROOT\CLSID\<class id>\InprocServer32 (default
//    value: the library's file), plus ...\ProgID back to the ProgID;
//  - add-in keys: <root>\<add-in key>\<ProgID> with FriendlyName,
//    Description, LoadBehavior (3: load at start-up) and CommandLineSafe;
//  - the WPS white list: a value named by the ProgID under AddinsWL;
//  - the host's disabled add-ins: a value named by the ProgID under
//    Software\Microsoft\Office\<version>\PowerPoint\Resiliency\DisabledItems.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/office/office.h"
#include "platform/registry/registry.h"

namespace platform::office {

inline constexpr std::string_view kPowerPointAddinsKey = "Software\\Microsoft\\Office\\PowerPoint\\Addins";
inline constexpr std::string_view kWpsAddinsKey = "Software\\kingsoft\\Office\\WPP\\Addins";
inline constexpr std::string_view kWpsWhiteListKey = "Software\\Kingsoft\\Office\\WPP\\AddinsWL";
inline constexpr std::string_view kWpsVersionKey = "Software\\kingsoft\\Office\\6.0\\Common";
std::string disabled_items_key(std::string_view version);

inline constexpr std::int32_t kLoadAtStartup = 3;

struct ClassRegistration {
  std::string progid;
  std::string clsid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  std::filesystem::path library;
};

struct AddinKey {
  registry::Root root = registry::kCurrentUser;
  std::string key;  // the add-in key of the host, without the ProgID
  std::string progid;
  std::string friendly_name;
  std::string description;
  std::int32_t load_behavior = kLoadAtStartup;
  std::int32_t command_line_safe = 1;
};

// Each returns false when a write or delete failed (what was written stays).
bool register_class(registry::Registry& reg, const ClassRegistration& c);
// Removes the class's keys; keys that are already gone are no error.
bool unregister_class(registry::Registry& reg, std::string_view progid, std::string_view clsid);
bool write_addin_key(registry::Registry& reg, const AddinKey& key);
bool delete_addin_key(registry::Registry& reg, registry::Root root, std::string_view key, std::string_view progid);

struct ServerSite;

// A library's whole self-registration: its classes (each mapped to the
// library that holds `anchor`) and its add-in key. The result of the entry
// point: kOk, kInvalidArgument or kInterfaceMismatch for a bad site (checked
// against `built_for`), kFail when the library or a write failed.
struct ServerRegistration {
  std::vector<std::pair<std::string, std::string>> classes;  // ProgID, class id
  AddinKey addin;
};
std::int32_t register_server(const ServerSite* site, std::int32_t built_for, const ServerRegistration& r,
                             const void* anchor);
// Removes exactly what register_server wrote.
std::int32_t unregister_server(const ServerSite* site, std::int32_t built_for, const ServerRegistration& r);

// The library registered for a ProgID; nothing when the ProgID, its class or
// the class's library entry is missing.
std::optional<std::filesystem::path> registered_library(registry::Registry& reg, std::string_view progid);

// The add-ins a host of this path and version loads at its start, in order:
// LoadBehavior 3 under its add-in keys (current user first, then the
// machine; a ProgID once), on the WPS 9 path only those on the white list,
// none on the host's disabled list, and none that only a manifest registers
// (a value `Manifest` that is not empty, and no library for its name).
std::vector<std::string> startup_addins(registry::Registry& reg, HostPath path, std::string_view version);

// Puts an add-in on the host's disabled list.
bool disable_addin(registry::Registry& reg, std::string_view version, std::string_view progid);

// The file of the loaded library (or program) that holds `anchor`.
std::optional<std::filesystem::path> module_file(const void* anchor);

}  // namespace platform::office
