/*
 * Builds the standard settings page in code, wires its controls and fills them from the settings
 * record. The constructor lays out the controls before connecting the handlers and leaves loading
 * to the form's load event, so defaults assigned during layout run none of the page's handlers,
 * while values loaded later can. Loading works on the main form's own record and unpacks its
 * joined strings into lists and boxes; the alarm rows are then enabled to match their ticks. A
 * control's index ties it to its handler, its focus frame and its place in a stored string.
 */
#include "settings/Settings_Standard.h"

#include <array>
#include <string>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/SettingsPageControls.h"
#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

// The height place() uses when the caller gives none. kRowHeight is for the four rows of the first
// tab, which start 700 apart and so leave 100 between them.
constexpr double kBoxHeight = 300;
constexpr double kRowHeight = 600;
// Where the hidden tab pages wait, to the right of the visible page.
constexpr double kParkedLeft = 7600;

void place(forms::Control& c, double left, double top, double width, double height = kBoxHeight) {
  c.move(left, top, width, height);
}

// The added 45 lowers the text toward the middle of a 300-high box with the same top, so callers
// pass one row position for both: a label for 150 lands at 195. No size is passed, since auto-size
// takes it from the caption.
void label_at(forms::Label& l, const char* text, double left, double top) {
  l.set_back_style(0);
  l.set_auto_size(true);
  l.set_caption(text);
  l.move(left, top + 45);
}

void check_at(forms::CheckBox& c, const char* text, double left, double top, double width) {
  c.set_caption(text);
  place(c, left, top, width);
}

void drop_list(forms::ComboBox& c, double left, double top, double width) {
  c.set_style(2);
  place(c, left, top, width);
}

}  // namespace

Settings_Standard::Settings_Standard(Frm_set_center& main)
    : Form(main.toolkit(), "Settings_Standard"), main_(main), s_(main.services()) {
  design();
  connect_handlers();
  on_load = [this] { Form_Load(); };
}

// ------------------------------------------------------------------ design

void Settings_Standard::design() {
  set_caption("标准设置");
  move(0, 0, 7200, 7545);
  // Has to precede design_sections, which reads back_color() to paint the section titles;
  // otherwise they would take the earlier colour.
  set_back_color(0x00FFFFFF);
  design_tab1();
  design_tab2();
  design_tab3();
  design_sections();
  design_bottom();

  // Tab strip: three tabs; the fourth is hidden and stays so.
  static constexpr std::array<const char*, 4> kTabs = {"限时", "提醒", "其它", "系统热键"};
  static constexpr std::array<double, 4> kImageLeft = {240, 1190, 2137, 3078};
  // The controls count from 1 and the arrays from 0, hence i - 1. Each label lies over its image
  // with the same width, so connect_handlers gives both the same handlers.
  for (int i = 1; i <= 4; ++i) {
    Image2[i].set_stretch(true);
    Image2[i].move(kImageLeft[i - 1], 45, 960, 375);
    Lab_Tab[i].set_back_style(0);
    Lab_Tab[i].set_alignment(forms::Alignment::Center);
    Lab_Tab[i].set_caption(kTabs[static_cast<std::size_t>(i - 1)]);
    Lab_Tab[i].move(kImageLeft[i - 1], 120, 960, 180);
    Lab_Tab[i].set_mouse_pointer(forms::Control::Pointer::hand);
  }
  Image2[4].set_visible(false);
  Lab_Tab[4].set_visible(false);

  // Borders of the tab area and the three sections.
  Shape1[14].move(120, 410, 6880, 3010);
  Shape1[15].move(120, 3560, 6880, 1000);
  Shape1[16].move(120, 4715, 6880, 600);
  Shape1[17].move(120, 5485, 6880, 1480);
  for (int i : {0, 1, 7, 10, 11, 12, 13}) Shape1[i].set_visible(false);  // borders drawn by the frames
  for (int i : {14, 15, 16, 17}) Shape1[i].set_border_color(0x00C0C0C0);
}

