// The face rules of the simple settings page: each change of the face list
// refills the position list and switches the background, font and progress
// controls the face uses.

#include "platform/forms/color_text.h"
#include "platform/forms/colors.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Simple.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

namespace forms = platform::forms;

// Rebuilds the position list and the enabled states from scratch for the chosen face. Both control
// groups start enabled, and each branch then switches off what its face does not use. With nothing
// selected it stops early, leaving the position list empty and both groups enabled.
void Settings_Simple::Combo3_Click() {
  const auto enable = [](std::initializer_list<forms::Control*> controls, bool on) {
    for (forms::Control* c : controls) c->set_enabled(on);
  };
  const std::initializer_list<forms::Control*> background = {&Label1[20], &Text1[5], &Command3[1]};
  const std::initializer_list<forms::Control*> progress = {&Label1[24], &Text1[6], &Label1[25], &Label1[26],
                                                           &Text1[7],  &Label1[27], &Text1[8]};
  const std::initializer_list<forms::Control*> font = {&Combo4, &Combo6, &Combo7};

  Combo5.clear();
  enable(background, true);
  enable(progress, true);

  // The stored position and background of the in-memory record.
  int position = whole_leading_number(record_.Fontselect.size() >= 3 ? record_.Fontselect.substr(2, 1) : "").value_or(0);
  const auto glass_positions = [this] { fill_face_positions(*this, false); };

  const std::string face = Combo3.text();
  if (Combo3.list_index() < 0) return;
  if (face == "水晶时钟") {
    glass_positions();
    enable(background, false);
    (void)Combo4.set_list_index(2);
    Combo4.set_enabled(false);
    Combo6.set_enabled(false);
    (void)Combo7.set_list_index(0);
    Combo7.set_enabled(false);
    clear_background(*this);
    enable(progress, false);
    (void)Combo5.set_list_index(4);
  } else if (face == "透明时钟") {
    glass_positions();
    enable(background, false);
    enable(font, true);
    clear_background(*this);
    enable(progress, false);
    // The direct call after the assignment is needed because giving a tick the value it already
    // has raises nothing; this way Check5_Click brings the panel's background box and button in
    // line in either case. The chain ends there, since selecting the same list entry again raises
    // no click.
    Check5[9].set_value(1);
    Check5_Click(9);
    (void)Combo5.set_list_index(4);
  } else if (face == "数字时钟") {
    glass_positions();
    enable(background, true);
    enable(font, true);
    show_background(*this, record_);
    enable(progress, false);
    Check5[9].set_value(0);
    Check5_Click(9);
    (void)Combo5.set_list_index(4);
  } else if (face == "进度条时钟") {
    fill_face_positions(*this, true);
    enable(background, false);
    enable(font, false);
    show_background(*this, record_);
    enable(progress, true);
    // The position is the third character of Fontselect, and this face accepts only 0 or 1. A
    // record of 214050, saved with another face, gives 4, which becomes 0; 311050 gives 1, which
    // is kept.
    if (position > 1 || position < 0) position = 0;
    (void)Combo5.set_list_index(position);
  }
}

}  // namespace settings
