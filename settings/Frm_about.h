#pragma once
// The options page: the first page of the settings program and the one it
// returns to. Six mode switches stored the moment they are clicked, notes and
// links, the update check, and the close picture that ends the program.

#include <string>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

class Frm_set_center;

class Frm_about : public platform::forms::Form {
 public:
  explicit Frm_about(Frm_set_center& main);

  platform::forms::Frame Frame2{this, "Frame2"};
  platform::forms::ControlArray<platform::forms::CheckBox> Check1{&Frame2, "Check1", {0, 1, 2, 3, 4, 5}};
  platform::forms::Label Label5{this, "Label5"};
  platform::forms::Timer Timer1{this, "Timer1", 5000};
  platform::forms::Label Label12{this, "Label12"};
  platform::forms::Frame Frame1{this, "Frame1"};
  platform::forms::ControlArray<platform::forms::Label> Label2{&Frame1, "Label2", {0, 1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::Label> Label8{&Frame1, "Label8", {0, 1, 2, 3, 4}};
  platform::forms::Label Label15{this, "Label15"};
  platform::forms::Image Image1{this, "Image1"};
  platform::forms::ControlArray<platform::forms::Image> Image2{this, "Image2", {1, 2}};
  platform::forms::Label Label10{this, "Label10"};
  platform::forms::ControlArray<platform::forms::OptionButton> Option1{this, "Option1", {0, 1, 2}};
  platform::forms::ControlArray<platform::forms::Shape> Shape2{this, "Shape2", {0, 1, 2}};
  // The settings page last opened ("Settings_Standard", "Settings_Simple").
  platform::forms::Label Lab_set{this, "Lab_set"};

  // Config.ini keys of the addresses this page opens.
  static constexpr const char* kUpdateKey = "检查更新网址";

 private:
  void Form_Load();
  void Form_Activate();
  void read_switches();
  void Check1_Click(int index);
  void show_hint(const char* text);
  void hide_hint();
  void start_clock();
  void delete_show_values();
  void write_wps_options(bool blank);
  void reset_defaults();
  void Label15_Click();
  void Label8_Click(int index);
  void hover_link(int index);
  void Form_MouseMove();

  Frm_set_center& main_;
  platform::Services& s_;
};

}  // namespace settings
