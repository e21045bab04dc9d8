#pragma once
// The simple settings page ("精简设置"): a reduced panel in view, and the full
// set of setting controls in a column beyond the visible area, which the
// load, the save and the preset library work on. The panel mirrors part of
// the full controls both ways; every copy is an ordinary assignment, so it
// runs the target's own handler, and a copy that changes nothing raises
// nothing, which is what lets the chains settle after one pass.

#include <functional>
#include <string>

#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "settings/mod_Setting.h"

namespace settings {

class Frm_set_center;

class Settings_Simple : public platform::forms::Form {
 public:
  explicit Settings_Simple(Frm_set_center& main);

  using Label = platform::forms::Label;
  using TextBox = platform::forms::TextBox;
  using CheckBox = platform::forms::CheckBox;
  using OptionButton = platform::forms::OptionButton;
  using ComboBox = platform::forms::ComboBox;
  using PictureBox = platform::forms::PictureBox;
  using Frame = platform::forms::Frame;
  using Shape = platform::forms::Shape;
  using CommandButton = platform::forms::CommandButton;
  using SpinButton = platform::forms::SpinButton;
  template <class T>
  using ControlArray = platform::forms::ControlArray<T>;
  using Image = platform::forms::Image;

  // ---- visible column ----
  ControlArray<Label> Label2{this, "Label2", {0, 1, 2, 3}};
  PictureBox Picture9{this, "Picture9"};
  PictureBox Picture10{this, "Picture10"};
  PictureBox Picture11{this, "Picture11"};
  PictureBox Picture12{this, "Picture12"};
  PictureBox Picture13{this, "Picture13"};
  // The display formats; the third tab brings it into view.
  PictureBox Picture8{this, "Picture8"};
  CommandButton Command1{this, "Command1"};  // "应用"
  CommandButton Command2{this, "Command2"};  // "关闭"
  Image Image1{this, "Image1"};
  Label Label30{this, "Label30"};  // "特殊计时"
  Label Lab_help{this, "Lab_help"};

  // ---- full-control column ----
  ControlArray<Image> Image2{this, "Image2", {1, 2, 3}};
  ControlArray<Label> Lab_Tab{this, "Lab_Tab", {1, 2, 3}};
  Frame Frame1{this, "Frame1"};
  Frame Frame2{this, "Frame2"};
  Frame Frame3{this, "Frame3"};
  Frame Frame4{this, "Frame4"};
  PictureBox Picture7{this, "Picture7"};

