#pragma once
// Every program (common/). The add-in and the settings program each have a fun_ml.h of their own.
// Small text helpers shared by every program.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Services;
}

namespace common {

// Cuts `text` before its first CR, LF or NUL and returns the cut text (texts
// read through the registry API may carry a line end or trailing bytes).
std::string trim_line_end(std::string& text);

// The length of a UTF-8 text in characters as the stored-value rules count
// them (UTF-16 units: a character beyond the basic plane counts twice). A
// byte that starts no valid sequence counts as one character.
std::size_t text_length(std::string_view text);

// Character n (from 1) of a UTF-8 text, counted as text_length counts:
// a character beyond the basic plane takes two positions (both give it),
// a byte that starts no valid sequence is one position and gives U+FFFD.
// 0 for n < 1 and past the end.
char32_t char_at(std::string_view text, std::size_t n);

// Removes every occurrence of `what` (exact, letter case included); true
// when anything was removed.
bool remove_all(std::string& text, std::string_view what);

// The document name in a slide-show window's title:
// "PowerPoint 幻灯片放映 - [Q3 report.pptx]" -> "Q3 report.pptx".
std::string show_title_to_name(std::string_view title);

// The document name in an editing window's title:
// "deck.pptx [兼容模式] - Microsoft PowerPoint" -> "deck.pptx".
std::string edit_title_to_name(std::string_view title);

// Starts a program without waiting for it (a relative one from the install
// folder) or opens a file or address with the desktop's opener; false when
// it did not start, which leaves a line in the log naming it and why.
bool start_logged(platform::Services& s, const std::filesystem::path& program, const std::vector<std::string>& args = {});
bool open_logged(platform::Services& s, std::string_view target);

// The connection text of the install folder's testData.db. It names the
// provider and the data source only; the file carries no password.
std::string db_connection_text(const platform::Services& s);

}  // namespace common