void Settings_Standard::design_tab1() {
  Frame1.move(180, 415, 6780, 2980);
  const std::array<forms::PictureBox*, 4> rows = {&Picture9, &Picture1, &Picture4, &Picture3};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r]->move(60, 150 + static_cast<double>(r) * 700, 6600, kRowHeight);
    rows[r]->set_border_style(0);
  }
  check_at(Check2[1], "计时时长", 120, 150, 1200);
  static constexpr std::array<const char*, 3> kUnits = {"时", "分", "秒"};
  for (int i = 1; i <= 3; ++i) {
    // Each unit takes 1100: the box, its spinner 510 further on and the unit label at 790. The
    // boxes start at 1400, 2500 and 3600, so the last label begins at 4390, before the first
    // option at 4800.
    const double x = 1400 + (i - 1) * 1100;
    place(Text2[i], x, 150, 500);
    place(VScrol1[i], x + 510, 150, 240);
    label_at(Label1[i], kUnits[static_cast<std::size_t>(i - 1)], x + 790, 150);
  }
  Option1[0].set_caption("倒计时");
  place(Option1[0], 4800, 150, 900);
  Option1[1].set_caption("正计时");
  place(Option1[1], 5750, 150, 900);
  Option1[0].set_value(true);

  static constexpr std::array<const char*, 3> kAlarms = {"报警1余", "报警2余", "报警3余"};
  // k is the index of the alarm's tick, while its box, spinner and label are two higher: the first
  // alarm has Check2[2] but Text2[4]. The coordinates repeat for all three alarms because they
  // count from each alarm's own row.
  for (int k = 2; k <= 4; ++k) {
    check_at(Check2[k], kAlarms[static_cast<std::size_t>(k - 2)], 120, 150, 1200);
    place(Text2[k + 2], 1400, 150, 700);
    place(VScrol1[k + 2], 2110, 150, 240);
    label_at(Label1[k + 2], "秒", 2390, 150);
  }
  check_at(Check1[1], "转尾页", 3000, 150, 1200);
  check_at(Check1[2], "持续提醒", 4400, 150, 1400);

  // Spinners: number = K - position.
  for (int i = 1; i <= 3; ++i) VScrol1[i].set_max(i == 1 ? 23 : 59);
  for (int i = 4; i <= 6; ++i) {
    VScrol1[i].set_min(1);
    VScrol1[i].set_max(9999);
  }
}

void Settings_Standard::design_tab2() {
  Picture7.move(kParkedLeft, 535, 6600, 2800);
  Picture7.set_border_style(0);
  Picture7.set_visible(false);
  static constexpr std::array<const char*, 5> kEvents = {"开始", "报警1", "报警2", "报警3", "超时"};
  label_at(Label10[0], "声音", 900, 60);
  label_at(Label10[1], "闪烁", 3150, 60);
  label_at(Label10[7], "提示窗", 3650, 60);
  label_at(Label10[2], "内容", 4500, 60);
  // One row per event, at 450, 900, 1350, 1800 and 2250, but the arrays count differently. For the
  // second alarm r is 2, which gives the tick Check4[3], the sound Text4[2] with Command4[2], the
  // flash Check3[2] and the window Check3[6].
  for (int r = 0; r < 5; ++r) {
    const double y = 450 + r * 450;
    label_at(Label10[9 + r], kEvents[static_cast<std::size_t>(r)], 120, y);
    check_at(Check4[r + 1], "", 700, y, 240);
    place(Text4[r], 960, y, 1500);
    Command4[r].set_caption("自选");
    place(Command4[r], 2480, y, 560);
    check_at(Check3[r], "", 3250, y, 240);
    // The start event has no window tick; for r = 0 the index would be 4, which is the flash tick
    // of the last row.
    if (r >= 1) check_at(Check3[r + 4], "", 3800, y, 240);
  }
  label_at(Label10[6], "标题", 4500, 450);
  place(Text5[1], 4950, 450, 1500);
  label_at(Label10[3], "过程：", 4500, 900);
  label_at(Label10[8], "你的", 4500, 1350);
  place(Text5[0], 4950, 1350, 700);
  label_at(Label10[4], "还剩()分钟", 5700, 1350);
  label_at(Label10[5], "超时", 4500, 1800);
  place(Text5[2], 4950, 1800, 1500);
  Shape5[3].move(4400, 400, 2150, 1800);
  Shape5[3].set_border_color(0x00C0C0C0);
}