  // SettingsPageControls.
  ControlArray<CheckBox> Check2{"Check2", {{1, &Picture9}, {2, &Frame1}, {3, &Frame1}, {4, &Frame1}}};
  ControlArray<TextBox> Text2{"Text2", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Frame1}, {5, &Frame1},
                            {6, &Frame1}, {7, &Frame2}}};
  ControlArray<SpinButton> VScrol1{"VScrol1", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Frame1}, {5, &Frame1},
                                 {6, &Frame1}, {7, &Frame2}}};
  ControlArray<OptionButton> Option1{"Option1", {{0, &Picture9}, {1, &Picture9}, {2, &Picture8}, {3, &Picture8}, {4, &Picture8}}};
  ControlArray<CheckBox> Check1{"Check1", {{1, &Frame1}, {2, &Frame1}, {3, &Frame2}, {4, &Frame2}, {5, &Frame2}, {6, &Frame2},
                              {7, &Frame2}}};
  ControlArray<CheckBox> Check5{"Check5", {{0, &Frame2}, {1, &Picture10}, {2, &Picture10}, {3, &Picture10}, {4, &Picture10},
                              {5, &Picture10}, {6, &Picture11}, {7, &Picture12}, {8, &Picture12}, {9, &Picture13}}};
  ComboBox Combo1{&Frame2, "Combo1"};
  ControlArray<TextBox> Text1{"Text1", {{2, &Frame2}, {3, &Frame3}, {4, &Frame3}, {5, &Frame4}, {6, &Frame4}, {7, &Frame4},
                            {8, &Frame4}}};
  ComboBox Combo2{&Frame3, "Combo2"};
  ComboBox Combo3{&Frame4, "Combo3"};
  ComboBox Combo4{&Frame4, "Combo4"};
  ComboBox Combo5{&Frame4, "Combo5"};
  ComboBox Combo6{&Frame4, "Combo6"};
  ComboBox Combo7{&Frame4, "Combo7"};
  ControlArray<CommandButton> Command3{"Command3", {{0, &Frame3}, {1, &Frame4}}};
  ControlArray<CheckBox> Check4{&Picture7, "Check4", {1, 2, 3, 4, 5}};
  ControlArray<TextBox> Text4{&Picture7, "Text4", {0, 1, 2, 3, 4}};
  ControlArray<CommandButton> Command4{&Picture7, "Command4", {0, 1, 2, 3, 4}};
  ControlArray<CheckBox> Check3{&Picture7, "Check3", {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  ControlArray<TextBox> Text5{&Picture7, "Text5", {0, 1, 2}};
  ControlArray<Label> Label10{&Picture7, "Label10", {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  ControlArray<Label> Label1{"Label1", {{1, &Picture9},  {2, &Picture9},  {3, &Picture9},  {4, &Frame1},   {5, &Frame1},
                           {6, &Frame1},    {7, this},       {8, &Frame2},    {9, &Frame2},   {10, &Frame2},
                           {11, &Frame2},   {12, this},      {13, &Frame3},   {14, &Frame3},  {15, &Frame3},
                           {16, &Frame3},   {17, this},      {18, &Frame4},   {19, &Frame4},  {20, &Frame4},
                           {21, &Frame4},   {22, &Frame4},   {23, &Frame4},   {24, &Frame4},  {25, &Frame4},
                           {26, &Frame4},   {27, &Frame4}}};

  // ---- simplified panel ----
  ControlArray<TextBox> Text6{"Text6", {{1, &Picture10}, {2, &Picture10}, {3, &Picture10}, {4, &Picture11}, {5, &Picture13}}};
  ControlArray<CheckBox> Check7{&Picture10, "Check7", {1, 2, 3}};
  Label Label8{&Picture10, "Label8"};
  Label Label9{&Picture10, "Label9"};
  Label Label11{&Picture10, "Label11"};
  // Label3(1): "1" once a reminder-window box was ticked.
  ControlArray<Label> Label3{&Picture11, "Label3", {0, 1}};
  Label Label4{&Picture12, "Label4"};
  ComboBox Combo8{&Picture12, "Combo8"};
  Label Label5{&Picture13, "Label5"};
  ComboBox Combo9{&Picture13, "Combo9"};
  Label Label6{&Picture13, "Label6"};
  ComboBox Combo10{&Picture13, "Combo10"};
  CommandButton Command5{&Picture13, "Command5"};

  // Focus frames.
  ControlArray<Shape> Shape1{"Shape1", {{2, &Frame2}, {3, &Frame3}, {4, &Frame3}, {5, &Frame4}, {6, &Frame4}}};
  ControlArray<Shape> Shape2{"Shape2", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Frame1}, {5, &Frame1},
                           {6, &Frame1}, {7, &Frame2}}};
  ControlArray<Shape> Shape4{&Picture7, "Shape4", {0, 1, 2, 3, 4}};
  ControlArray<Shape> Shape5{&Picture7, "Shape5", {0, 1, 2}};
  ControlArray<Shape> Shape6{"Shape6", {{1, &Picture10}, {2, &Picture10}, {3, &Picture10}, {4, &Picture11}, {5, &Picture13}}};

  // Public procedures the preset library and the face rules call.
  void simple_set();
  void Check5_Click(int index);
  void Check2_Click(int index);
  // "应用": validates, stores the record and closes the page.
  void apply_settings();
  // Colour choice of Text1(5), (7), (8).
  void Text1_Click(int index);

 private:
  void layout();
  void connect_handlers();
  void Form_Load();
  void fill_settings();

  // Face rules.
  void Combo3_Click();

  // Number entry.
  void Text2_Change(int index);
  void Text2_LostFocus(int index);
  void VScrol1_Change(int index);
  void Text1_LostFocus(int index);

  // Panel and mirrors.
  void Check7_Click(int index);
  void Text6_Change(int index);
  void Text6_Click(int index);
  void Text6_LostFocus(int index);
  void Check1_Click(int index);
  void Check3_Click(int index);
  void Check4_Click(int index);
  void Text5_Change(int index);

  // Pickers, tabs, help, special timing.
  void Command3_Click(int index);
  void Command4_Click(int index);
  void Image2_Click(int index);
  void Image2_MouseMove(int index);
  void Lab_help_Click();
  void Image1_Click();
  void Command2_Click();
  void leave();

  Frm_set_center& main_;
  platform::Services& s_;
  ClockSettings& record_;
};

}  // namespace settings
