#pragma once
// The open and save dialog as the settings pages call it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/services/services.h"

namespace settings {

// The chosen paths: none when the user cancels, one or (open dialog only)
// several, each a whole path. `filter` is pairs of description and patterns
// separated by "|". A proposed name longer than 260 characters is refused
// with a message.
std::vector<std::string> file_dialog(platform::Services& s, bool save, std::string_view title, std::string_view filter,
                        std::string_view name = {}, std::string_view extension = {},
                        std::string_view folder = {});

}  // namespace settings
