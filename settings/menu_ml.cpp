#include "settings/menu_ml.h"

#include "common/fun_ml.h"
#include "platform/forms/dialogs.h"

namespace settings {

void open_help(platform::Services& s) {
  const auto folder = s.install_file("Zorvia.chm");
  const auto index = folder / "index.htm";
  if (!s.files().is_file(index)) {
    s.toolkit().message_boxes().show("Zorvia.chm不存在，请保证文件完整",
                                     platform::forms::kQuestion | platform::forms::kOkOnly, "Zorvia");
    return;
  }
  common::open_logged(s, index.string());
  s.toolkit().do_events();
}

void open_explorer(platform::Services& s, std::string_view target) {
  if (target.empty()) return;
  common::open_logged(s, target);
}

}  // namespace settings
