/*
 * Runs the page on which single slides get their own timing, keeping the controls consistent while
 * a separate editor object does the storing, loading and deleting. An edit that needs the editor
 * goes through act, which copies the controls into the editor, runs the action and writes the
 * editor's state back. During that write-back showing_ silences the change, click and focus rules,
 * which would otherwise run on half-written values. Number boxes and their spinners drive each
 * other through mirrored values. At load the defaults come first, then the column gap, then the
 * title strip, and the editor's own loading last.
 */
#include "settings/Frm_singlepage_two.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/fun_ml.h"
#include "platform/convert/convert.h"
#include "platform/forms/canvas.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Modcomdlg.h"
#include "settings/fun_ml.h"
#include "settings/library_text.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;
namespace convert = platform::convert;

namespace {

// The position in this list is the end action's index; Combo2_Click and show_model both test for
// 3, the time of day, so reordering needs changes there too.
constexpr const char* kEndActions[4] = {"转正计时", "停止计时", "转下一页", "系统时间"};
constexpr const char* kHeaders[6] = {"文件名", "页码", "计时", "提醒", "颜色", "大小"};
constexpr const char* kPresentationFilter =
    "演示文稿和放映(*.pptx),*.ppt,*.pptm,*.ppsx,*.pps,*.ppsm)|*.pptx;*.ppt;*.pptm;*.ppsx;*.pps;*.ppsm";
constexpr const char* kSoundFilter = "声音文件(*.wav),*.mp3|*.wav;*.mp3";
constexpr const char* kHelpTopic = "4.8、单页计时.htm";
// The spinners run upside down: the top arrow lowers the position and so
// raises the number in the box (number = top - position).
constexpr int kSlideTop = 1000;
// For example, 30 in a seconds box puts its spinner at 59 - 30 = 29, and slide 1 sits at 1000 - 1
// = 999.
constexpr int kTimeTop = 59;
constexpr double kStripDesignHeight = 332;

int chars_of(const std::string& text) { return static_cast<int>(common::text_length(text)); }

// The whole number a box's text starts with, as the boxes' rules read it.
int whole_value(std::string_view text) { return static_cast<int>(std::trunc(convert::leading_number(text))); }

}  // namespace

// Form_Load passes 1440 / 15 = 96, which falls in the first band and gives 163.
int slide_list_tab_stop(int dpi) {
  if (dpi >= 80 && dpi <= 100) return 163;
  if (dpi >= 101 && dpi <= 130) return 151;
  if (dpi >= 131 && dpi <= 150) return 163;
  return 0;
}

// design runs before the handlers are connected, so the spinner values it sets do not write into
// the boxes. Form_Load runs with them connected.
Frm_singlepage_two::Frm_singlepage_two(Frm_set_center& main)
    : forms::Form(main.toolkit(), "Frm_singlepage_two"), main_(main), s_(main.services()), editor_(s_) {
  design();
  connect_handlers();
  on_load = [this] { Form_Load(); };
}

