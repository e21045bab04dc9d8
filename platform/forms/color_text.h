#pragma once
// Colours kept as decimal texts in stored settings ("16711680" blue, "255"
// red, "-2147483643" the window background), shown as a colour box: the back
// colour of a text box.

#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/colors.h"

namespace platform::forms {

class Control;

// The colour of a decimal text: its leading number (a text that does not
// start with one is 0, black), rounded half to even and taken as 32 bits, so
// 2147483653 and -2147483643 both name the window background. Nothing for a
// number that does not fit in 32 bits. Whether the value is a colour a box
// takes is the box's rule (set_back_color refuses others).
std::optional<Color> color_from_text(std::string_view text);

// The stored form: the signed decimal number.
std::string color_text(Color c);

// Gives the box the colour of the text; false (and the box keeps its colour)
// when the text names no colour.
bool set_back_color_text(Control& box, std::string_view text);

}  // namespace platform::forms