void Settings_Standard::design_tab3() {
  Picture8.move(kParkedLeft, 535, 6600, 2800);
  Picture8.set_border_style(0);
  Picture8.set_visible(false);
  label_at(Label8[0], "时钟格式", 120, 60);
  static constexpr std::array<const char*, 3> kFormats = {"59(秒)", "59:59(分秒)", "23:59:59(时分秒)"};
  static constexpr std::array<double, 3> kFormatLeft = {240, 1700, 3400};
  for (int i = 2; i <= 4; ++i) {
    Option1[i].set_caption(kFormats[static_cast<std::size_t>(i - 2)]);
    place(Option1[i], kFormatLeft[static_cast<std::size_t>(i - 2)], 420, 1700);
  }
  Option1[4].set_value(true);
  label_at(Label8[1], "系统热键", 120, 900);
  label_at(Label2[0], "暂停/继续", 240, 1250);
  drop_list(Combo8[0], 1250, 1250, 900);
  label_at(Label2[1], "隐藏/显示", 2500, 1250);
  drop_list(Combo8[1], 3500, 1250, 900);
  label_at(Label2[3], "计时方法", 240, 1750);
  drop_list(Combo9, 1250, 1750, 1200);
  Combo9.set_tool_tip_text("计时不流程时可调整");
  check_at(Check6, "显示页码", 240, 2250, 1100);
  place(Text6[1], 1400, 2250, 900);
  label_at(Label2[4], "当前页", 2350, 2250);
  place(Text6[2], 3000, 2250, 900);
  label_at(Label2[5], "总页数", 3950, 2250);
  place(Text6[3], 4600, 2250, 900);

  // Picture10, Label2[2] and Combo8[2] are placed but hidden, and connect_handlers wires only
  // Combo8 0 and 1.
  Picture10.move(kParkedLeft, 3500, 6600, 800);
  Picture10.set_visible(false);
  label_at(Label2[2], "获取焦点", 240, 100);
  Label2[2].set_visible(false);
  drop_list(Combo8[2], 1250, 100, 900);
  Combo8[2].set_visible(false);
}

