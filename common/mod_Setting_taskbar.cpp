#include "common/setting_flags.h"
#include "common/mod_Setting_taskbar.h"

#include <string>

#include "common/fun_ml.h"
#include "common/zhucebiao.h"

namespace common {

void hide_taskbar(platform::Services& s, ClockRunState& state) {
  std::int32_t hide = 0;
  std::string checkvalue;
  regfallback(s, [&](RegOps& ops) {
    ops.read_int(kVelmora, "HideTaskbar", hide);
    ops.read_text(kRIRorividez, "checkvalue", checkvalue);
  });
  // A missing or damaged copy of the settings never hides anything.
  if (text_length(checkvalue) <= 17) hide = 0;
  if (hide == 1 && SettingFlags(checkvalue).on(Check::time_limit)) s.desktop().hide_taskbar();
  state.taskbar_hidden = true;
}

void showrwl(platform::Services& s, ClockRunState& state) {
  if (!state.taskbar_hidden) return;
  state.taskbar_hidden = false;
  // The desktop remembers the panels it hid and brings back those alone; with
  // none hidden this changes nothing.
  s.desktop().restore_taskbar();
}

}  // namespace common