// Positions and sizes are in twips, 15 to a pixel.
void Frm_singlepage_two::design() {
  set_caption("单页计时");
  move(0, 0, 7200, 7650);
  // Entries follow the places on the window, so the index is given explicitly; other code reaches
  // the labels by it, as countdown_row_enabled does with 3 to 5.
  const struct {
    int index;
    const char* caption;
    double left, top;
  } captions[] = {{0, "文件名称", 240, 315},  {1, "第", 3900, 315},      {2, "页", 5180, 315},
                  {8, "超时", 5460, 315},     {3, "计时", 240, 855},      {4, "分", 1880, 855},
                  {5, "秒", 2940, 855},       {6, "分", 1880, 1395},      {7, "秒闪烁", 2940, 1395},
                  {9, "时钟字体", 240, 1935}, {10, "颜色", 3140, 1935},  {11, "大小", 4800, 1935},
                  {12, "提示标题", 240, 2475}};
  for (const auto& c : captions) {
    Label1[c.index].set_back_style(0);
    Label1[c.index].set_auto_size(true);
    Label1[c.index].set_caption(c.caption);
    Label1[c.index].move(c.left, c.top);
  }
  // Left, top and width for each box by index; the height of 330 is shared.
  const double boxes[10][3] = {{1080, 240, 2280}, {4140, 240, 700},  {1080, 780, 500},  {2140, 780, 500},
                               {1080, 1320, 500}, {2140, 1320, 500}, {5000, 1320, 1650}, {1080, 2400, 1900},
                               {4240, 2400, 1800}, {960, 7100, 1800}};
  for (int i = 0; i < 10; ++i) Text2[i].move(boxes[i][0], boxes[i][1], boxes[i][2], 330);
  Text2[9].set_visible(false);
  Shape2.for_each([](forms::Shape& shape) { shape.set_border_color(0x00E0C090); });
  Shape2[9].set_visible(false);

  // Entry 0 is a filler, because the spinners are numbered from 1.
  const double spinners[6] = {0, 4840, 1580, 2640, 1580, 2640};
  for (int i = 1; i <= 5; ++i) {
    // Spinner 1 stands in the file row, 2 and 3 in the countdown row, 4 and 5 in the flash row.
    VScrol1[i].move(spinners[i], i == 1 ? 240 : i <= 3 ? 780 : 1320, 240, 330);
    VScrol1[i].set_min(i == 1 ? 1 : 0);
    // Each spinner starts at its highest position, which stands for the lowest number: 1000 - 999
    // = 1 for the slide, 59 - 59 = 0 for the times.
    VScrol1[i].set_max(i == 1 ? 999 : 59);
    (void)VScrol1[i].set_value(i == 1 ? 999 : 59);
  }

  const struct {
    const char* caption;
    double left, top, width;
  } checks[6] = {{"余", 240, 1350, 700},        {"播放声音", 3900, 1350, 1100}, {"超时提示", 3140, 2430, 1100},
                 {"空白页计时", 5300, 810, 1300}, {"隐藏时钟", 3900, 810, 1300}, {"查询", 240, 7130, 700}};
  for (int i = 0; i < 6; ++i) {
    Check1[i].set_caption(checks[i].caption);
    Check1[i].move(checks[i].left, checks[i].top, checks[i].width, 270);
  }
  // Hidden, yet its value still travels to the editor and back with the other flags.
  Check1[3].set_visible(false);

  Command8[0].move(3400, 240, 330, 330);
  Command8[1].move(6700, 1320, 330, 330);
  for (int i = 0; i < 2; ++i) Command8[i].set_caption("..");

  for (forms::ComboBox* combo : {&Combo1, &Combo2, &Combo3, &Combo4}) combo->set_style(2);
  Combo2.move(5880, 240, 1150, 330);
  Combo1.move(1080, 1860, 1900, 330);
  Combo3.move(3600, 1860, 1000, 330);
  Combo4.move(5260, 1860, 900, 330);

  Command1.set_caption("录入");
  Command1.move(6200, 2380, 830, 375);
  Picture1.set_border_style(0);
  Picture1.move(120, 2940, 6900, kStripDesignHeight);
  List1.move(150, 3250, 6840, 3700);
  Label3.set_visible(false);
  // measure_column_gap depends on this: the label's width has to follow its caption.
  Label3.set_auto_size(true);

  Lab_help.set_caption("帮助");
  Lab_help.set_back_style(0);
  Lab_help.set_auto_size(true);
  Lab_help.set_fore_color(0x00C00000u);
  Lab_help.set_mouse_pointer(forms::Control::Pointer::hand);
  Lab_help.move(3300, 7160);
  Cmd_del.set_caption("删除");
  Cmd_del.move(4980, 7080, 850, 375);
  Cmd_close.set_caption("关闭");
  Cmd_close.move(6120, 7080, 850, 375);
}

void Frm_singlepage_two::connect_handlers() {
  for (int i = 0; i <= 9; ++i) {
    Text2[i].on_key_press = [this, i](int& key) { Text2_KeyPress(i, key); };
    Text2[i].on_change = [this, i] { Text2_Change(i); };
    Text2[i].on_lost_focus = [this, i] { Text2_LostFocus(i); };
  }
  for (int i = 1; i <= 5; ++i) VScrol1[i].on_change = [this, i] { VScrol1_Change(i); };
  refuse_backslash(s_, Text2[6]);
  for (int i = 0; i <= 5; ++i) Check1[i].on_click = [this, i] { Check1_Click(i); };
  for (int i = 0; i < 2; ++i) Command8[i].on_click = [this, i] { Command8_Click(i); };
  Combo2.on_click = [this] { Combo2_Click(); };
  Command1.on_click = [this] { Command1_Click(); };
  Cmd_del.on_click = [this] { Cmd_del_Click(); };
  Cmd_close.on_click = [this] { Cmd_close_Click(); };
  List1.on_dbl_click = [this] { List1_DblClick(); };
  Lab_help.on_click = [this] { open_help_topic(s_, kHelpTopic); };
  on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
}

