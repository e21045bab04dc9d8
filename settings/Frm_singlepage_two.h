#pragma once
// The per-slide timing page ("单页计时"): a presentation file and a slide or
// a range of slides get their own countdown, flash time, font, colour,
// size, sound, end reminder and end action, one row of table page per
// slide, listed below the input rows. The window keeps the controls; the
// stored rows, the checks before storing, loading back and deleting are
// SlideTimingEditor's, which the buttons hand the controls' state to.

#include <string>

#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "settings/slide_timing.h"

namespace settings {

class Frm_set_center;

// The list's tab stop, in dialog units, for a screen resolution in dots per
// inch (0 outside the known resolutions).
int slide_list_tab_stop(int dpi);

class Frm_singlepage_two : public platform::forms::Form {
 public:
  explicit Frm_singlepage_two(Frm_set_center& main);

  SlideTimingEditor& editor() { return editor_; }
  // The blanks between a list row's fields, measured at load.
  const std::string& column_gap() const { return editor_.column_gap(); }

  // Captions: 0 "文件名称", 1 "第", 2 "页", 3 "计时", 4 "分", 5 "秒",
  // 6 "分", 7 "秒闪烁", 8 "超时", 9 "时钟字体", 10 "颜色", 11 "大小",
  // 12 "提示标题".
  platform::forms::ControlArray<platform::forms::Label> Label1{
      this, "Label1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  // 0 file, 1 slide or range, 2/3 countdown minutes/seconds, 4/5 flash
  // minutes/seconds, 6 sound, 7 reminder title, 8 reminder text, 9 search.
  platform::forms::ControlArray<platform::forms::TextBox> Text2{this, "Text2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  platform::forms::ControlArray<platform::forms::Shape> Shape2{this, "Shape2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  // Spinners of the slide box (1) and the four minute and second boxes.
  platform::forms::ControlArray<platform::forms::SpinButton> VScrol1{this, "VScrol1", {1, 2, 3, 4, 5}};
  // Flags 1 to 5 of a row ("余", "播放声音", "超时提示", "空白页计时" (never
  // shown), "隐藏时钟"), then 5 "查询".
  platform::forms::ControlArray<platform::forms::CheckBox> Check1{this, "Check1", {0, 1, 2, 3, 4, 5}};
  // The pickers of the presentation (0) and the sound (1).
  platform::forms::ControlArray<platform::forms::CommandButton> Command8{this, "Command8", {0, 1}};
  platform::forms::ComboBox Combo1{this, "Combo1"};  // font
  platform::forms::ComboBox Combo2{this, "Combo2"};  // end action
  platform::forms::ComboBox Combo3{this, "Combo3"};  // colour
  platform::forms::ComboBox Combo4{this, "Combo4"};  // size
  platform::forms::CommandButton Command1{this, "Command1"};
  // The column titles over the list.
  platform::forms::PictureBox Picture1{this, "Picture1"};
  // One row per stored slide; each row keeps its file name and slide number.
  platform::forms::ListBox List1{this, "List1"};
  // Measures text in the list's font; never shown.
  platform::forms::Label Label3{this, "Label3"};
  platform::forms::CommandButton Cmd_del{this, "Cmd_del"};
  platform::forms::CommandButton Cmd_close{this, "Cmd_close"};
  platform::forms::Label Lab_help{this, "Lab_help"};

  // Handlers, public so tests drive them as the user does.
  void Command1_Click();
  void Cmd_del_Click();
  void List1_DblClick();
  void Text2_LostFocus(int index);

 private:
  void design();
  void connect_handlers();
  void Form_Load();
  void measure_column_gap();
  void lay_out_header();
  void Combo2_Click();
  void Check1_Click(int index);
  void Command8_Click(int index);
  void Cmd_close_Click();
  void Text2_KeyPress(int index, int& key_ascii);
  void Text2_Change(int index);
  void VScrol1_Change(int index);
  void countdown_row_enabled(bool on);

  // The controls' state into the editor, the editor's work, and its result
  // back into the controls (the spinners and the countdown row following).
  void take_view();
  void show_model();
  template <class Action>
  void act(Action&& action);

  Frm_set_center& main_;
  platform::Services& s_;
  SlideTimingEditor editor_;
  // Set while show_model writes the controls: their own rules have run in
  // the editor already.
  bool showing_ = false;
};

}  // namespace settings
