#pragma once
// Lists and readings of the simple settings page that the interactive-timer
// page shares: the colour names, the face font list as list entries, and the
// page's reading of a stored text as a number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

// The ten colour names by palette index.
const std::vector<std::string>& color_names();

// Adds the face font list to a list box.
void add_face_fonts(platform::Services& s, platform::forms::ComboBox& list);

// The number a text begins with (0 when none), rounded to a whole number;
// nothing when it does not fit 32 bits.
std::optional<std::int32_t> whole_leading_number(std::string_view text);

}  // namespace settings