void Settings_Standard::design_sections() {
  label_at(Label1[7], "播放", 360, 3445);
  Frame2.move(180, 3650, 6780, 880);
  Picture2.move(30, 30, 6720, 820);
  Picture2.set_border_style(0);
  label_at(Label1[8], "超时动作", 120, 60);
  drop_list(Combo1, 1000, 60, 1500);
  check_at(Check1[4], "暂停计时", 2700, 60, 1150);
  Check1[4].set_tool_tip_text("选中演示可暂停计时(按F2来回切换，或时钟右键单击执行暂停计时/开始计时命令)");
  check_at(Check1[5], "隐藏时钟", 3900, 60, 1150);
  Check1[5].set_tool_tip_text("选择：演示时隐藏时钟，新增右键菜单“显示Zorvia”恢复显示；不选择显示时钟");
  check_at(Check1[6], "不切换时间", 5100, 60, 1500);
  check_at(Check1[7], "计时设置", 120, 460, 1150);
  check_at(Check1[3], "副屏显示", 1400, 460, 1150);
  check_at(Check5, "隐藏时间", 2700, 460, 1150);
  label_at(Label1[9], "二次时钟", 3900, 460);
  place(Text1[2], 4700, 460, 900);
  label_at(Label1[10], "页码", 5650, 460);
  place(Text2[7], 6050, 460, 400);
  label_at(Label1[11], "页", 6470, 460);
  // These controls are placed but not shown. Form_Load reads visible() of Text1[2] and Text2[7] to
  // decide on their focus frames, so showing a box again here brings its frame back too.
  for (forms::Control* hidden : std::initializer_list<forms::Control*>{&Label1[9], &Text1[2], &Label1[10],
                                                                       &Text2[7], &Label1[11]}) {
    hidden->set_visible(false);
  }
  Text2[7].set_text("0");

  label_at(Label1[12], "提示窗", 360, 4600);
  Frame3.move(180, 4790, 6780, 480);
  Picture5.move(30, 30, 6720, 420);
  Picture5.set_border_style(0);
  label_at(Label1[13], "位置", 120, 60);
  drop_list(Combo2, 600, 60, 1500);
  label_at(Label1[14], "图片", 2300, 60);
  place(Text1[3], 2800, 60, 1300);
  Command3[0].set_caption("..");
  place(Command3[0], 4120, 60, 300);
  label_at(Label1[15], "持续时间", 4600, 60);
  place(Text1[4], 5450, 60, 500);
  label_at(Label1[16], "秒", 6000, 60);

  label_at(Label1[17], "时钟", 360, 5370);
  Frame4.move(180, 5560, 6780, 1360);
  Picture6.move(30, 30, 6720, 1300);
  Picture6.set_border_style(0);
  label_at(Label1[18], "类型", 120, 60);
  drop_list(Combo3, 600, 60, 1500);
  label_at(Label1[19], "位置", 2300, 60);
  drop_list(Combo5, 2800, 60, 1400);
  label_at(Label1[20], "背景", 4400, 60);
  place(Text1[5], 4900, 60, 1300);
  Command3[1].set_caption("..");
  place(Command3[1], 6220, 60, 300);
  label_at(Label1[21], "字体", 120, 480);
  drop_list(Combo4, 600, 480, 1500);
  label_at(Label1[22], "大小", 2300, 480);
  drop_list(Combo6, 2800, 480, 800);
  label_at(Label1[23], "颜色", 3800, 480);
  drop_list(Combo7, 4300, 480, 900);
  label_at(Label1[24], "进度条高度", 120, 900);
  place(Text1[6], 1100, 900, 500);
  Text1[6].set_text("30");
  label_at(Label1[25], "mm", 1650, 900);
  label_at(Label1[26], "开始颜色", 2300, 900);
  place(Text1[7], 3100, 900, 1300);
  label_at(Label1[27], "结束颜色", 4500, 900);
  place(Text1[8], 5300, 900, 1300);
  // The text in these two boxes is a prompt, and the colour itself is the box's background. They
  // are locked against typing; a click goes to Text1_Click.
  for (int i : {7, 8}) {
    Text1[i].set_text("点击改变颜色");
    Text1[i].set_locked(true);
  }
  Text1[5].set_locked(true);
  // Section titles sit on their frame's top line, covering it.
  for (int i : {7, 12, 17}) {
    Label1[i].set_font_bold(true);
    Label1[i].set_back_style(1);
    Label1[i].set_back_color(back_color());
  }
}

void Settings_Standard::design_bottom() {
  Image1.set_stretch(true);
  Image1.set_picture(main_.Image3[1].picture());
  Image1.move(360, 7050, 1200, 375);
  // This caption lies on top of Image1, so a click can land on either one; both are connected to
  // Image1_Click.
  Label30.set_back_style(0);
  Label30.set_caption("特殊计时");
  Label30.set_auto_size(true);
  Label30.move(540, 7147);
  Label30.set_mouse_pointer(forms::Control::Pointer::hand);
  Image1.set_mouse_pointer(forms::Control::Pointer::hand);
  Lab_help.set_back_style(0);
  Lab_help.set_caption("帮助");
  Lab_help.set_auto_size(true);
  Lab_help.set_fore_color(0x00C00000);
  Lab_help.move(1800, 7132);
  Lab_help.set_mouse_pointer(forms::Control::Pointer::hand);
  Command1.set_caption("应用");
  Command1.move(4560, 7050, 1100, 375);
  Command2.set_caption("关闭");
  Command2.move(5880, 7050, 1100, 375);
}

