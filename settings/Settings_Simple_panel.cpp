// The simplified reminder panel of the simple settings page and the mirror
// handlers that keep it in step with the full controls.

#include "platform/convert/convert.h"
#include "settings/Settings_Simple.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

// Brings the panel in line with the full controls, then puts fixed values into several of those.
// The full controls must be loaded first, since their lists, ticks and texts are the source.
void Settings_Simple::simple_set() {
  Check5[1].set_value(Check4[1].value());
  Check5[5].set_value(Check4[5].value());
  for (int i = 1; i <= 3; ++i) Check7[i].set_value(Check3[i].value());
  for (int i = 1; i <= 5; ++i) place_focus_frame(Shape6[i], Text6[i]);

  Combo8.clear();
  // Only the first three entries of Combo1 are taken over, so a later selection has no counterpart
  // here: index 4 is shown as entry 0.
  for (int i = 0; i <= 2 && i < Combo1.list_count(); ++i) Combo8.add_item(Combo1.list(i));
  Combo9.clear();
  for (int i = 0; i < Combo6.list_count(); ++i) Combo9.add_item(Combo6.list(i));
  Combo10.clear();
  for (int i = 0; i < Combo7.list_count(); ++i) Combo10.add_item(Combo7.list(i));
  (void)Combo8.set_list_index(Combo1.list_index() < 3 ? Combo1.list_index() : 0);
  if (Combo6.list_index() >= 0) (void)Combo9.set_list_index(Combo6.list_index());
  if (Combo7.list_index() >= 0) (void)Combo10.set_list_index(Combo7.list_index());

  // The caption is the mark Check3_Click leaves. When this tick changes, Check5_Click spreads it
  // over Check3 5 to 8, so one ticked window box can end as four.
  Check5[6].set_value(platform::convert::leading_number(Label3[1].caption()) == 1 ? 1 : 0);
  Check5[7].set_value(Check1[4].value());
  Check5[8].set_value(Check1[6].value());
  if (Combo3.list_index() == 1) Check5[9].set_value(1);

  for (int i = 1; i <= 3; ++i) Text6[i].set_text(Text2[i + 3].text());
  Text6[4].set_text(Text5[0].text());
  Text6[5].set_text(Text1[5].text());
  (void)Text6[5].set_back_color(Text1[5].back_color());

  // The loaded values of these controls are replaced, not mirrored. apply_settings reads the same
  // controls, so the fixed values are what gets stored unless they are changed afterwards.
  Check1[1].set_value(0);
  Check1[5].set_value(0);
  for (int i = 2; i <= 4; ++i) Check5[i].set_value(Check2[i].value());
  Option1[3].set_value(true);
  Text1[4].set_text("3");
  const char* sounds[] = {"start.wav", "Timeout.wav", "Timeout.wav", "Timeout.wav", "Stop.wav"};
  for (int i = 0; i <= 4; ++i) Text4[i].set_text(sounds[i]);
  Text5[1].set_text("Zorvia");
  Text5[2].set_text("时间到");
  (void)Combo4.set_text(record_.clockFont);
  (void)Combo5.set_list_index(4);
}

void Settings_Simple::Check5_Click(int index) {
  switch (index) {
    case 1:
    case 5:
      Check4[index].set_value(Check5[index].value());
      break;
    case 2:
    case 3:
    case 4: {
      Check4[index].set_value(Check5[index].value());
      Check2[index].set_value(Check5[index].value());
      // Runs after the two copies and so has the final say over any enabling done by Check2_Click:
      // the panel row follows the main tick Check2[1]. Index 3 governs Text6[2] and Check7[2].
      const bool limit_on = Check2[1].value() != 0;
      Text6[index - 1].set_enabled(limit_on);
      Check7[index - 1].set_enabled(limit_on);
      break;
    }
    case 6:
      for (int i = 5; i <= 8; ++i) Check3[i].set_value(Check5[6].value());
      break;
    case 7:
      Check1[4].set_value(Check5[7].value());
      break;
    case 8:
      Check1[6].set_value(Check5[8].value());
      break;
    case 9:
      // The face is switched first because Combo3_Click refreshes Text1[5], which is read further
      // down. That handler calls back into this case, but the selection is already made by then,
      // so the second pass raises no further click.
      if (Check5[9].value() == 1) {
        (void)Combo3.set_list_index(1);
        Command5.set_enabled(false);
        Text6[5].set_enabled(false);
        Text6[5].set_text("");
      } else {
        (void)Combo3.set_list_index(2);
        Command5.set_enabled(true);
        Text6[5].set_enabled(true);
        Text6[5].set_text(Text1[5].text());
      }
      (void)Text6[5].set_back_color(Text1[5].back_color());
      break;
    default:
      break;
  }
}

void Settings_Simple::Check7_Click(int index) { Check3[index].set_value(Check7[index].value()); }

// Panel boxes 1 to 3 stand for the full alarm boxes 4 to 6, hence the offset of 3. Text2_Change
// copies the text back, and the exchange stops once both boxes are equal.
void Settings_Simple::Text6_Change(int index) {
  if (index >= 1 && index <= 3) {
    Text2[index + 3].set_text(Text6[index].text());
  } else if (index == 4) {
    Text5[0].set_text(Text6[4].text());
  } else if (index == 5) {
    Text1[5].set_text(Text6[5].text());
  }
}

void Settings_Simple::Text6_Click(int index) {
  if (index == 4) Text5[0].set_text(Text6[4].text());
  if (index == 5) Text1_Click(5);
}

void Settings_Simple::Text6_LostFocus(int index) {
  if (index >= 1 && index <= 3) {
    Text6[index].set_text(std::to_string(whole_leading_number(Text6[index].text()).value_or(0)));
  } else if (index == 4) {
    Text5[0].set_text(Text6[4].text());
  }
}

void Settings_Simple::Check1_Click(int index) {
  if (index == 4) Check5[7].set_value(Check1[4].value());
  if (index == 6) Check5[8].set_value(Check1[6].value());
}

// The mark is set but not withdrawn here: unticking a box leaves the caption at 1 for simple_set
// to read.
void Settings_Simple::Check3_Click(int index) {
  if (index >= 5 && index <= 8 && Check3[index].value() == 1) Label3[1].set_caption("1");
}

void Settings_Simple::Check4_Click(int index) { Check5[index].set_value(Check4[index].value()); }

void Settings_Simple::Text5_Change(int index) {
  if (index == 0) Text6[4].set_text(Text5[0].text());
}

}  // namespace settings
