#pragma once
// Mernoc, the settings program (settings/). Not common/menu_ml.h, the clock's preset choice.
// The help and web launchers of the settings program.

#include <string_view>

#include "platform/services/services.h"

namespace settings {

// Shows the help's start page (Zorvia.chm/index.htm of the install folder)
// as show_help_page does; a missing help folder, or a start page nothing
// could show, is reported.
void open_help(platform::Services& s);

// Opens a file, folder or web address with the desktop's opener; an empty
// target opens nothing.
void open_explorer(platform::Services& s, std::string_view target);

}  // namespace settings
