#pragma once
// The face font list of the settings pages. Where every one of the product's
// eight face fonts can be drawn (by its own family or through the
// substitution table) the list is exactly those eight, with the seven-segment
// "DS-Digital" shown as "LCD数码"; otherwise it is the system's families.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

class FontRegistry;

// The entry the lists show for the stored seven-segment font, and that font.
inline constexpr std::string_view kLcdFontEntry = "LCD数码";
inline constexpr std::string_view kLcdFontName = "DS-Digital";
// The font a face falls back to; the list always holds it.
inline constexpr std::string_view kFallbackFaceFont = "Trebuchet MS";

// The product's eight names, in list order.
const std::vector<std::string>& product_font_names();

// The list: the eight names when `available` answers true for each (for
// "LCD数码" it is asked about "DS-Digital"); otherwise every name of
// `system_families`, in their order, that holds no "@". Either way
// "Trebuchet MS" is added at the end when no entry is exactly that.
std::vector<std::string> face_font_list(const std::function<bool(std::string_view)>& available,
                                        const std::vector<std::string>& system_families);
// The same on the fonts this process can draw.
std::vector<std::string> face_font_list(const FontRegistry& fonts);

// Stored name <-> list entry: "DS-Digital" shows as "LCD数码" and is stored
// back as "DS-Digital"; every other name stays as it is.
std::string font_entry_of(std::string_view stored_name);
std::string stored_font_of(std::string_view entry);

}  // namespace platform::forms
