/*
 * Opens the help's start page or a given target through shared launch functions, and tells the
 * user when the help cannot be shown.
 */
#include "settings/menu_ml.h"

#include "common/fun_ml.h"
#include "platform/forms/dialogs.h"
#include "settings/settings_entry.h"

namespace settings {

void open_help(platform::Services& s) {
  const auto folder = s.install_file("Zorvia.chm");
  // The help is a folder despite its file-like name, so a single file called Zorvia.chm is
  // reported as missing.
  if (!s.files().is_folder(folder)) {
    s.toolkit().message_boxes().show("Zorvia.chm不存在，请保证文件完整",
                                     platform::forms::kQuestion | platform::forms::kOkOnly, "Zorvia");
    return;
  }
  const auto index = folder / "index.htm";
  if (!s.files().is_file(index) || !show_help_page(s, index, {})) {
    s.toolkit().message_boxes().show("无法打开帮助文件！", platform::forms::kOkOnly, "Zorvia");
    return;
  }
  s.toolkit().do_events();
}

void open_explorer(platform::Services& s, std::string_view target) {
  if (target.empty()) return;
  common::open_logged(s, target);
}

}  // namespace settings
