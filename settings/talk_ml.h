#pragma once
// Registry texts of other programs' keys, and whether a document type is
// registered.

#include <string>
#include <string_view>

#include "platform/services/services.h"

namespace settings {

// The text of a value ("" for the key's own value) under root\subkey; empty
// when the key or value is missing.
std::string reg_read_string(platform::Services& s, platform::registry::Root root, std::string_view subkey,
                            std::string_view name);

// Whether HKEY_CLASSES_ROOT\subkey holds a non-empty value `name`. Our
// spreadsheet stand-in registers Excel documents, so "Excel.Sheet\CurVer"
// is always there.
bool progid_exists(platform::Services& s, std::string_view subkey, std::string_view name);

}  // namespace settings
