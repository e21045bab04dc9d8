// The standard page's face rules: each face type takes its own part of the
// face settings; the crystal face shows only hours, minutes and seconds; the
// time can start hidden only on a face with a background picture.
#include <string>
#include <vector>

#include "common/setting_flags.h"
#include "common/fun_ml.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Standard.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

// The face types that the rules of Combo3_Click tell apart. A name that is not in the list becomes
// other, which leaves the picture and bar groups enabled and the font group as it was.
enum class Face { crystal, transparent, digital, progress, other };

Face face_of(const std::string& name) {
  if (name == "水晶时钟") return Face::crystal;
  if (name == "透明时钟") return Face::transparent;
  if (name == "数字时钟") return Face::digital;
  if (name == "进度条时钟") return Face::progress;
  return Face::other;
}

// Unticks as well as hides, because the save reads the value of a hidden box too.
void hide_and_untick(forms::CheckBox& box) {
  box.set_visible(false);
  box.set_value(0);
}

}  // namespace

// Enables the control groups by the chosen face, then refills Combo5 and selects its position
// last, since the list is cleared first.
void Settings_Standard::Combo3_Click() {
  const ClockSettings& loaded = main_.record;
  Combo5.clear();
  std::vector<forms::Control*> picture_group = {&Label1[20], &Text1[5], &Command3[1]};
  std::vector<forms::Control*> font_group = {&Label1[21], &Combo4, &Label1[22], &Combo6, &Label1[23], &Combo7};
  std::vector<forms::Control*> bar_group = {&Label1[24], &Text1[6], &Label1[25], &Label1[26],
                                            &Text1[7],   &Label1[27], &Text1[8]};
  auto enable = [](const std::vector<forms::Control*>& group, bool on) {
    for (forms::Control* c : group) c->set_enabled(on);
  };
  enable(picture_group, true);
  enable(bar_group, true);

  // The position comes from the loaded record, not from the last choice in Combo5. The save writes
  // it third: face 2, position 3, size 8 and colour 1 give "213081". A missing digit counts as 0.
  int position = fontselect_digit(loaded.Fontselect, 3).value_or(0);

  const Face face = face_of(Combo3.text());
  if (face != Face::other) fill_face_positions(*this, face == Face::progress);
  switch (face) {
    case Face::crystal:
    case Face::transparent:
      enable(picture_group, false);
      enable(font_group, face == Face::transparent);
      clear_background(*this);
      enable(bar_group, false);
      if (face == Face::crystal) Option1[4].set_value(true);
      hide_and_untick(Check5);
      if (face == Face::crystal) {
        // Unticking runs Check1_Click(3), which stores second_screen as 0 at once, without waiting
        // for the save.
        hide_and_untick(Check1[3]);
      } else {
        Check1[3].set_visible(true);
      }
      break;
    case Face::digital:
      enable(picture_group, true);
      enable(font_group, true);
      show_background(*this, loaded);
      enable(bar_group, false);
      // Comes after show_background because the rule reads the text of Text1(5).
      apply_hide_time_rule();
      Check1[3].set_visible(true);
      break;
    case Face::progress:
      enable(picture_group, false);
      enable(font_group, false);
      show_background(*this, loaded);
      enable(bar_group, true);
      hide_and_untick(Check5);
      hide_and_untick(Check1[3]);
      // The progress face keeps positions 0 and 1 only; a stored 3 becomes 0.
      if (position > 1) position = 0;
      break;
    case Face::other:
      break;
  }
  Combo5.set_list_index(position);
}

// Takes the tick from the record, so each run replaces a tick the user has not saved yet.
void Settings_Standard::apply_hide_time_rule() {
  if (common::text_length(Text1[5].text()) >= 2) {
    // Only a "1" ticks it; a missing character does not.
    Check5.set_value(common::SettingFlags(main_.record).on(common::Check::hide_time) ? 1 : 0);
    Check5.set_visible(true);
  } else {
    Check5.set_value(0);
    Check5.set_visible(false);
  }
}

// Selecting option 4 runs this handler again with index 4, which fails the test and ends there.
void Settings_Standard::Option1_Click(int index) {
  if ((index == 2 || index == 3) && Combo3.list_index() == 0) {
    Option1[4].set_value(true);
    timed_message(s_, "水晶时钟仅支持时分秒格式", 1000);
  }
}

// The reset to 0 runs the handler again, but the value test stops it, so the message shows once.
void Settings_Standard::Check5_Click() {
  if (Check5.value() == 1 && Text1[5].text().empty()) {
    Check5.set_value(0);
    timed_message(s_, "仅支持加载图片的数字时钟隐藏时间", 2000);
  }
}

}  // namespace settings
