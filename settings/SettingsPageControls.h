#pragma once
// The setting controls both settings pages carry under the same names and
// meanings: how a record is shown in them, and the handlers of those controls
// that work alike on both pages, with what differs between the pages passed
// in as PageRules.

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>

#include "common/setting_flags.h"
#include "platform/forms/color_text.h"
#include "platform/forms/colors.h"
#include "platform/forms/dialogs.h"
#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

class Frm_set_center;

// Where the two pages' shared handlers differ.
struct PageRules {
  const char* name;            // the page's name, as the options page is told it
  int tabs;                    // images of the tab strip, a hidden one included
  int switches_of_last_alarm;  // Check1(1..n), usable while the third alarm is on
  bool sound_pick_warns_several;  // the sound picker says that one file is wanted
};
inline constexpr PageRules kStandardPageRules{"Settings_Standard", 4, 2, true};
inline constexpr PageRules kSimplePageRules{"Settings_Simple", 3, 3, false};

// Tab image heights: the raised tab stands 25 twips higher.
inline constexpr double kPageTabHeight = 375;
inline constexpr double kRaisedPageTabHeight = 400;

inline constexpr const char* kPictureFileFilter = "图片文件(*.jpg),*.ico,*.bmp,*.gif)|*.jpg;*.ico;*.bmp;*.gif";
inline constexpr const char* kSoundFileFilter = "声音文件(*.wav),*.mp3|*.wav;*.mp3";

// Fills the duration and alarm boxes `Text2(1..6)`, the flag boxes `Check2`,
// `Check1` (all but `Check1(3)`), `Check3`, `Check4` and the option buttons
// `Option1(0..4)` of a settings page from the record. A flag character that
// is missing or no digit leaves its box as it is.
template <class Page>
void show_duration_and_flags(Page& p, const ClockSettings& r) {
  p.Text2[1].set_text(std::to_string(r.Time_all.hour()));
  p.Text2[2].set_text(std::to_string(r.Time_all.minute()));
  p.Text2[3].set_text(std::to_string(r.Time_all.second()));
  p.Text2[4].set_text(std::to_string(r.Time_one));
  p.Text2[5].set_text(std::to_string(r.Time_two));
  p.Text2[6].set_text(std::to_string(r.Time_three));
  const common::SettingFlags flags(r);
  const auto tick = [&](auto& box, common::Check position) {
    if (const auto v = flags.box(position)) box.set_value(*v);
  };
  for (int k = 1; k <= 4; ++k) tick(p.Check2[k], common::Check::time_limit + (k - 1));
  for (int i = 1; i <= 7; ++i) {
    if (i != 3) tick(p.Check1[i], common::Check::go_to_last_page + (i - 1));
  }
  for (int i = 0; i <= 8; ++i) tick(p.Check3[i], common::Check::blink_start + i);
  for (int i = 1; i <= 5; ++i) tick(p.Check4[i], common::Check::sound_start + (i - 1));
  for (int i = 0; i <= 4; ++i) {
    if (const auto v = flags.box(common::Opt::count_down + i)) p.Option1[i].set_value(*v != 0);
  }
}

// Fills the time-out action, the reminder window's place, picture and time,
// clears the second clock and the page number, and fills the face, font,
// size and colour lists (no selection in these yet).
template <class Page>
void show_lists_and_reminder(Page& p, platform::Services& s, const ClockSettings& r) {
  p.Combo1.clear();
  for (const char* item : {"转正计时", "结束放映", "退出PowerPoint"}) p.Combo1.add_item(item);
  const int end_event = std::abs(static_cast<int>(r.EndEvent));
  (void)p.Combo1.set_list_index(end_event < 3 ? end_event : 0);

  p.Text1[2].set_text("");
  p.Text2[7].set_text("0");

  p.Combo2.clear();
  for (const char* item : {"屏幕右下角", "屏幕左下角", "屏幕中间"}) p.Combo2.add_item(item);
  (void)p.Combo2.set_list_index(r.tellShowPos);

  p.Text1[3].set_text(r.tellShowpicture);
  p.Text1[4].set_text(std::to_string(r.tellShowtime));

  p.Combo3.clear();
  for (const char* item : {"水晶时钟", "透明时钟", "数字时钟", "进度条时钟"}) p.Combo3.add_item(item);
  add_face_fonts(s, p.Combo4);
  for (int size = 10; size <= 100; size += 5) p.Combo6.add_item(std::to_string(size));
  for (const std::string& name : color_names()) p.Combo7.add_item(name);
}

// The progress bar's height and colours and the reminder window's texts.
template <class Page>
void show_bar_and_texts(Page& p, const ClockSettings& r) {
  p.Text1[6].set_text(std::to_string(r.pichigh));
  (void)platform::forms::set_back_color_text(p.Text1[7], r.startcolor);
  (void)platform::forms::set_back_color_text(p.Text1[8], r.endcolor);
  p.Text5[0].set_text(r.tellprocesstext);
  p.Text5[1].set_text(r.tellShowtittle);
  p.Text5[2].set_text(r.tellShowtext);
}

// The record's background picture and colour in the background box; an
// empty record leaves the box as it is.
template <class Page>
void show_background(Page& p, const ClockSettings& r) {
  if (r.picturename.empty()) return;
  const auto parts = split_parts(r.picturename);
  p.Text1[5].set_text(parts[0]);
  if (parts.size() > 1) (void)platform::forms::set_back_color_text(p.Text1[5], parts[1]);
}

// A face without a background shows an empty box of the window colour.
template <class Page>
void clear_background(Page& p) {
  (void)p.Text1[5].set_back_color(platform::forms::kWindowBackgroundColor);
  p.Text1[5].set_text("");
}

