/*
 * Looks up, appends or removes one name in a comma-joined list held in a single INI value. Each
 * accepted call reads the list afresh, and write and del then store the whole text again, so
 * nothing is cached between calls.
 */
#include "addin/fun_ml.h"

#include <string>
#include <vector>

#include "common/iniset.h"
#include "platform/services/services.h"

namespace quorin {

namespace {

std::string trim_blanks(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// An empty text gives one empty element, not none, so ppt_list tests for an empty list before it
// splits.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool ppt_list(Module& m, std::string_view op, std::string_view name) {
  if (op != "read" && op != "write" && op != "del") return false;
  const auto& profile = m.services.profile();
  const auto file = m.file(kTimeData);
  const std::string list = trim_blanks(common::ini_access(profile, "readpart", file, "flieall", "file", ""));
  if (op == "read") {
    if (list.empty()) return false;
    for (const auto& element : split(list)) {
      if (element == name) return true;
    }
    // The list is stored without escaping, so a name with a comma can only
    // be found as a run of whole elements.
    if (name.find(',') != std::string_view::npos) {
      // The outer commas force whole elements: "a,b" is found in "x,a,b,y" but not in "xa,b".
      return ("," + list + ",").find("," + std::string(name) + ",") != std::string::npos;
    }
    return false;
  }
  std::string text;
  if (op == "write") {
    // Duplicates are not checked: writing "a" to "a" stores "a,a", and del then drops both.
    text = list.empty() ? std::string(name) : list + "," + std::string(name);
  } else if (!list.empty()) {
    bool first = true;
    for (const auto& element : split(list)) {
      if (element == name) continue;
      // A flag rather than text.empty(), since a kept first element may itself be empty: ",a" has
      // to stay ",a".
      if (!first) text += ",";
      text += element;
      first = false;
    }
  }
  common::ini_access(profile, "write", file, "flieall", "file", text, m.services.log());
  return false;
}

}  // namespace quorin
