#pragma once
// The preset library on the two settings pages: reading a page's controls
// for a new preset, filling them from a stored one, and opening the library
// window over the page that asked for it.

#include <memory>

#include "platform/database/database.h"
#include "settings/preset_capture.h"

namespace settings {

class Frm_offtensetting_two;
class Frm_set_center;
class Settings_Simple;
class Settings_Standard;

// The controls of a page that a preset is made of, as they stand now.
PageValues read_page(Settings_Standard& page);
PageValues read_page(Settings_Simple& page);

// Fills a page from a stored preset (a clocksetting row of 26 columns)
// control by control, as if the user typed each value: every change runs
// the page's own handlers, the face before the fields that depend on it and
// the picture before hide time. A value that does not fit leaves its
// control as it was. The simple page ends with its simple_set.
void apply_preset(Settings_Standard& page, const platform::database::Row& preset);
void apply_preset(Settings_Simple& page, const platform::database::Row& preset);

// The library window, reading and filling the page that Lab_set names.
std::unique_ptr<Frm_offtensetting_two> preset_library_for(Frm_set_center& main);
// Shows the library window modal for the page that Lab_set names and
// returns when it is closed.
void open_preset_library(Frm_set_center& main);
// Lets "特殊计时" on the settings pages open the library.
void install_preset_library(Frm_set_center& main);

}  // namespace settings