void Settings_Standard::connect_handlers() {
  // The handlers capture i by value because the loop variable is gone by the time they run. The
  // loops are grouped by index range, not by purpose, so a control added to an array may need a
  // wider loop here.
  for (int i = 1; i <= 4; ++i) {
    Check2[i].on_click = [this, i] { Check2_Click(i); };
    Image2[i].on_click = [this, i] { Image2_Click(i); };
    Lab_Tab[i].on_click = [this, i] { Image2_Click(i); };
    Image2[i].on_mouse_move = [this, i](int, int, double, double) { Image2_MouseMove(i); };
    Lab_Tab[i].on_mouse_move = [this, i](int, int, double, double) { Image2_MouseMove(i); };
  }
  for (int i = 1; i <= 7; ++i) {
    Text2[i].on_key_press = [this, i](int& key) { Text2_KeyPress(i, key); };
    Text2[i].on_change = [this, i] { Text2_Change(i); };
    Check1[i].on_click = [this, i] { Check1_Click(i); };
  }
  // Stops at 6, unlike the Text2 loop above: no spinner handler is connected for the page box,
  // number 7.
  for (int i = 1; i <= 6; ++i) VScrol1[i].on_change = [this, i] { VScrol1_Change(i); };
  for (int i = 2; i <= 8; ++i) {
    Text1[i].on_key_press = [this, i](int& key) { Text1_KeyPress(i, key); };
    Text1[i].on_lost_focus = [this, i] { Text1_LostFocus(i); };
    Text1[i].on_click = [this, i] { Text1_Click(i); };
  }
  for (int i = 0; i <= 4; ++i) {
    Option1[i].on_click = [this, i] { Option1_Click(i); };
    Command4[i].on_click = [this, i] { Command4_Click(i); };
  }
  for (int i = 0; i <= 1; ++i) {
    Command3[i].on_click = [this, i] { Command3_Click(i); };
    Combo8[i].on_click = [this, i] { Combo8_Click(i); };
  }
  Combo3.on_click = [this] { Combo3_Click(); };
  Combo9.on_click = [this] { Combo9_Click(); };
  Check5.on_click = [this] { Check5_Click(); };
  Check6.on_click = [this] { Check6_Click(); };
  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Lab_help.on_click = [this] { Lab_help_Click(); };
  Label30.on_click = [this] { Image1_Click(); };
  Image1.on_click = [this] { Image1_Click(); };
  on_mouse_move = [this](int, int, double, double) { Form_MouseMove(); };
  Frame1.on_mouse_move = [this](int, int, double, double) { Form_MouseMove(); };
  // A backslash separates the parts of stored strings: fill_settings splits tellsoundname into the
  // Text4 boxes, and picturename into Text1[5] and its colour. One typed inside a name would shift
  // the parts after it.
  for (int i = 0; i <= 4; ++i) refuse_backslash(s_, Text4[i]);
  for (int i : {3, 5}) refuse_backslash(s_, Text1[i]);
}

// ----------------------------------------------------------------- loading

