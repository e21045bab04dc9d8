// The standard page's entry fields: number boxes with their spinners, the
// colour boxes and the picture and sound pickers.
#include <array>
#include <string>

#include "settings/Frm_set_center.h"
#include "settings/Settings_Standard.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

// The number boxes Text2(1..7), and K of their spinners (number = K - position).
const NumberRange& text2_range(int index) {
  static const std::array<const NumberRange*, 8> kRanges = {
      nullptr, &kHoursRange, &kMinutesRange, &kMinutesRange, &kAlarmRange, &kAlarmRange, &kAlarmRange,
      &kPageRangeStandard};
  return *kRanges[static_cast<std::size_t>(index)];
}

int spinner_k(int index) { return index == 1 ? 23 : index <= 3 ? 59 : 10000; }

}  // namespace

void Settings_Standard::Text2_KeyPress(int, int& key_ascii) { digit_key_filter(key_ascii); }

void Settings_Standard::Text1_KeyPress(int index, int& key_ascii) {
  if (index == 4 || index == 6) digit_key_filter(key_ascii);
}

void Settings_Standard::Text2_Change(int index) {
  if (index == 7 && Text2[7].text() == "1") return;
  const auto n = check_number_box(s_, Text2[index], text2_range(index));
  if (n && index <= 6) VScrol1[index].set_value(spinner_k(index) - *n);
}

void Settings_Standard::VScrol1_Change(int index) {
  Text2[index].set_text(std::to_string(spinner_k(index) - VScrol1[index].value()));
}

void Settings_Standard::Text1_LostFocus(int index) { check_entry_on_leave(*this, s_, index); }

void Settings_Standard::Text1_Click(int index) {
  if (choose_box_color(*this, s_, index) && index == 5) apply_hide_time_rule();
}

void Settings_Standard::Command3_Click(int index) {
  const Pick outcome = pick_picture(*this, s_, index);
  // Cancelled: the background box may have lost its picture.
  if (outcome == Pick::cancelled) apply_hide_time_rule();
  if (outcome != Pick::placed) return;
  if (index == 1) apply_hide_time_rule();
  toolkit().do_events();
}

void Settings_Standard::Command4_Click(int index) {
  if (pick_sound(*this, s_, index, kStandardPageRules)) toolkit().do_events();
}

}  // namespace settings