void Frm_singlepage_two::Form_Load() {
  // The toolkit draws at a fixed logical resolution (15 twips per pixel).
  List1.set_tab_stops({slide_list_tab_stop(1440 / forms::Toolkit::twips_per_pixel_x())});
  // The spinners follow these texts through Text2_Change, as showing_ is not set here; 3 minutes
  // moves spinner 2 to 56.
  Text2[2].set_text("3");
  Text2[3].set_text("0");
  Text2[4].set_text("0");
  Text2[5].set_text("30");
  Text2[1].set_text("1");
  Text2[6].set_text("alarm.wav");
  Text2[7].set_text("Zorvia");
  Text2[8].set_text("时间到!");

  Combo1.clear();
  for (const std::string& name : forms::face_font_list(toolkit().fonts())) Combo1.add_item(name);
  Combo2.clear();
  for (const char* action : kEndActions) Combo2.add_item(action);
  Combo3.clear();
  for (const char* colour : kSlideColours) Combo3.add_item(colour);
  Combo4.clear();
  // Fifteen sizes from 10 to 150; the preselected index 5 is 10 + 5 * 10 = 60.
  for (int size = 10; size <= 150; size += 10) Combo4.add_item(std::to_string(size));
  (void)Combo1.set_list_index(0);
  (void)Combo2.set_list_index(0);
  (void)Combo3.set_list_index(1);
  (void)Combo4.set_list_index(5);

  for (int i = 0; i <= 2; ++i) (void)Check1[i].set_value(1);
  (void)Check1[5].set_value(0);
  // The controls settle (sizes, fonts) before the frames are placed around them.
  toolkit().do_events();
  for (int i = 0; i <= 9; ++i) place_focus_frame(Shape2[i], Text2[i]);

  // The strip's column titles sit over the fields of a row, so the strip
  // is drawn once the gap is known.
  measure_column_gap();
  lay_out_header();
  // Comes last so that the editor takes over the defaults set above and already knows the column
  // gap.
  act([this] { editor_.Form_Load(); });
}

// Finds how many blanks between fields make a sample row fill about 39 percent of the list's width
// (2700 / 6860). The sample has four gaps of one blank, so adding four blanks at its end is as
// wide as widening each gap by one. After three additions k is 5 and the gap k - 1 = 4: 4 + 12 =
// 16 blanks, four for each gap. No addition gives 1, and the loop's limit gives 50.
void Frm_singlepage_two::measure_column_gap() {
  Label3.set_font(List1.font());
  Label3.set_caption("01 03:00 03:00 黑色 50");
  int k = 2;
  for (; k <= 50; ++k) {
    if (static_cast<float>(Label3.width()) / static_cast<float>(List1.width()) >= 2700.0f / 6860.0f) break;
    Label3.set_caption(Label3.caption() + "    ");
  }
  editor_.set_column_gap(std::string(static_cast<std::size_t>(k - 1), ' '));
}

// Draws the titles into a picture at computed positions, in the list's own font, so that they line
// up with the row texts below. Needs the tab stops and the column gap to be set.
void Frm_singlepage_two::lay_out_header() {
  // The height comes from the constant, not from the current height, so calling this again does
  // not shrink the strip.
  Picture1.move(List1.left() - 30, Picture1.top(), List1.width() + 70, kStripDesignHeight - 2);
  // Where each title starts: the file name at the list's left edge, the
  // slide number at the tab stop, the other fields one gap further on.
  const double px = forms::Toolkit::twips_per_pixel_x();
  // The canvas is sized in pixels while the controls use twips; at least one pixel is kept for a
  // very small strip.
  const int w = std::max(1, static_cast<int>(std::lround(Picture1.width() / px)));
  const int h = std::max(1, static_cast<int>(std::lround(Picture1.height() / px)));
  const std::vector<double> stops = List1.tab_stop_pixels();
  const double first = 30 / px + 4;  // the strip's overhang and the list's text margin
  const std::string gap = editor_.column_gap();
  const char* const sample[5] = {"01", "03:00", "00:30", "红色", "60"};
  double x[6];
  x[0] = first;
  // Without a tab stop the slide title falls on the same spot as the file name title.
  x[1] = first + (stops.empty() ? 0 : stops[0]);
  std::string run;
  for (int i = 0; i < 4; ++i) {
    run += std::string(sample[i]) + gap;
    // The run holds the fields before title i + 2, each with its gap. At 15 twips per pixel, a run
    // 450 twips wide puts the title 30 pixels right of the slide title.
    x[i + 2] = x[1] + List1.text_width(run) / px;
  }

  forms::Canvas titles(w, h, forms::rgb(240, 240, 240));
  titles.set_font_of(List1);
  // The last title is wider than its field ("大小" over "60"): it keeps
  // inside the list's right edge.
  const double last = (30 + List1.width()) / px - 4 - titles.text_advance(kHeaders[5]);
  x[5] = std::min(x[5], last);
  titles.set_pen(forms::rgb(160, 160, 160));
  titles.rect(0, 0, w - 1, h - 1);
  // Separators stand 6 pixels left of their titles; the first title has none, since it opens the
  // strip.
  for (int i = 1; i < 6; ++i) titles.line(static_cast<int>(x[i]) - 6, 2, static_cast<int>(x[i]) - 6, h - 3);
  titles.set_pen(forms::rgb(0, 0, 0));
  for (int i = 0; i < 6; ++i) titles.text(x[i], 0, w - x[i], h, forms::Canvas::TextAlign::left_middle, kHeaders[i]);
  // The move gives the canvas's content away, so nothing may be drawn on titles after this.
  Picture1.paint_picture(std::move(titles).picture(), 0, 0, Picture1.scale_width(), Picture1.scale_height());
  // The list's top edge overlaps the strip by 23 twips, leaving no space between them.
  List1.set_top(Picture1.top() + Picture1.height() - 23);
}