void Settings_Standard::Form_Load() {
  fill_settings();

  for (int i = 2; i <= 6; ++i) place_focus_frame(Shape1[i], Text1[i]);
  for (int i = 1; i <= 7; ++i) place_focus_frame(Shape2[i], Text2[i]);
  for (int i = 0; i <= 4; ++i) place_focus_frame(Shape4[i], Text4[i]);
  for (int i = 0; i <= 2; ++i) place_focus_frame(Shape5[i], Text5[i]);
  for (int i = 1; i <= 3; ++i) place_focus_frame(Shape6[i], Text6[i]);
  Shape1[2].set_visible(Text1[2].visible());
  Shape2[7].set_visible(Text2[7].visible());

  for (int i = 1; i <= 4; ++i) Image2[i].set_picture(main_.Image3[1].picture());

  // The page indicator and extended-screen switches show ticked for any
  // stored value but 0; unreadable counts as 0.
  std::int16_t pageset = 0;
  std::int16_t second_screen = 0;
  common::regfallback(s_.registry(), [&](common::RegOps& ops) {
    ops.read_int16(common::kVelmora, "pageset", pageset);
    ops.read_int16(common::kVelmora, "second_screen", second_screen);
  });
  Check6.set_value(pageset != 0 ? 1 : 0);
  Check1[3].set_value(second_screen != 0 ? 1 : 0);

  std::array<std::string, 3> texts;
  static constexpr std::array<const char*, 3> kKeys = {"beforeString", "middleString", "endString"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i] = trim_blanks(common::page_indicator_text(s_, kKeys[i], ""));
  }
  for (int i = 1; i <= 3; ++i) Text6[i].set_text(texts[static_cast<std::size_t>(i - 1)]);

  // Shows the first tab as the chosen one. Its top goes from 45 to 20 and its height from 375 to
  // 400, so the lower edge stays at 420. This must follow the loop that gives every tab Image3[1],
  // or that loop would overwrite the picture.
  Image2[1].move(Image2[1].left(), 20, Image2[1].width(), 400);
  Image2[1].set_picture(main_.Image3[3].picture());
}

void Settings_Standard::fill_settings() {
  ClockSettings& r = main_.record;
  settings::load_all_settings(s_, r);

  show_duration_and_flags(*this, r);
  show_lists_and_reminder(*this, s_, r);

  // The face comes first because selecting it can run Combo3_Click; the lines below then have the
  // last word on position, size and colour. Characters count from 1: 214050 holds face 2, position
  // 4, size 05 and colour 0. A part that yields no value leaves its list alone.
  if (const auto face = fontselect_digit(r.Fontselect, 1)) Combo3.set_list_index(*face);

  // The record itself takes the name font_entry_of returns. If the list does not accept that name,
  // only the list falls back to kFallbackFaceFont, and the record keeps its own.
  r.clockFont = forms::font_entry_of(r.clockFont);
  if (!Combo4.set_text(r.clockFont)) Combo4.set_text(forms::kFallbackFaceFont);

  if (const auto pos = fontselect_digit(r.Fontselect, 3)) Combo5.set_list_index(*pos);
  if (const auto size = fontselect_size_index(r.Fontselect)) Combo6.set_list_index(*size);
  if (const auto color = fontselect_digit(r.Fontselect, 6)) Combo7.set_list_index(*color);

  const auto picture = split_parts(r.picturename);
  Text1[5].set_text(picture[0]);
  // The part after the backslash is the box's background colour; a record without that part leaves
  // the colour as it is.
  if (picture.size() > 1) forms::set_back_color_text(Text1[5], picture[1]);

  const auto sounds = split_parts(r.tellsoundname);
  // Bounded on both sides: three stored names fill Text4 0 to 2 and leave the other boxes
  // untouched, and a sixth name is ignored.
  for (std::size_t i = 0; i < 5 && i < sounds.size(); ++i) Text4[static_cast<int>(i)].set_text(sounds[i]);
  show_bar_and_texts(*this, r);

  // Called directly because a tick that was given the value it already had raises no click, which
  // would leave its row unset. The main switch comes last and runs rows 2 to 4 again, so the final
  // state is worked out with all ticks loaded.
  for (int i : {4, 3, 2, 1}) Check2_Click(i);
}

// ---------------------------------------------------------- alarm switches

void Settings_Standard::Check2_Click(int index) {
  enable_by_alarm(*this, index, kStandardPageRules);
  // A change of the main tick works out the three alarm rows again. The nested calls use indexes 2
  // to 4, which skip this branch, so the recursion is one level deep.
  if (index == 1) {
    for (int i = 2; i <= 4; ++i) Check2_Click(i);
  }
}

}  // namespace settings
