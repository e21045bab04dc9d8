// Number entry of the simple settings page: the duration, alarm and page
// boxes with their upside-down spin bars, the reminder and progress-height
// boxes, the colour boxes, and the enabling of the rows by their ticks.

#include <array>
#include <cmath>

#include "common/fun_ml.h"
#include "platform/convert/convert.h"
#include "settings/Settings_Simple.h"
#include "settings/simple_page_rules.h"

namespace settings {

namespace convert = platform::convert;

namespace {

struct NumberBox {
  double min;
  double max;
  const char* message;
  const char* reset;
  int top;  // the box's value is top − the bar's value
};

// Text2(1) to Text2(7).
constexpr std::array<NumberBox, 8> kText2 = {{{0, 0, "", "", 0},
                                              {0, 23, "取值范围0-23之间", "0", 23},
                                              {0, 59, "取值范围0-59之间", "0", 59},
                                              {0, 59, "取值范围0-59之间", "0", 59},
                                              {1, 9999, "取值范围1-9999秒之间", "60", 10000},
                                              {1, 9999, "取值范围1-9999秒之间", "60", 10000},
                                              {1, 9999, "取值范围1-9999秒之间", "60", 10000},
                                              {2, 999, "取值范围2-999之间", "2", 1000}}};

constexpr int kRangeMessageMs = 1000;

int text_chars(const std::string& text) { return static_cast<int>(common::text_length(text)); }

}  // namespace

bool Settings_Simple::alarm_on(int index) const {
  return Check2[1].value() != 0 && Check2[index].value() != 0;
}

void Settings_Simple::Check2_Click(int index) {
  switch (index) {
    case 1: {
      const bool on = alarm_on(1);
      for (int i = 1; i <= 3; ++i) {
        Text2[i].set_enabled(on);
        VScrol1[i].set_enabled(on);
      }
      for (int i = 2; i <= 4; ++i) {
        Check2[i].set_enabled(Check2[1].value() != 0);
        Check5[i].set_enabled(Check2[1].value() != 0);
      }
      for (int i = 2; i <= 4; ++i) Check2_Click(i);
      break;
    }
    case 2:
    case 3:
    case 4: {
      const bool on = alarm_on(index);
      Text2[index + 2].set_enabled(on);
      VScrol1[index + 2].set_enabled(on);
      Text6[index - 1].set_enabled(on);
      Check7[index - 1].set_enabled(on);
      if (index == 4) {
        for (int i = 1; i <= 3; ++i) Check1[i].set_enabled(on);
      }
      break;
    }
    default:
      break;
  }
}

void Settings_Simple::Text2_Change(int index) {
  TextBox& box = Text2[index];
  const std::string text = box.text();
  if (text.empty()) return;
  if (index == 7 && Text1[2].text().empty()) {
    box.set_text("0");
    return;
  }
  const NumberBox& rule = kText2[static_cast<std::size_t>(index)];
  // Text that is no number (pasted) counts as the number it begins with.
  const double number = convert::leading_number(text);
  if (!(number >= rule.min && number <= rule.max)) {
    timed_message(s_, rule.message, kRangeMessageMs);
    box.set_text(rule.reset);
    box.set_sel_start(text_chars(box.text()));
  } else {
    box.set_text(std::to_string(static_cast<int>(std::floor(number))));
  }
  const double now = convert::leading_number(box.text());
  if (now >= rule.min && now <= rule.max) (void)VScrol1[index].set_value(rule.top - static_cast<int>(now));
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
  const NumberBox& rule = kText2[static_cast<std::size_t>(index)];
  Text2[index].set_text(std::to_string(rule.top - VScrol1[index].value()));
}

void Settings_Simple::Text1_LostFocus(int index) {
  if (index != 4 && index != 6) return;
  const double min = index == 4 ? 2 : 10;
  const double max = index == 4 ? 30 : 200;
  const char* reset = index == 4 ? "3" : "30";
  const auto number = number_of_whole_text(Text1[index].text());
  if (!number) {
    Text1[index].set_text(reset);
    return;
  }
  if (*number < min || *number > max) {
    timed_message(s_, index == 4 ? "取值范围2-30之间" : "取值范围10-200之间", kRangeMessageMs);
    Text1[index].set_text(reset);
  }
}

void Settings_Simple::Text1_Click(int index) {
  if (index != 5 && index != 7 && index != 8) return;
  const auto chosen = s_.toolkit().dialogs().choose_color(0);
  if (!chosen) return;
  if (index == 5) {
    Text1[5].set_text("");
    Text6[5].set_text("");
    (void)Text1[5].set_back_color(*chosen);
    (void)Text6[5].set_back_color(*chosen);
  } else {
    (void)Text1[index].set_back_color(*chosen);
  }
}

}  // namespace settings
