// The standard page's entry fields: number boxes with their spinners, the
// colour boxes and the picture and sound pickers.
#include <array>
#include <string>

#include "settings/Frm_set_center.h"
#include "settings/Settings_Standard.h"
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

constexpr const char* kPictureFilter = "图片文件(*.jpg),*.ico,*.bmp,*.gif)|*.jpg;*.ico;*.bmp;*.gif";
constexpr const char* kSoundFilter = "声音文件(*.wav),*.mp3|*.wav;*.mp3";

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

void Settings_Standard::Text1_LostFocus(int index) {
  if (index == 4) check_box_on_leave(s_, Text1[4], kShowTimeRange);
  if (index == 6) check_box_on_leave(s_, Text1[6], kBarHeightRange);
}

void Settings_Standard::Text1_Click(int index) {
  if (index != 5 && index != 7 && index != 8) return;
  const auto chosen = toolkit().dialogs().choose_color(0);
  if (!chosen) return;
  if (index == 5) {
    Text1[5].set_text("");
    Text1[5].set_back_color(*chosen);
    apply_hide_time_rule();
    return;
  }
  Text1[index].set_back_color(*chosen);
}

void Settings_Standard::Command3_Click(int index) {
  forms::TextBox& box = Text1[index == 0 ? 3 : 5];
  box.set_text("");
  const Picked picked = pick_into_folder(s_, kPictureFilter, "picture");
  switch (picked.outcome) {
    case Pick::cancelled:
      page_message(s_, "没有加载图片", forms::kQuestion);
      apply_hide_time_rule();
      return;
    case Pick::several:
      timed_message(s_, "请只选择一个文件", 800);
      return;
    case Pick::skipped:
      return;
    case Pick::failed:
      timed_message(s_, "没有进行选择", 800);
      return;
    case Pick::placed:
      break;
  }
  box.set_text(picked.name);
  if (index == 1) {
    box.set_back_color(forms::kWindowBackgroundColor);
    apply_hide_time_rule();
  }
  toolkit().do_events();
}

void Settings_Standard::Command4_Click(int index) {
  Text4[index].set_text("");
  const Picked picked = pick_into_folder(s_, kSoundFilter, "sounds");
  switch (picked.outcome) {
    case Pick::cancelled:
      page_message(s_, "没有选择文件", forms::kQuestion);
      return;
    case Pick::several:
      timed_message(s_, "请只选择一个文件", 800);
      return;
    case Pick::skipped:
      return;
    case Pick::failed:
      timed_message(s_, "没有进行选择", 800);
      return;
    case Pick::placed:
      break;
  }
  Text4[index].set_text(picked.name);
  toolkit().do_events();
}

}  // namespace settings