// Switches the countdown's labels, boxes and spinners together; the flash boxes stay usable for
// every end action.
void Frm_singlepage_two::countdown_row_enabled(bool on) {
  Label1[3].set_enabled(on);
  Text2[2].set_enabled(on);
  VScrol1[2].set_enabled(on);
  Label1[4].set_enabled(on);
  Text2[3].set_enabled(on);
  VScrol1[3].set_enabled(on);
  Label1[5].set_enabled(on);
}

// Leaving the time of day enables the countdown again but does not bring back earlier numbers: 3
// minutes zeroed here stay at 0.
void Frm_singlepage_two::Combo2_Click() {
  if (showing_) return;
  if (Combo2.list_index() == 3) {
    // The time of day has no countdown.
    Text2[2].set_text("0");
    Text2[3].set_text("0");
    countdown_row_enabled(false);
    (void)Check1[0].set_value(0);
  } else {
    countdown_row_enabled(true);
  }
}

// Only the search tick (5) acts at once; the other flags are just read when take_view next runs.
void Frm_singlepage_two::Check1_Click(int index) {
  if (showing_ || index != 5) return;
  place_focus_frame(Shape2[9], Text2[9]);
  const bool on = Check1[5].value() == 1;
  if (on) {
    Text2[9].set_text("");
    Text2[9].set_visible(true);
    Shape2[9].set_visible(true);
  } else {
    Text2[9].set_text("");
    // Has to be called here: Text2_Change refreshes the list for the search box only while the
    // tick is on, and it is off by now. The box is emptied first so that take_view hands over no
    // search text.
    act([this] { editor_.clearlistview(); });
    Text2[9].set_visible(false);
    Shape2[9].set_visible(false);
  }
}

// Both pickers empty their box before the dialog opens, so a cancelled choice leaves it empty.
// Only a sound name refused for a backslash puts the previous text back.
void Frm_singlepage_two::Command8_Click(int index) {
  auto& boxes = s_.toolkit().message_boxes();
  if (index == 0) {
    Text2[0].set_text("");
    const std::vector<std::string> chosen = file_dialog(s_, false, "导入文件名称", kPresentationFilter, {}, {}, {});
    if (chosen.empty()) {
      boxes.show("没有选择文件。", forms::kOkOnly | forms::kInformation, kPageTitle);
    } else if (chosen.size() > 1) {
      timed_message(s_, "请只选择一个文件", 800);
    } else {
      // Just the file name is kept, without its folder.
      Text2[0].set_text(file_name_of(chosen.front()));
    }
    return;
  }
  const std::string previous = Text2[6].text();
  Text2[6].set_text("");
  const Picked picked = pick_into_folder(s_, kSoundFilter, "sounds");
  switch (picked.outcome) {
    case Pick::backslash:
      Text2[6].set_text(previous);
      timed_message(s_, kNoBackslashInName, 1500);
      break;
    case Pick::cancelled:
      boxes.show("没有选择文件。", forms::kOkOnly | forms::kInformation, kPageTitle);
      break;
    case Pick::several:
      timed_message(s_, "请只选择一个文件", 800);
      break;
    case Pick::placed:
      Text2[6].set_text(picked.name);
      break;
    case Pick::skipped:
    case Pick::failed:
      // A name the clock would not find in sounds is not shown.
      page_message(s_, "无法把声音文件放入sounds文件夹");
      break;
  }
}

