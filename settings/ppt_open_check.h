#pragma once
// Mernoc, the settings program (settings/). Builds on common/ppt_open_check.h.
// Whether a presentation program is open, and document names from editing
// windows' titles, as the settings program tests them.

#include <string>
#include <string_view>

#include "platform/services/services.h"

namespace settings {

// PowerPoint's frame window, or WPS with its presentation process or an
// open WPS document.
bool is_presentation_open(platform::Services& s);

// The document name in an editing window's title ("deck.pptx - PowerPoint"
// -> "deck.pptx").
std::string edit_title_to_name(std::string title);

}  // namespace settings
