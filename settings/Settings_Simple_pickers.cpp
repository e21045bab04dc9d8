// The simple settings page's pickers, tabs, help link, special-timing link
// and close button.

#include <cmath>

#include "platform/forms/dialogs.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Simple.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

constexpr const char* kPictureFilter = "图片文件(*.jpg),*.ico,*.bmp,*.gif)|*.jpg;*.ico;*.bmp;*.gif";
constexpr const char* kSoundFilter = "声音文件(*.wav),*.mp3|*.wav;*.mp3";
constexpr int kPickerMessageMs = 800;

}  // namespace

void Settings_Simple::Command3_Click(int index) {
  if (index == 0) {
    Text1[3].set_text("");
  } else {
    Text1[5].set_text("");
    Text6[5].set_text("");
  }
  const Picked pick = pick_into_folder(s_, kPictureFilter, "picture");
  switch (pick.outcome) {
    case Pick::cancelled:
      page_message(s_, "没有加载图片", forms::kQuestion | forms::kOkOnly);
      return;
    case Pick::several:
      timed_message(s_, "请只选择一个文件", kPickerMessageMs);
      return;
    case Pick::failed:
      timed_message(s_, "没有进行选择", kPickerMessageMs);
      return;
    case Pick::skipped:
      return;
    case Pick::placed:
      break;
  }
  if (index == 0) {
    Text1[3].set_text(pick.name);
    return;
  }
  Text1[5].set_text(pick.name);
  Text6[5].set_text(pick.name);
  (void)Text1[5].set_back_color(forms::kWindowBackgroundColor);
  (void)Text6[5].set_back_color(forms::kWindowBackgroundColor);
}

void Settings_Simple::Command4_Click(int index) {
  Text4[index].set_text("");
  const Picked pick = pick_into_folder(s_, kSoundFilter, "sounds");
  switch (pick.outcome) {
    case Pick::cancelled:
      page_message(s_, "没有选择文件", forms::kQuestion | forms::kOkOnly);
      return;
    case Pick::failed:
      timed_message(s_, "没有进行选择", kPickerMessageMs);
      return;
    case Pick::several:
    case Pick::skipped:
      return;
    case Pick::placed:
      Text4[index].set_text(pick.name);
      return;
  }
}

void Settings_Simple::Image2_Click(int index) {
  for (int i = 1; i <= 3; ++i) {
    Image2[i].move(Image2[i].left(), 45, Image2[i].width(), 375);
    Image2[i].set_picture(main_.Image3[1].picture());
  }
  Image2[index].move(Image2[index].left(), 20, Image2[index].width(), 400);
  Image2[index].set_picture(main_.Image3[3].picture());
  Frame1.set_visible(index == 1);
  Picture7.set_visible(index == 2);
  Picture8.set_visible(index == 3);
  if (index == 2) Picture7.move(300, 535);
  if (index == 3) Picture8.move(300, 535);
}

void Settings_Simple::Image2_MouseMove(int index) {
  for (int i = 1; i <= 3; ++i) {
    if (Image2[i].height() == 375) Image2[i].set_picture(main_.Image3[1].picture());
  }
  if (Image2[index].height() == 375) Image2[index].set_picture(main_.Image3[2].picture());
}

void Settings_Simple::Lab_help_Click() { open_help_topic(s_, "4.5、精简设置.htm"); }

void Settings_Simple::Image1_Click() {
  main_.about().Lab_set.set_caption("Settings_Simple");
  const double screen_w = toolkit().primary_screen_px().width() * forms::Toolkit::twips_per_pixel_x();
  const double x = std::nearbyint((screen_w - main_.width() - 6900) / 2 - 1000);
  // The place is a 16-bit value; one that does not fit counts as 0.
  const double place = x > 0 && x <= 32767 ? x : 150;
  main_.move(place, main_.top());
  if (main_.show_preset_library) main_.show_preset_library();
}

}  // namespace settings