// Setting the key to 0 drops it. Enter (13) and backspace (8) pass everywhere; the slide box also
// takes "-" for ranges. Pasted text is not seen here, which is why Text2_Change checks the values
// again.
void Frm_singlepage_two::Text2_KeyPress(int index, int& key_ascii) {
  if (key_ascii == 13 || key_ascii == 8) return;
  if (index == 1) {
    if (key_ascii != '-' && (key_ascii < '0' || key_ascii > '9')) key_ascii = 0;
  } else if (index >= 2 && index <= 5) {
    digit_key_filter(key_ascii);
  }
}

void Frm_singlepage_two::Text2_Change(int index) {
  if (showing_) return;
  forms::TextBox& box = Text2[index];
  if (index == 1) {
    const std::string text = box.text();
    // An empty box or a trailing "-" is a range still being typed, such as "3-" on the way to
    // "3-8", and is left alone.
    if (text.empty() || text.back() == '-') return;
    for (const std::string& piece : split_at(text, '-')) {
      const double v = convert::leading_number(piece);
      // Each end of a range is checked by itself: "5-1200" fails on 1200 and the whole box goes
      // back to "1".
      if (v < 1 || v > 999) {
        timed_message(s_, "单页计时最小页为1，最大页为999", 1000);
        box.set_text("1");
      }
    }
    box.set_sel_start(chars_of(box.text()));
    // A spinner can show one slide only, so a range leaves it where it was; a single 12 moves it
    // to 988.
    if (box.text().find('-') == std::string::npos) {
      (void)VScrol1[1].set_value(kSlideTop - whole_value(box.text()));
    }
  } else if (index >= 2 && index <= 5) {
    if (box.text().empty()) return;
    // The spinner moves only when the check hands back a number.
    if (const auto number = check_number_box(s_, box, kMinutesRange)) {
      box.set_sel_start(chars_of(box.text()));
      (void)VScrol1[index].set_value(kTimeTop - *number);
    }
  } else if (index == 9) {
    // While the search is on, each change of its text refreshes the list.
    if (Check1[5].value() == 1) act([this] { editor_.clearlistview(); });
  }
}

void Frm_singlepage_two::Text2_LostFocus(int index) {
  if (showing_) return;
  if (index == 1) {
    // Counted before act, because show_model may replace the box's text with the editor's. "1-3-5"
    // splits into three pieces and brings the focus back to the box.
    const bool too_many = split_at(Text2[1].text(), '-').size() >= 3;
    act([this] { editor_.slide_box_lost_focus(); });
    Text2[1].set_sel_start(chars_of(Text2[1].text()));
    if (too_many) Text2[1].set_focus();
  } else if (index >= 2 && index <= 5) {
    // Settles what was typed: "05" becomes "5".
    Text2[index].set_text(std::to_string(whole_value(Text2[index].text())));
  }
}

// The reverse of the sum in Text2_Change: spinner 3 at 14 writes 59 - 14 = 45 seconds.
void Frm_singlepage_two::VScrol1_Change(int index) {
  if (showing_) return;
  const int top = index == 1 ? kSlideTop : kTimeTop;
  Text2[index].set_text(std::to_string(top - VScrol1[index].value()));
}

void Frm_singlepage_two::Command1_Click() {
  // Taking the focus away from the box being edited runs its rule before
  // the checks. A window that is not active moves no focus, so the number
  // boxes' rules (which leave a settled number as it is) run here as well.
  Cmd_del.set_focus();
  for (int i = 2; i <= 5; ++i) Text2_LostFocus(i);
  // Cleared first, so that a set flag after the call can only come from this attempt.
  editor_.slide_box_focus = false;
  act([this] { editor_.Command1_Click(); });
  if (editor_.slide_box_focus) Text2[1].set_focus();
}

