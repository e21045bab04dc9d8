/*
 * Tells whether a presentation program is open by looking for its windows and processes, and
 * separately strips program names and state marks from a window title to get the document name.
 */
#include "settings/ppt_open_check.h"

#include <array>

#include "common/fun_ml.h"
#include "common/ppt_open_check.h"

namespace settings {

bool is_presentation_open(platform::Services& s) {
  for (std::string_view key : {"powerpoint03", "powerpoint07", "powerpoint10"}) {
    if (common::find_app_window(s, key, false)) return true;
  }
  // A "wpp" window alone is not enough: the presentation process must run, or the WPS process with
  // at least one document open.
  if (!common::find_app_window(s, "wpp", false)) return false;
  if (common::is_process_running(s, common::kWppProcess)) return true;
  return !common::wps_document_names(s).empty() && common::is_process_running(s, common::kWpsProcess);
}

std::string edit_title_to_name(std::string title) {
  for (std::string_view w : {"(产品激活失败)", " (Product Activation Failed)", " Preview"}) common::remove_all(title, w);
  std::string s = title;
  if (!common::remove_all(s, "Microsoft PowerPoint - ") && !common::remove_all(s, " - Microsoft PowerPoint")) {
    common::remove_all(s, " - PowerPoint");
  }
  // Order matters: "* - WPS 演示" goes before " - WPS 演示", or the asterisk would stay behind.
  static constexpr std::array<std::string_view, 11> kMarks = {
      "* - WPS 演示", " - WPS 演示", " - WPS 2019", "- Spreadsheets", "* [兼容模式]", "[Compatibility Mode]",
      "[兼容模式]",   "[只读]",      "[Read-Only]", "(只读)",         "(Read-only)"};
  for (auto m : kMarks) common::remove_all(s, m);
  const auto trim = [](std::string& t) {
    const auto a = t.find_first_not_of(' ');
    t = a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
  };
  trim(s);
  // "[deck.pptx]" becomes "deck.pptx"; the second trim takes blanks that stood inside the
  // brackets.
  if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
  trim(s);
  return s;
}

}  // namespace settings
