/*
 * Turns text holding a number into a colour, and gives nothing when the rounded number is out of
 * range.
 */
#include "platform/forms/color_text.h"

#include <cmath>
#include <cstdint>

#include "platform/convert/convert.h"
#include "platform/forms/control.h"

namespace platform::forms {

std::optional<Color> color_from_text(std::string_view text) {
  const double n = platform::convert::round_half_even(platform::convert::leading_number(text));
  if (!std::isfinite(n) || n < static_cast<double>(INT32_MIN) || n > static_cast<double>(UINT32_MAX)) {
    return std::nullopt;
  }
  // Going through int64 keeps negatives defined, since a negative double cannot be cast straight
  // to unsigned: -1 becomes 0xFFFFFFFF.
  const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(n));
  return static_cast<Color>(bits);
}

std::string color_text(Color c) { return std::to_string(c); }

bool set_back_color_text(Control& box, std::string_view text) {
  const auto c = color_from_text(text);
  return c && box.set_back_color(*c);
}

}  // namespace platform::forms
