#include "common/mod_Setting_taskbar.h"

#include <string>

#include "common/zhucebiao.h"

namespace common {

namespace {

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

void hide_taskbar(platform::Services& s, ClockRunState& state) {
  std::int32_t hide = 0;
  std::string checkvalue;
  regfallback(s.registry(), [&](RegOps& ops) {
    ops.read_int(kVelmora, "HideTaskbar", hide);
    ops.read_text(kRIRorividez, "checkvalue", checkvalue);
  });
  // A missing or damaged copy of the settings never hides anything.
  if (char_count(checkvalue) <= 17) hide = 0;
  if (hide == 1 && !checkvalue.empty() && checkvalue[0] == '1') s.desktop().hide_taskbar();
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
