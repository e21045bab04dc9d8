#pragma once
// Mernoc, the settings program (settings/). Builds on common/zhucebiao.h, the registry access of every program.
// Whole registry keys: making sure one exists, deleting one.

#include <string_view>

#include "platform/services/services.h"

namespace settings {

// Creates the key and its parents; an existing key stays as it is.
void reg_create_key(platform::Services& s, platform::registry::Root root, std::string_view subkey);
// Deletes a key without subkeys, with its values; anything else is left.
void reg_delete_key(platform::Services& s, platform::registry::Root root, std::string_view subkey);

}  // namespace settings
