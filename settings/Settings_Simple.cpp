// The simple settings page: its controls, their layout and the load.

#include "settings/Settings_Simple.h"

#include <array>

#include "platform/forms/color_text.h"

#include "platform/convert/convert.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/SettingsPageControls.h"
#include "settings/settings_entry.h"
#include "settings/simple_page_rules.h"

namespace settings {

namespace forms = platform::forms;
namespace convert = platform::convert;

namespace {

constexpr forms::Color kWhite = 0x00FFFFFF;
// The name fits the value with blue in the third byte, 0x00BBGGRR: C0 of blue, no green, no red.
constexpr forms::Color kHeadingBlue = 0x00C00000;

// Labels share a height of 300, so a caller gives place and width; the default width of 600 suits
// captions of two characters.
void caption_at(forms::Label& label, const char* caption, double left, double top, double width = 600) {
  label.set_caption(caption);
  label.set_back_style(0);
  label.move(left, top, width, 300);
}

void check_at(forms::CheckBox& box, const char* caption, double left, double top, double width) {
  box.set_caption(caption);
  box.set_back_color(kWhite);
  box.move(left, top, width, 300);
}

void option_at(forms::OptionButton& box, const char* caption, double left, double top, double width) {
  box.set_caption(caption);
  box.set_back_color(kWhite);
  box.move(left, top, width, 300);
}

// The drop-down lists of both columns go through here, so they share one style and a height of
// 330, the height of the text boxes beside them.
void list_at(forms::ComboBox& list, double left, double top, double width) {
  list.set_style(2);
  list.move(left, top, width, 330);
}

}  // namespace

// The layout comes before the handlers, so the default values it writes into options, boxes and
// spin bars run none of this page's code. The stored settings are not read here but in Form_Load,
// when the form loads. The handlers capture `this`, so the page must stay at its address while
// they are connected.
Settings_Simple::Settings_Simple(Frm_set_center& main)
    : Form(main.toolkit(), "Settings_Simple"), main_(main), s_(main.services()), record_(main.record) {
  layout();
  connect_handlers();
  on_load = [this] { Form_Load(); };
}

// Places two sets of controls: a short visible column, and to its right the full set that the
// shared page templates read and fill by name. Removing a control from the far column would break
// those templates even though the user doesn't see it. Small coordinates count from a control's
// container, which is why several controls can share a place such as 120, 90.
void Settings_Simple::layout() {
  set_caption("精简设置");
  set_border_style(forms::BorderStyle::None);
  set_back_color(kWhite);
  // These bounds decide what is in view: Picture8, with its top at 7920, starts below the bottom
  // edge at 7785, and the full-control column, from 8280 on, starts right of the edge at 7320.
  move(0, 0, 7320, 7785);

  // ---- visible column ----
  const std::array<const char*, 4> headings = {"限时", "提醒", "播放", "时钟"};
  // Each heading stands 200 to 270 above its box: 160 over Picture9 at 360, 960 over Picture10 at
  // 1230. Picture11 has no heading of its own and belongs to the second one.
  const std::array<double, 4> heading_tops = {160, 960, 4300, 5130};
  for (int i = 0; i < 4; ++i) {
    auto& h = Label2[i];
    caption_at(h, headings[static_cast<std::size_t>(i)], 480, heading_tops[static_cast<std::size_t>(i)], 900);
    h.set_font_bold(true);
    h.set_fore_color(kHeadingBlue);
  }
  for (PictureBox* p : {&Picture9, &Picture10, &Picture11, &Picture12, &Picture13, &Picture8}) {
    p->set_back_color(kWhite);
  }
  Picture9.move(360, 360, 6600, 500);
  Picture10.move(360, 1230, 6600, 2000);
  Picture11.move(360, 3620, 6600, 500);
  Picture12.move(360, 4530, 6600, 500);
  Picture13.move(360, 5350, 6600, 1000);
  Picture8.move(360, 7920, 6600, 500);

  // Duration row.
  check_at(Check2[1], "计时时长", 120, 90, 1200);
  const std::array<const char*, 3> units = {"时", "分", "秒"};
  for (int i = 1; i <= 3; ++i) {
    // Each unit takes 1020: for minutes (i = 2) the box starts at 2400, its spin bar at 2900 and
    // the unit label at 3180, leaving 3420 for the seconds.
    const double x = 1380 + (i - 1) * 1020;
    Text2[i].move(x, 60, 500, 330);
    VScrol1[i].move(x + 500, 60, 240, 330);
    caption_at(Label1[i], units[static_cast<std::size_t>(i - 1)], x + 780, 90, 240);
  }
  option_at(Option1[0], "倒计时", 4560, 90, 1000);
  option_at(Option1[1], "正计时", 5580, 90, 1000);

  // Sounds, alarm seconds, blinking.
  check_at(Check5[1], "开始声音提醒", 120, 60, 2000);
  const std::array<Label*, 3> sound_labels = {&Label8, &Label9, &Label11};
  for (int i = 1; i <= 3; ++i) {
    // The rows fall at 440, 820 and 1200, and the time-out tick below goes on with the same step
    // at 1580. Alarm i has its sound tick in Check5[i + 1] but its seconds in Text6[i] and its
    // blinking in Check7[i].
    const double y = 440 + (i - 1) * 380;
    check_at(Check5[i + 1], ("报警" + std::to_string(i) + "余").c_str(), 120, y, 1000);
    Text6[i].move(1140, y - 30, 700, 330);
    caption_at(*sound_labels[static_cast<std::size_t>(i - 1)], "秒声音提醒", 1900, y, 1300);
    check_at(Check7[i], "闪烁", 3300, y, 900);
  }
  check_at(Check5[5], "超时声音提醒", 120, 1580, 2000);

  // Text reminder.
  check_at(Check5[6], "文字提醒：您的", 120, 90, 1700);
  Text6[4].move(1840, 60, 1000, 330);
  caption_at(Label3[0], "还剩(   )分钟", 2900, 90, 1400);
  // The reminder-window flag lives in this label's caption; it is not shown.
  caption_at(Label3[1], "", 4400, 90, 300);
  Label3[1].set_visible(false);

  // Time-out action, pause, no time switch.
  caption_at(Label4, "超时动作", 120, 100, 900);
  list_at(Combo8, 1040, 60, 1800);
  check_at(Check5[7], "暂停计时", 3100, 90, 1300);
  check_at(Check5[8], "不切换时间", 4500, 90, 1500);

  // Size, colour, transparent background, background picture.
  caption_at(Label5, "大小", 120, 100, 500);
  list_at(Combo9, 640, 60, 900);
  caption_at(Label6, "颜色", 1800, 100, 500);
  list_at(Combo10, 2320, 60, 1000);
  check_at(Check5[9], "透明背景", 3600, 90, 1300);
  Text6[5].move(640, 520, 2680, 330);
  Command5.set_caption("..");
  Command5.move(3360, 520, 400, 330);

  // Display formats (brought into view by the third tab).
  option_at(Option1[2], "59(秒)", 120, 90, 1500);
  option_at(Option1[3], "59:59(分秒)", 1700, 90, 1800);
  option_at(Option1[4], "23:59:59(时分秒)", 3600, 90, 2400);
  // Two separate choices, each with its own default: options 0 and 1 give the counting direction,
  // 2 to 4 the display format. The load replaces them from the record's flags, but a missing or
  // unreadable flag leaves its option as set here.
  Option1[0].set_value(true);
  Option1[3].set_value(true);

  Command1.set_caption("应用");
  Command1.move(4560, 7050, 1200, 400);
  Command2.set_caption("关闭");
  Command2.move(5880, 7050, 1200, 400);
  Image1.set_stretch(true);
  Image1.move(360, 7050, 1200, 400);
  Image1.set_picture(main_.Image2[1].picture());
  // This label lies on top of Image1 and takes the clicks there, so connect_handlers gives both
  // the same handler.
  caption_at(Label30, "特殊计时", 540, 7147, 900);
  Label30.set_mouse_pointer(forms::Control::Pointer::hand);
  caption_at(Lab_help, "帮助", 1800, 7132, 600);
  Lab_help.set_fore_color(kHeadingBlue);
  Lab_help.set_mouse_pointer(forms::Control::Pointer::hand);

  // ---- full-control column, beyond the visible area ----
  const std::array<const char*, 3> tabs = {"限时", "提醒", "时钟格式"};
  for (int i = 1; i <= 3; ++i) {
    const double x = 8400 + (i - 1) * 945;
    Image2[i].set_stretch(true);
    // Top 45 and height 375 are the lowered position that raise_tab restores. hover_tab knows a
    // lowered tab by exactly this height, so a change here must go with kPageTabHeight.
    Image2[i].move(x, 45, 945, 375);
    caption_at(Lab_Tab[i], tabs[static_cast<std::size_t>(i - 1)], x + 120, 120, 800);
    Lab_Tab[i].set_alignment(forms::Alignment::Center);
  }
  for (Frame* f : {&Frame1, &Frame2, &Frame3, &Frame4}) f->set_back_color(kWhite);
  Frame1.move(8340, 495, 6600, 1800);
  Frame2.move(8355, 3750, 6600, 900);
  Frame3.move(8355, 4890, 6600, 500);
  Frame4.move(8415, 5655, 6600, 1400);
  Picture7.set_back_color(kWhite);
  Picture7.move(8280, 7800, 6700, 3500);

  // Indexes run one ahead of the alarm's number: the third alarm (i = 4) is Check2[4], with its
  // seconds in Text2[6] and VScrol1[6]. enable_by_alarm relies on the same offset of 2.
  for (int i = 2; i <= 4; ++i) {
    const double y = 200 + (i - 2) * 500;
    check_at(Check2[i], ("报警" + std::to_string(i - 1) + "余").c_str(), 200, y, 1100);
    Text2[i + 2].move(1320, y - 30, 700, 330);
    VScrol1[i + 2].move(2020, y - 30, 240, 330);
    caption_at(Label1[i + 2], "秒", 2300, y, 300);
  }
  // These two share the third alarm's row, at 1200, and enable_by_alarm makes them usable while
  // that alarm is on. kSimplePageRules counts Check1[3], in the next row, among them too.
  check_at(Check1[1], "转尾页", 2800, 1200, 1000);
  check_at(Check1[2], "持续提醒", 3900, 1200, 1200);
  caption_at(Label1[7], "播放", 8520, 3525);

  const std::array<const char*, 5> switches = {"副屏显示", "暂停计时", "隐藏时钟", "不切换时间", "计时设置"};
  // The ticks stand 1070 apart, from 120 for Check1[3] to 4400 for Check1[7]; Check5[0] takes the
  // sixth place at 5470.
  for (int i = 3; i <= 7; ++i) check_at(Check1[i], switches[static_cast<std::size_t>(i - 3)], 120 + (i - 3) * 1070, 60, 1050);
  const char* pause_tip = "选中演示可暂停计时(按F2来回切换，或时钟右键单击执行暂停计时/开始计时命令)";
  Check1[4].set_tool_tip_text(pause_tip);
  Check1[5].set_tool_tip_text("选择：演示时隐藏时钟，新增右键菜单“显示Zorvia”恢复显示；不选择显示时钟");
  Check1[6].set_tool_tip_text(pause_tip);
  check_at(Check5[0], "隐藏时间", 5470, 60, 1050);
  caption_at(Label1[8], "超时动作", 120, 480, 800);
  list_at(Combo1, 900, 450, 1500);
  caption_at(Label1[9], "二次时钟", 2500, 480, 800);
  Text1[2].move(3300, 450, 1000, 330);
  caption_at(Label1[10], "跳至", 4400, 480, 400);
  Text2[7].move(4800, 450, 600, 330);
  VScrol1[7].move(5400, 450, 240, 330);
  caption_at(Label1[11], "页", 5700, 480, 300);
  caption_at(Label1[12], "提示窗", 8520, 4680);

  caption_at(Label1[13], "位置", 120, 100, 480);
  list_at(Combo2, 600, 60, 1400);
  caption_at(Label1[14], "图片", 2100, 100, 480);
  Text1[3].move(2600, 60, 1200, 330);
  Command3[0].set_caption("..");
  Command3[0].move(3820, 60, 360, 330);
  caption_at(Label1[15], "持续时间", 4300, 100, 900);
  Text1[4].move(5200, 60, 500, 330);
  caption_at(Label1[16], "秒", 5750, 100, 300);
  caption_at(Label1[17], "时钟", 8520, 5445);

  caption_at(Label1[18], "类型", 120, 100, 480);
  list_at(Combo3, 600, 60, 1400);
  caption_at(Label1[19], "位置", 2100, 100, 480);
  list_at(Combo5, 2600, 60, 1400);
  caption_at(Label1[20], "背景", 4100, 100, 480);
  Text1[5].move(4600, 60, 1300, 330);
  Command3[1].set_caption("..");
  Command3[1].move(5920, 60, 360, 330);
  caption_at(Label1[21], "字体", 120, 540, 480);
  list_at(Combo4, 600, 500, 1400);
  caption_at(Label1[22], "大小", 2100, 540, 480);
  list_at(Combo6, 2600, 500, 800);
  caption_at(Label1[23], "颜色", 3500, 540, 480);
  list_at(Combo7, 4000, 500, 1000);
  caption_at(Label1[24], "进度条高度", 120, 980, 1100);
  Text1[6].move(1240, 950, 500, 330);
  // Stands until the load writes the record's bar height into the box.
  Text1[6].set_text("30");
  caption_at(Label1[25], "mm", 1780, 980, 400);
  caption_at(Label1[26], "开始颜色", 2200, 980, 900);
  Text1[7].move(3120, 950, 500, 330);
  caption_at(Label1[27], "结束颜色", 3800, 980, 900);
  Text1[8].move(4720, 950, 500, 330);
  // These boxes show their value as a back colour, not as text, so typing is locked and a click is
  // the way to change them. Text1[5] stays open because it can also hold a picture name.
  for (int i : {7, 8}) {
    Text1[i].set_locked(true);
    Text1[i].set_tool_tip_text("点击改变颜色");
  }

  // The reminder table.
  caption_at(Label10[0], "声音", 1300, 60, 1600);
  caption_at(Label10[1], "闪烁", 3600, 60, 600);
  caption_at(Label10[7], "文字", 4300, 60, 600);
  const std::array<const char*, 5> rows = {"开始", "报警1", "报警2", "报警3", "超时"};
  // One row per event, with arrays that start at different indexes. The third alarm (i = 4, y =
  // 1540) uses Check4[4], Text4[3], Command4[3], Check3[3] for blinking and Check3[7] for text.
  // The start row has no text tick, so Check3[0..4] are blinking and Check3[5..8] text.
  for (int i = 1; i <= 5; ++i) {
    const double y = 400 + (i - 1) * 380;
    check_at(Check4[i], rows[static_cast<std::size_t>(i - 1)], 120, y, 1100);
    Text4[i - 1].move(1300, y - 30, 1600, 330);
    Command4[i - 1].set_caption("自选");
    Command4[i - 1].move(2950, y - 30, 600, 330);
    check_at(Check3[i - 1], "", 3700, y, 300);
    if (i >= 2) check_at(Check3[i + 3], "", 4400, y, 300);
  }
  caption_at(Label10[2], "文字内容", 120, 2400, 1100);
  caption_at(Label10[6], "标题", 1300, 2400, 480);
  // The boxes aren't numbered from top to bottom: show_bar_and_texts puts the title in 1, the
  // running text in 0 and the last text in 2.
  Text5[1].move(1800, 2370, 1500, 330);
  caption_at(Label10[3], "过程：", 120, 2800, 1100);
  caption_at(Label10[8], "你的", 1300, 2800, 480);
  Text5[0].move(1800, 2770, 1000, 330);
  caption_at(Label10[4], "还剩( )分钟", 2850, 2800, 1300);
  caption_at(Label10[5], "超时", 1300, 3200, 480);
  Text5[2].move(1800, 3170, 1500, 330);

  // Spin bars run upside down: the top arrow lowers the bar and so raises
  // the box.
  const std::array<int, 8> bar_min = {0, 0, 0, 0, 1, 1, 1, 1};
  // Entry 0 is filler so that the index matches VScrol1[1..7]: hours to 23, minutes and seconds to
  // 59, three alarms from 1 to 9999 seconds, and the page number from 1 to 999.
  const std::array<int, 8> bar_max = {0, 23, 59, 59, 9999, 9999, 9999, 999};
  for (int i = 1; i <= 7; ++i) {
    VScrol1[i].set_min(bar_min[static_cast<std::size_t>(i)]);
    VScrol1[i].set_max(bar_max[static_cast<std::size_t>(i)]);
  }
  const auto frame_colour = [](Shape& shape) { shape.set_border_color(0x00E0C090); };
  // Shape1, Shape2, Shape4 and Shape5 are the focus frames that Form_Load pairs with the text
  // boxes of the same number.
  Shape1.for_each(frame_colour);
  Shape2.for_each(frame_colour);
  Shape4.for_each(frame_colour);
  Shape5.for_each(frame_colour);
  Shape6.for_each(frame_colour);
}

// Ties each control to its handler and the visible controls to their twins in the full set. The
// lambdas take the index by value, since the loop variable is gone when an event arrives.
void Settings_Simple::connect_handlers() {
  for (int i = 1; i <= 4; ++i) Check2[i].on_click = [this, i] { Check2_Click(i); };
  for (int i = 1; i <= 7; ++i) {
    // The key comes by reference, so the filter can alter it before the box receives it.
    Text2[i].on_key_press = [](int& key) { digit_key_filter(key); };
    Text2[i].on_change = [this, i] { Text2_Change(i); };
    Text2[i].on_lost_focus = [this, i] { Text2_LostFocus(i); };
    VScrol1[i].on_change = [this, i] { VScrol1_Change(i); };
  }
  // Box 4 is the reminder window's time and box 6 the bar height, the two entries whose range
  // check_entry_on_leave tests.
  for (int i : {4, 6}) {
    Text1[i].on_key_press = [](int& key) { digit_key_filter(key); };
    Text1[i].on_lost_focus = [this, i] { Text1_LostFocus(i); };
  }
  // The three boxes for which choose_box_color offers a colour: the background and the bar's two
  // ends.
  for (int i : {5, 7, 8}) Text1[i].on_click = [this, i] { Text1_Click(i); };
  Combo3.on_click = [this] { Combo3_Click(); };
  for (int i = 1; i <= 9; ++i) Check5[i].on_click = [this, i] { Check5_Click(i); };
  for (int i = 1; i <= 3; ++i) Check7[i].on_click = [this, i] { Check7_Click(i); };
  for (int i = 1; i <= 5; ++i) {
    Text6[i].on_change = [this, i] { Text6_Change(i); };
    Text6[i].on_lost_focus = [this, i] { Text6_LostFocus(i); };
    Text6[i].on_click = [this, i] { Text6_Click(i); };
  }
  // Boxes 4 and 5 are left out because they hold words and a picture name, not seconds.
  for (int i = 1; i <= 3; ++i) Text6[i].on_key_press = [](int& key) { digit_key_filter(key); };
  Combo8.on_click = [this] { (void)Combo1.set_list_index(Combo8.list_index()); };
  // Linked both ways with Combo6, as Combo10 is with Combo7 below, so a pick in either list
  // carries over by index; the two lists must therefore keep the same order. If set_list_index
  // itself raises on_click, it must do so on a real change alone, or the pair would call each
  // other without end.
  Combo9.on_click = [this] { (void)Combo6.set_list_index(Combo9.list_index()); };
  Combo10.on_click = [this] { (void)Combo7.set_list_index(Combo10.list_index()); };
  for (int i = 1; i <= 7; ++i) Check1[i].on_click = [this, i] { Check1_Click(i); };
  for (int i = 0; i <= 8; ++i) Check3[i].on_click = [this, i] { Check3_Click(i); };
  for (int i = 1; i <= 5; ++i) Check4[i].on_click = [this, i] { Check4_Click(i); };
  for (int i = 0; i <= 2; ++i) Text5[i].on_change = [this, i] { Text5_Change(i); };
  Combo6.on_click = [this] { (void)Combo9.set_list_index(Combo6.list_index()); };
  Combo7.on_click = [this] { (void)Combo10.set_list_index(Combo7.list_index()); };

  for (int i = 0; i <= 1; ++i) Command3[i].on_click = [this, i] { Command3_Click(i); };
  // The visible button for the background picture, sharing the handler and index of Command3[1] in
  // the full set.
  Command5.on_click = [this] { Command3_Click(1); };
  for (int i = 0; i <= 4; ++i) Command4[i].on_click = [this, i] { Command4_Click(i); };
  // These boxes hold bare file names from the "sounds" and "picture" folders, not paths, so a
  // backslash has no place in them.
  for (int i = 0; i <= 4; ++i) refuse_backslash(s_, Text4[i]);
  for (int i : {3, 5}) refuse_backslash(s_, Text1[i]);
  refuse_backslash(s_, Text6[5]);
  for (int i = 1; i <= 3; ++i) {
    Image2[i].on_click = [this, i] { Image2_Click(i); };
    // The caption covers part of its tab image, so both must answer clicks and pointer moves
    // alike.
    Lab_Tab[i].on_click = [this, i] { Image2_Click(i); };
    Image2[i].on_mouse_move = [this, i](int, int, double, double) { Image2_MouseMove(i); };
    Lab_Tab[i].on_mouse_move = [this, i](int, int, double, double) { Image2_MouseMove(i); };
  }
  Lab_help.on_click = [this] { Lab_help_Click(); };
  Image1.on_click = [this] { Image1_Click(); };
  Label30.on_click = [this] { Image1_Click(); };
  Command1.on_click = [this] { apply_settings(); };
  Command2.on_click = [this] { Command2_Click(); };
  on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
  Frame1.on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
}

// Fills the full set from the record first and calls simple_set last, when those controls already
// hold their values.
void Settings_Simple::Form_Load() {
  fill_settings();
  // The colour boxes Text1[7] and Text1[8], locked against typing, get no frame.
  for (int i = 2; i <= 6; ++i) place_focus_frame(Shape1[i], Text1[i]);
  for (int i = 1; i <= 7; ++i) place_focus_frame(Shape2[i], Text2[i]);
  for (int i = 0; i <= 4; ++i) place_focus_frame(Shape4[i], Text4[i]);
  for (int i = 0; i <= 2; ++i) place_focus_frame(Shape5[i], Text5[i]);
  for (int i = 1; i <= 3; ++i) Image2[i].set_picture(main_.Image3[1].picture());
  // Raises the first tab with the same top, height and picture raise_tab would give it; at height
  // 400 it no longer counts as lowered, so hover_tab leaves its picture alone.
  Image2[1].move(Image2[1].left(), 20, Image2[1].width(), 400);
  Image2[1].set_picture(main_.Image3[3].picture());
  simple_set();
}

// Reads the settings into the record, then fills the controls from it. The lists must have their
// entries before an index is set, and the face in Combo3 is chosen before the place in Combo5,
// because the places on offer depend on the face.
void Settings_Simple::fill_settings() {
  settings::load_all_settings(s_, record_);
  const ClockSettings& r = record_;
  // A list index stored in characters of a packed text is the number those
  // characters begin with (0 when none).
  const auto char_at = [](const std::string& text, std::size_t n) {
    // Positions count from 1. The test for n >= 1 keeps n - 1 from wrapping round, and a position
    // past the end gives an empty string instead of an exception.
    return n >= 1 && n <= text.size() ? text.substr(n - 1, 1) : std::string();
  };

  show_duration_and_flags(*this, r);
  show_lists_and_reminder(*this, s_, r);

  // Reads a field of the packed Fontselect: "102123" gives face 1, place 2 (third character), size
  // index 12 (fourth and fifth) and colour index 3. When no number can be read the result is -1,
  // which as a face falls to index 2, like anything but 1.
  const auto digit = [&](std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) text += char_at(r.Fontselect, from + k);
    return whole_leading_number(text).value_or(-1);
  };
  (void)Combo3.set_list_index(digit(1, 1) == 1 ? 1 : 2);
  // The stored font is replaced in the record as well as in the list, so this page keeps to one
  // font whatever was loaded.
  record_.clockFont = "Trebuchet MS";
  (void)Combo4.set_text("Trebuchet MS");
  // A stored index beyond a list leaves that list without a selection.
  if (!Combo5.set_list_index(digit(3, 1))) (void)Combo5.set_list_index(-1);
  // The sizes run from 10 to 100 in steps of 5, indexes 0 to 18: a stored 12 selects 70, a stored
  // 19 selects nothing.
  if (!Combo6.set_list_index(digit(4, 2))) (void)Combo6.set_list_index(-1);
  if (!Combo7.set_list_index(digit(6, 1))) (void)Combo7.set_list_index(-1);

  show_background(*this, r);
  if (!r.tellsoundname.empty()) {
    const auto parts = split_parts(r.tellsoundname);
    // Part k belongs to table row k, from start through the three alarms to time-out. Parts after
    // the fifth are ignored, and with fewer parts the remaining boxes keep their text.
    for (std::size_t k = 0; k < parts.size() && k < 5; ++k) Text4[static_cast<int>(k)].set_text(parts[k]);
  }
  show_bar_and_texts(*this, r);
  // Called directly once the values are in, so that what is usable follows the loaded ticks even
  // where no click was raised. alarm_on reads two boxes: with Check2[1] off, a ticked Check2[4]
  // still counts as off.
  for (int i : {4, 3, 2, 1}) Check2_Click(i);
}

}  // namespace settings
