#pragma once
// Reading rules and small procedures of the simple settings page and the
// interactive-timer page: how a stored text becomes a tick, a list index or
// a colour, the font and colour lists, focus frames, the file pickers' copy
// into the install folder, help topics and the number boxes' key filter.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

// The tick of character n (1-based, counted in characters) of a packed
// flag text: "0" gives 0, "1" to "9" give 1; any other character, or none,
// gives nothing (the box keeps its state).
std::optional<int> flag_of_char(std::string_view text, std::size_t n);

// Character n (1-based) of a text as text; empty when the text is shorter.
std::string char_at(std::string_view text, std::size_t n);

// The number a text begins with (0 when none), rounded to a whole number;
// nothing when it does not fit 32 bits.
std::optional<std::int32_t> whole_leading_number(std::string_view text);

// A text that is a number as a whole (blanks around it allowed); nothing
// for anything else, the empty text included.
std::optional<double> number_of_whole_text(std::string_view text);

// A colour from its decimal text: the leading number rounded and taken as a
// signed 32-bit colour; nothing when it does not fit.
std::optional<platform::forms::Color> colour_number(std::string_view text);

// Splits at every `separator`; an empty text gives one empty part.
std::vector<std::string> split_text(std::string_view text, char separator);

// The settings program's focus frame: 15 twips around the box.
void place_focus_frame(platform::forms::Control& shape, const platform::forms::Control& control);

// The face font names offered when all of them can be drawn here; "LCD数码"
// stands for the stored "DS-Digital".
const std::vector<std::string>& face_font_names();
// The ten colour names by palette index.
const std::vector<std::string>& color_names();
// Adds the face fonts (or the system's families without "@") to a list, and
// "Trebuchet MS" at the end when it is missing.
void add_font_list(platform::Services& s, platform::forms::ComboBox& list);

// Number boxes take digits, Backspace and Enter only.
void digits_only(int& key_ascii);

// What a picker did with the chosen file.
// refused: a file whose whole name is "lnk", passed over silently.
enum class PickOutcome { placed, cancelled, refused, failed };
struct Pick {
  PickOutcome outcome = PickOutcome::cancelled;
  std::string name;  // the plain file name, set when placed
};
// Opens the file dialog in folder `sub` of the install folder and copies
// the chosen file there unless a file of that name is already there. The
// name is given only once the file is in place.
Pick pick_into_folder(platform::Services& s, std::string_view sub, std::string_view filter,
                      std::string_view start_folder);

// Opens a topic of the help folder; "无法打开帮助文件！" when it cannot.
void open_help_topic(platform::Services& s, std::string_view topic);

// Shows `text` for `ms` milliseconds, titled "Zorvia".
void timed_message(platform::Services& s, const std::string& text, int ms);

}  // namespace settings
