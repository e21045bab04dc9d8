// Number entry of the simple settings page: the duration, alarm and page
// boxes with their upside-down spin bars, the reminder and progress-height
// boxes, the colour boxes, and the enabling of the rows by their ticks.

#include <array>

#include "common/fun_ml.h"
#include "settings/Settings_Simple.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

namespace {

// The boxes' ranges and the top value each box's spin bar counts down from
// (the box shows top − bar), by index 1 to 7.
constexpr std::array<const NumberRange*, 8> kRanges = {nullptr,       &kHoursRange, &kMinutesRange, &kMinutesRange,
                                                       &kAlarmRange,  &kAlarmRange, &kAlarmRange,   &kPageRangeSimple};
constexpr std::array<int, 8> kBarTop = {0, 23, 59, 59, 10000, 10000, 10000, 1000};

int text_chars(const std::string& text) { return static_cast<int>(common::text_length(text)); }

}  // namespace

void Settings_Simple::Check2_Click(int index) {
  enable_by_alarm(*this, index, kSimplePageRules);
  if (index == 1) {
    // The panel's alarm ticks follow the full ones.
    for (int i = 2; i <= 4; ++i) Check5[i].set_enabled(Check2[1].value() != 0);
    for (int i = 2; i <= 4; ++i) Check2_Click(i);
  } else if (index >= 2 && index <= 4) {
    const bool on = alarm_on(*this, index);
    Text6[index - 1].set_enabled(on);
    Check7[index - 1].set_enabled(on);
  }
}

void Settings_Simple::Text2_Change(int index) {
  TextBox& box = Text2[index];
  if (box.text().empty()) return;
  if (index == 7 && Text1[2].text().empty()) {
    box.set_text("0");
    return;
  }
  const auto number = check_number_box(s_, box, *kRanges[static_cast<std::size_t>(index)]);
  if (number) (void)VScrol1[index].set_value(kBarTop[static_cast<std::size_t>(index)] - *number);
  if (index >= 4 && index <= 6) {
    TextBox& mirror = Text6[index - 3];
    mirror.set_text(box.text());
    mirror.set_sel_start(text_chars(mirror.text()));
  }
}

void Settings_Simple::Text2_LostFocus(int index) {
  Text2[index].set_text(std::to_string(whole_leading_number(Text2[index].text()).value_or(0)));
}

void Settings_Simple::VScrol1_Change(int index) {
  Text2[index].set_text(std::to_string(kBarTop[static_cast<std::size_t>(index)] - VScrol1[index].value()));
}

void Settings_Simple::Text1_LostFocus(int index) { check_entry_on_leave(*this, s_, index); }

void Settings_Simple::Text1_Click(int index) {
  const auto chosen = choose_box_color(*this, s_, index);
  if (!chosen || index != 5) return;
  // The panel's background box shows the same colour.
  Text6[5].set_text("");
  (void)Text6[5].set_back_color(*chosen);
}

}  // namespace settings
