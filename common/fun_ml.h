#pragma once
// Small text helpers shared by every program.

#include <string>

namespace common {

// Cuts `text` before its first CR, LF or NUL and returns the cut text (texts
// read through the registry API may carry a line end or trailing bytes).
std::string trim_line_end(std::string& text);

}  // namespace common
