#pragma once
// The standard settings page: the full editor of the clock settings. Its
// controls show every value of the settings record; the save checks the time
// limit against the alarms, rebuilds the record from the controls and stores
// it for the clock. Four system settings (extended-screen clock, page
// indicator, time base, hot keys) are stored the moment they change. The
// face type decides which face settings can be edited.
//
// Every control keeps its name, and setting a control from code runs its
// handler as a user's change does: the load, the face rules and the preset
// library rely on it.

#include <string>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

class Frm_set_center;

class Settings_Standard : public platform::forms::Form {
 public:
  explicit Settings_Standard(Frm_set_center& main);

  // The alarm switches: enables the duration and alarm boxes by the ticks of
  // Check2(1..4) (index 1 runs 2, 3 and 4 as well).
  void Check2_Click(int index);

  // The help topic of this page.
  static constexpr const char* kHelpTopic = "4.4、标准设置.htm";

  // ---- tab strip ----
  platform::forms::ControlArray<platform::forms::Image> Image2{this, "Image2", {1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::Label> Lab_Tab{this, "Lab_Tab", {1, 2, 3, 4}};

  // ---- tab 1 "限时" ----
  platform::forms::Frame Frame1{this, "Frame1"};
  platform::forms::PictureBox Picture9{&Frame1, "Picture9"};
  platform::forms::PictureBox Picture1{&Frame1, "Picture1"};
  platform::forms::PictureBox Picture4{&Frame1, "Picture4"};
  platform::forms::PictureBox Picture3{&Frame1, "Picture3"};
  // ---- tab 2 "提醒", tab 3 "其它", tab 4 (never shown) ----
  platform::forms::PictureBox Picture7{this, "Picture7"};
  platform::forms::PictureBox Picture8{this, "Picture8"};
  platform::forms::PictureBox Picture10{this, "Picture10"};
  // ---- sections "播放", "提示窗", "时钟" ----
  platform::forms::Frame Frame2{this, "Frame2"};
  platform::forms::PictureBox Picture2{&Frame2, "Picture2"};
  platform::forms::Frame Frame3{this, "Frame3"};
  platform::forms::PictureBox Picture5{&Frame3, "Picture5"};
  platform::forms::Frame Frame4{this, "Frame4"};
  platform::forms::PictureBox Picture6{&Frame4, "Picture6"};

  platform::forms::ControlArray<platform::forms::CheckBox> Check2{
      "Check2", {{1, &Picture9}, {2, &Picture1}, {3, &Picture4}, {4, &Picture3}}};
  platform::forms::ControlArray<platform::forms::TextBox> Text2{
      "Text2", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Picture1}, {5, &Picture4}, {6, &Picture3},
                {7, &Picture2}}};
  platform::forms::ControlArray<platform::forms::SpinButton> VScrol1{
      "VScrol1", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Picture1}, {5, &Picture4}, {6, &Picture3}}};
  platform::forms::ControlArray<platform::forms::OptionButton> Option1{
      "Option1", {{0, &Picture9}, {1, &Picture9}, {2, &Picture8}, {3, &Picture8}, {4, &Picture8}}};
  platform::forms::ControlArray<platform::forms::CheckBox> Check1{
      "Check1", {{1, &Picture3}, {2, &Picture3}, {3, &Picture2}, {4, &Picture2}, {5, &Picture2}, {6, &Picture2},
                 {7, &Picture2}}};
  platform::forms::ControlArray<platform::forms::Label> Label1{
      "Label1", {{1, &Picture9},  {2, &Picture9},  {3, &Picture9},  {4, &Picture1},  {5, &Picture4},
                 {6, &Picture3},  {7, this},       {8, &Picture2},  {9, &Picture2},  {10, &Picture2},
                 {11, &Picture2}, {12, this},      {13, &Picture5}, {14, &Picture5}, {15, &Picture5},
                 {16, &Picture5}, {17, this},      {18, &Picture6}, {19, &Picture6}, {20, &Picture6},
                 {21, &Picture6}, {22, &Picture6}, {23, &Picture6}, {24, &Picture6}, {25, &Picture6},
                 {26, &Picture6}, {27, &Picture6}}};

  // Tab 2: sound, blink and reminder-window columns, the reminder texts.
  platform::forms::ControlArray<platform::forms::Label> Label10{
      &Picture7, "Label10", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
  platform::forms::ControlArray<platform::forms::CheckBox> Check4{&Picture7, "Check4", {1, 2, 3, 4, 5}};
  platform::forms::ControlArray<platform::forms::TextBox> Text4{&Picture7, "Text4", {0, 1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::CommandButton> Command4{&Picture7, "Command4", {0, 1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::CheckBox> Check3{&Picture7, "Check3", {0, 1, 2, 3, 4, 5, 6, 7, 8}};
  platform::forms::ControlArray<platform::forms::TextBox> Text5{&Picture7, "Text5", {0, 1, 2}};

  // Tab 3: display format, hot keys, time base, page indicator.
  platform::forms::ControlArray<platform::forms::Label> Label8{&Picture8, "Label8", {0, 1}};
  platform::forms::ControlArray<platform::forms::Label> Label2{
      "Label2", {{0, &Picture8}, {1, &Picture8}, {2, &Picture10}, {3, &Picture8}, {4, &Picture8}, {5, &Picture8}}};
  platform::forms::ControlArray<platform::forms::ComboBox> Combo8{
      "Combo8", {{0, &Picture8}, {1, &Picture8}, {2, &Picture10}}};
  platform::forms::ComboBox Combo9{&Picture8, "Combo9"};
  platform::forms::CheckBox Check6{&Picture8, "Check6"};
  platform::forms::ControlArray<platform::forms::TextBox> Text6{&Picture8, "Text6", {1, 2, 3}};

  // Section "播放".
  platform::forms::ComboBox Combo1{&Picture2, "Combo1"};
  platform::forms::CheckBox Check5{&Picture2, "Check5"};
  // Section "提示窗" and "时钟": Text1(2) and Text1(3..8).
  platform::forms::ComboBox Combo2{&Picture5, "Combo2"};
  platform::forms::ControlArray<platform::forms::TextBox> Text1{
      "Text1", {{2, &Picture2}, {3, &Picture5}, {4, &Picture5}, {5, &Picture6}, {6, &Picture6}, {7, &Picture6},
                {8, &Picture6}}};
  platform::forms::ControlArray<platform::forms::CommandButton> Command3{
      "Command3", {{0, &Picture5}, {1, &Picture6}}};
  platform::forms::ComboBox Combo3{&Picture6, "Combo3"};
  platform::forms::ComboBox Combo5{&Picture6, "Combo5"};
  platform::forms::ComboBox Combo4{&Picture6, "Combo4"};
  platform::forms::ComboBox Combo6{&Picture6, "Combo6"};
  platform::forms::ComboBox Combo7{&Picture6, "Combo7"};

  // Focus frames of the text boxes and the fixed borders.
  platform::forms::ControlArray<platform::forms::Shape> Shape1{
      "Shape1", {{0, this},       {1, this},       {2, &Picture2}, {3, &Picture5}, {4, &Picture5}, {5, &Picture6},
                 {6, &Picture6},  {7, this},       {10, this},     {11, this},     {12, this},     {13, this},
                 {14, this},      {15, this},      {16, this},     {17, this}}};
  platform::forms::ControlArray<platform::forms::Shape> Shape2{
      "Shape2", {{1, &Picture9}, {2, &Picture9}, {3, &Picture9}, {4, &Picture1}, {5, &Picture4}, {6, &Picture3},
                 {7, &Picture2}}};
  platform::forms::ControlArray<platform::forms::Shape> Shape4{&Picture7, "Shape4", {0, 1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::Shape> Shape5{&Picture7, "Shape5", {0, 1, 2, 3}};
  platform::forms::ControlArray<platform::forms::Shape> Shape6{&Picture8, "Shape6", {1, 2, 3}};

  // Bottom row.
  platform::forms::Image Image1{this, "Image1"};
  platform::forms::Label Label30{this, "Label30"};
  platform::forms::Label Lab_help{this, "Lab_help"};
  platform::forms::CommandButton Command1{this, "Command1"};
  platform::forms::CommandButton Command2{this, "Command2"};

 private:
  // Settings_Standard.cpp: design, loading, alarm switches.
  void design();
  void design_tab1();
  void design_tab2();
  void design_tab3();
  void design_sections();
  void design_bottom();
  void connect_handlers();
  void Form_Load();
  void fill_settings();

  // Settings_Standard_save.cpp: validation and saving, close.
  void Command1_Click();
  void Command2_Click();
  void apply_settings();
  void close_page();

  // Settings_Standard_tabs.cpp: tabs, system settings, help, special timing,
  // hover marks.
  void Image2_Click(int index);
  void Image2_MouseMove(int index);
  void fill_tab3();
  void Check1_Click(int index);
  void Check6_Click();
  void Combo9_Click();
  void Combo8_Click(int index);
  std::string stored_hotkey();
  void Lab_help_Click();
  void Image1_Click();
  void Form_MouseMove();

  // Settings_Standard_face.cpp: face choice and display rules.
  void Combo3_Click();
  void Option1_Click(int index);
  void Check5_Click();
  void apply_hide_time_rule();

  // Settings_Standard_entry.cpp: entry fields and file pickers.
  void Text2_KeyPress(int index, int& key_ascii);
  void Text1_KeyPress(int index, int& key_ascii);
  void Text2_Change(int index);
  void VScrol1_Change(int index);
  void Text1_LostFocus(int index);
  void Text1_Click(int index);
  void Command3_Click(int index);
  void Command4_Click(int index);

  Frm_set_center& main_;
  platform::Services& s_;
  bool restoring_hotkey_ = false;  // a refused hot key is being put back
  bool filling_hotkeys_ = false;   // the tab shows the stored keys, nobody chose them
};

}  // namespace settings
