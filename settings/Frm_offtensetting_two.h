#pragma once
// The preset library window ("特殊计时"): the named clock presets, the
// special-timing files and the second timings, with three tabs for their
// input rows. It opens modally beside the main window over the settings
// page that asked for it; a double-click on a preset loads it into that page
// (first tab) or takes its name into the input row (other tabs).
//
// The window only draws: PresetLibrary holds the lists, the input rows and
// what every button does to the tables. Before a button acts the window
// hands its boxes and selections to the library, and shows the library's
// state again afterwards.

#include <array>
#include <functional>
#include <string>

#include "platform/forms/forms.h"
#include "platform/forms/list_box.h"
#include "platform/services/services.h"
#include "settings/preset_library.h"

namespace settings {

class Frm_set_center;

// The two tab stops of the lists (dialog units) for a screen's horizontal
// pixels per inch; both 0 outside the resolutions the lists were laid out for.
std::array<int, 2> library_tab_stops(int pixels_per_inch);

class Frm_offtensetting_two : public platform::forms::Form {
 public:
  explicit Frm_offtensetting_two(Frm_set_center& main);

  // How the page named by Lab_set is read for a new preset and filled from
  // a stored one; set by whoever opens the window.
  PageCapture on_capture;
  std::function<void(const platform::database::Row&)> on_apply;

  PresetLibrary& library() { return library_; }

  template <class T>
  using ControlArray = platform::forms::ControlArray<T>;
  using Label = platform::forms::Label;
  using TextBox = platform::forms::TextBox;
  using CommandButton = platform::forms::CommandButton;
  using PictureBox = platform::forms::PictureBox;
  using ListBox = platform::forms::ListBox;
  using Shape = platform::forms::Shape;

  // Tab faces and captions.
  ControlArray<platform::forms::Image> Image1{this, "Image1", {0, 1, 2}};
  ControlArray<Label> Label6{this, "Label6", {0, 1, 2}};
  platform::forms::Frame Frame1{this, "Frame1"};
  ControlArray<PictureBox> Picture1{&Frame1, "Picture1", {1, 2, 3}};
  // Tab "常用时钟".
  ControlArray<Label> Label1{&Picture1[1], "Label1", {0, 1, 2, 3}};
  ControlArray<Shape> Shape1{&Picture1[1], "Shape1", {0, 1, 2, 3}};
  ControlArray<TextBox> Text1{&Picture1[1], "Text1", {0, 1, 2, 3}};
  CommandButton Cmd_save{&Picture1[1], "Cmd_save"};
  // Tab "特殊文件".
  ControlArray<Label> Label2{&Picture1[2], "Label2", {0, 1, 2, 3}};
  ControlArray<Shape> Shape2{&Picture1[2], "Shape2", {0, 1, 2, 3}};
  ControlArray<TextBox> Text2{&Picture1[2], "Text2", {0, 1, 2, 3}};
  // Tab "二次计时".
  ControlArray<Label> Label3{"Label3", {{0, &Picture1[3]}, {1, &Picture1[3]}, {2, &Picture1[3]}, {3, &Picture1[3]},
                                        {4, this}}};
  ControlArray<TextBox> Text5{&Picture1[3], "Text5", {0, 1, 2, 3}};
  // Frames of Text5(0..3), and (4) the border around the input area.
  ControlArray<Shape> Shape3{"Shape3", {{0, &Picture1[3]}, {1, &Picture1[3]}, {2, &Picture1[3]}, {3, &Picture1[3]},
                                        {4, this}}};
  platform::forms::VScrollBar VScrol1{&Picture1[3], "VScrol1"};
  platform::forms::CheckBox Check2{&Picture1[3], "Check2"};
  platform::forms::ComboBox Combo1{&Picture1[3], "Combo1"};
  ControlArray<CommandButton> Command1{"Command1", {{0, &Picture1[2]}, {1, &Picture1[3]}}};
  ControlArray<CommandButton> Command8{"Command8", {{0, &Picture1[2]}, {1, &Picture1[3]}}};

  // Hint, lists and their header bars.
  Label Label5{this, "Label5"};
  PictureBox Picture2{this, "Picture2"};
  ListBox List1{this, "List1"};
  Label Label8{this, "Label8"};
  Label Label4{this, "Label4"};
  PictureBox Picture3{this, "Picture3"};
  PictureBox Picture4{this, "Picture4"};
  ListBox List2{this, "List2"};
  ListBox List3{this, "List3"};
  // Search, help and the buttons.
  platform::forms::CheckBox Check1{this, "Check1"};
  Shape Shape4{this, "Shape4"};
  TextBox Text4{this, "Text4"};
  Label Lab_help{this, "Lab_help"};
  CommandButton Cmd_up{this, "Cmd_up"};
  CommandButton Cmd_down{this, "Cmd_down"};
  CommandButton Cmd_del{this, "Cmd_del"};
  CommandButton Cmd_close{this, "Cmd_close"};
  // "应用", hidden: a double-click on a preset presses it.
  CommandButton Cmd_load{this, "Cmd_load"};
  platform::forms::Menu ppt_out{this, "ppt_out", "pptts"};
  platform::forms::Menu out{&ppt_out, "out", "导出"};

  // The tab on show: 0 "常用时钟", 1 "特殊文件", 2 "二次计时".
  int tab() const { return tab_; }
  void Image1_Click(int index);
  // The right-button menu's "导出" for the list that is current.
  void out_Click();

 private:
  void design();
  void design_input_rows();
  void connect_handlers();
  void Form_Load();
  void draw_headers(double first_column);
  void Check1_Click();
  void Check2_Click();
  void Combo1_Click();
  void Cmd_load_Click();
  void Command8_Click(int index);
  void Lab_help_Click();
  void list_mouse_down(int list, int button);
  void number_lost_focus(TextBox& box, const LibraryList& list);
  void enter_moves(ControlArray<TextBox>& row, platform::forms::Control& button);
  void Text5_0_Change();
  void VScrol1_Change();
  void enable_entries();
  void tab_marks(int hovered);

  // The library keeps the lists' rows, selections and the input rows; the
  // window shows them and takes the user's changes back before each action.
  template <class Action>
  void act(Action&& action);
  void take_view();
  void show_model();
  void show_list(ListBox& view, const LibraryList& model);
  ListBox& view_of(int list);
  LibraryList& model_of(int list);

  Frm_set_center& main_;
  platform::Services& s_;
  PresetLibrary library_;
  int tab_ = 0;
  bool showing_ = false;
  // Text2(1) after a pick holds the picked names and is not typed into.
  bool picked_files_ = false;
};

}  // namespace settings