// The places a face can take: the screen's corners or a place of the user's
// own for the glass and digital faces, the top or bottom edge for the bar.
template <class Page>
void fill_face_positions(Page& p, bool progress_bar) {
  if (progress_bar) {
    for (const char* item : {"屏幕上方", "屏幕下方"}) p.Combo5.add_item(item);
  } else {
    for (const char* item : {"屏幕右上角", "屏幕右下角", "屏幕左上角", "屏幕左下角", "自定义"}) p.Combo5.add_item(item);
  }
}

// An alarm counts only while the time limit is on as well.
template <class Page>
bool alarm_on(Page& p, int index) {
  return p.Check2[1].value() != 0 && p.Check2[index].value() != 0;
}

// The boxes a tick of `Check2(index)` makes usable: the duration boxes and
// the alarm ticks for the time limit, an alarm's seconds for its alarm, and
// the switches that go with the third alarm. The alarm rows themselves are
// the caller's to update after the time limit changed.
template <class Page>
void enable_by_alarm(Page& p, int index, const PageRules& rules) {
  const bool on = alarm_on(p, index);
  if (index == 1) {
    for (int i = 1; i <= 3; ++i) {
      p.Text2[i].set_enabled(on);
      p.VScrol1[i].set_enabled(on);
    }
    for (int i = 2; i <= 4; ++i) p.Check2[i].set_enabled(p.Check2[1].value() != 0);
  } else if (index >= 2 && index <= 4) {
    p.Text2[index + 2].set_enabled(on);
    p.VScrol1[index + 2].set_enabled(on);
    if (index == 4) {
      for (int i = 1; i <= rules.switches_of_last_alarm; ++i) p.Check1[i].set_enabled(on);
    }
  }
}

// Leaving the reminder window's time or the bar height checks its range.
template <class Page>
void check_entry_on_leave(Page& p, platform::Services& s, int index) {
  if (index == 4) check_box_on_leave(s, p.Text1[4], kShowTimeRange);
  if (index == 6) check_box_on_leave(s, p.Text1[6], kBarHeightRange);
}

// A click on the background (5) or a bar colour box (7, 8) offers the colour
// dialog; the chosen colour fills the box, and a background colour replaces
// the background picture. Nothing when no colour was chosen.
template <class Page>
std::optional<platform::forms::Color> choose_box_color(Page& p, platform::Services& s, int index) {
  if (index != 5 && index != 7 && index != 8) return std::nullopt;
  const auto chosen = s.toolkit().dialogs().choose_color(0);
  if (!chosen) return std::nullopt;
  if (index == 5) p.Text1[5].set_text("");
  (void)p.Text1[index].set_back_color(*chosen);
  return chosen;
}

// The picture pickers: the reminder window's picture (0) or the face's
// background (1), copied into the install folder's "picture" folder and named
// in its box; a chosen background drops the background colour. The outcome
// of the pick.
template <class Page>
Pick pick_picture(Page& p, platform::Services& s, int index) {
  platform::forms::TextBox& box = p.Text1[index == 0 ? 3 : 5];
  const std::string previous = box.text();
  box.set_text("");
  const Picked picked = pick_into_folder(s, kPictureFileFilter, "picture");
  // A refused name is the user's to change, not a reason to lose the box.
  if (picked.outcome == Pick::backslash) box.set_text(previous);
  if (!report_pick(s, picked, "没有加载图片")) return picked.outcome;
  box.set_text(picked.name);
  if (index == 1) (void)box.set_back_color(platform::forms::kWindowBackgroundColor);
  return Pick::placed;
}

// The sound picker of reminder row `index`: the chosen sound, copied into
// the "sounds" folder, named in the row's box. True when one was placed.
template <class Page>
bool pick_sound(Page& p, platform::Services& s, int index, const PageRules& rules) {
  const std::string previous = p.Text4[index].text();
  p.Text4[index].set_text("");
  const Picked picked = pick_into_folder(s, kSoundFileFilter, "sounds");
  if (picked.outcome == Pick::backslash) p.Text4[index].set_text(previous);
  if (picked.outcome == Pick::several && !rules.sound_pick_warns_several) return false;
  if (!report_pick(s, picked, "没有选择文件")) return false;
  p.Text4[index].set_text(picked.name);
  return true;
}

// Raises tab `index` of the strip and lowers the others; false when the strip
// has no such tab.
template <class Page, class Main>
bool raise_tab(Page& p, Main& main, int index, const PageRules& rules) {
  for (int i = 1; i <= rules.tabs; ++i) {
    p.Image2[i].move(p.Image2[i].left(), 45, p.Image2[i].width(), kPageTabHeight);
    p.Image2[i].set_picture(main.Image3[1].picture());
  }
  if (!p.Image2.contains(index)) return false;
  p.Image2[index].move(p.Image2[index].left(), 20, p.Image2[index].width(), kRaisedPageTabHeight);
  p.Image2[index].set_picture(main.Image3[3].picture());
  return true;
}

// The pointer over tab `index` lights it unless it is the raised one.
template <class Page, class Main>
void hover_tab(Page& p, Main& main, int index, const PageRules& rules) {
  for (int i = 1; i <= rules.tabs; ++i) {
    if (p.Image2[i].height() == kPageTabHeight) p.Image2[i].set_picture(main.Image3[1].picture());
  }
  if (p.Image2.contains(index) && p.Image2[index].height() == kPageTabHeight) {
    p.Image2[index].set_picture(main.Image3[2].picture());
  }
}

// "特殊计时": the main window makes room beside it and the preset library opens,
// told which page asked.
void open_special_timing(Frm_set_center& main, const PageRules& rules);

}  // namespace settings