void Frm_singlepage_two::Cmd_del_Click() {
  // act returns nothing, so the action passes its result out through this captured variable.
  SlideTimingEditor::Deletion outcome = SlideTimingEditor::Deletion::none;
  act([this, &outcome] { outcome = editor_.Cmd_del_Click(); });
  if (outcome == SlideTimingEditor::Deletion::none) return;
  // Any outcome but none moves the focus to the list; a finished deletion then moves it on to the
  // button.
  List1.set_focus();
  // Ready to delete the newly selected row with another press.
  if (outcome == SlideTimingEditor::Deletion::done) Cmd_del.set_focus();
}

void Frm_singlepage_two::List1_DblClick() {
  // No row is passed along: take_view has just copied the list's selection into the editor.
  act([this] { editor_.List1_DblClick(); });
}

void Frm_singlepage_two::Cmd_close_Click() {
  main_.about().set_focus();
  unload();
}

// Font and size are handed over as text, end action and colour as list positions, so the order of
// those two lists matters to the editor.
void Frm_singlepage_two::take_view() {
  for (int i = 0; i <= 9; ++i) editor_.Text2[i] = Text2[i].text();
  for (int i = 0; i <= 5; ++i) editor_.Check1[i] = Check1[i].value() == 1;
  editor_.Combo1 = Combo1.text();
  editor_.Combo2 = Combo2.list_index();
  editor_.Combo3 = Combo3.list_index();
  editor_.Combo4 = Combo4.text();
  // Sized by the editor's rows, not the control's; should the two counts differ, only the common
  // rows are copied and the rest count as unselected.
  editor_.selected.assign(editor_.List1.size(), false);
  const int n = std::min(List1.list_count(), static_cast<int>(editor_.List1.size()));
  for (int i = 0; i < n; ++i) editor_.selected[static_cast<std::size_t>(i)] = List1.selected(i);
}

// Must reach its last line: an early return would leave showing_ set and the controls' rules
// silent from then on.
void Frm_singlepage_two::show_model() {
  showing_ = true;
  for (int i = 0; i <= 9; ++i) Text2[i].set_text(editor_.Text2[i]);
  for (int i = 0; i <= 5; ++i) (void)Check1[i].set_value(editor_.Check1[i] ? 1 : 0);
  // A stored font that is not in the list cannot be selected, and the fallback face takes its
  // place.
  if (Combo1.text() != editor_.Combo1 && !Combo1.set_text(editor_.Combo1)) {
    (void)Combo1.set_text(forms::kFallbackFaceFont);
  }
  (void)Combo2.set_list_index(editor_.Combo2);
  (void)Combo3.set_list_index(editor_.Combo3);
  (void)Combo4.set_text(editor_.Combo4);
  bool same = List1.list_count() == static_cast<int>(editor_.List1.size());
  // Rows are compared by text alone, so a row whose file or slide changes must change its text
  // too, or the list keeps the old data.
  for (int i = 0; same && i < List1.list_count(); ++i) same = List1.list(i) == editor_.List1[static_cast<std::size_t>(i)].text;
  if (!same) {
    List1.clear();
    for (const SlideRow& r : editor_.List1) List1.add_item(r.text, {r.pagename, std::to_string(r.pageno)});
  }
  for (int i = 0; i < List1.list_count(); ++i) {
    // The editor's action may change the number of rows without resizing selected, hence the
    // bounds check.
    const bool on = i < static_cast<int>(editor_.selected.size()) && editor_.selected[static_cast<std::size_t>(i)];
    (void)List1.set_selected(i, on);
  }
  // What the controls' own handlers would have made of the values: the
  // spinners follow their boxes and the countdown row the end action.
  const std::string& slide = editor_.Text2[1];
  if (!slide.empty() && slide.find('-') == std::string::npos) {
    const int n = whole_value(slide);
    // Numbers outside the spinner's range leave it where it is, as an empty box or a range does.
    if (n >= 1 && n <= 999) (void)VScrol1[1].set_value(kSlideTop - n);
  }
  for (int i = 2; i <= 5; ++i) {
    const int n = whole_value(editor_.Text2[i]);
    if (!editor_.Text2[i].empty() && n >= 0 && n <= 59) (void)VScrol1[i].set_value(kTimeTop - n);
  }
  countdown_row_enabled(Combo2.list_index() != 3);
  Text2[9].set_visible(Check1[5].value() == 1);
  Shape2[9].set_visible(Check1[5].value() == 1);
  showing_ = false;
}

// The action should change the editor, not the controls: show_model overwrites them afterwards. If
// it throws, the controls keep what the user entered. Being a template defined here, act can be
// used in this source file only.
template <class Action>
void Frm_singlepage_two::act(Action&& action) {
  take_view();
  action();
  show_model();
}

}  // namespace settings
