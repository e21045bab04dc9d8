// The simple settings page's pickers, tabs, help link, special-timing link
// and close button.


#include "settings/Frm_set_center.h"
#include "settings/Settings_Simple.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

void Settings_Simple::Command3_Click(int index) {
  // The panel's background box is the full one's mirror; a refused name
  // leaves both as they were.
  const std::string previous = Text6[5].text();
  if (index == 1) Text6[5].set_text("");
  const Pick outcome = pick_picture(*this, s_, index);
  if (index == 0) return;
  if (outcome == Pick::backslash) Text6[5].set_text(previous);
  if (outcome != Pick::placed) return;
  Text6[5].set_text(Text1[5].text());
  (void)Text6[5].set_back_color(forms::kWindowBackgroundColor);
}

void Settings_Simple::Command4_Click(int index) { (void)pick_sound(*this, s_, index, kSimplePageRules); }

void Settings_Simple::Image2_Click(int index) {
  if (!raise_tab(*this, main_, index, kSimplePageRules)) return;
  Frame1.set_visible(index == 1);
  Picture7.set_visible(index == 2);
  Picture8.set_visible(index == 3);
  if (index == 2) Picture7.move(300, 535);
  if (index == 3) Picture8.move(300, 535);
}

void Settings_Simple::Image2_MouseMove(int index) { hover_tab(*this, main_, index, kSimplePageRules); }

void Settings_Simple::Lab_help_Click() { open_help_topic(s_, "4.5、精简设置.htm"); }

void Settings_Simple::Image1_Click() { open_special_timing(main_, kSimplePageRules); }

}  // namespace settings
