#pragma once
// Mernoc, the settings program (settings/). Not clock/Frm_hudong.h, the clock's window that runs these presets.
// The interactive-timer page ("互动计时"): the five presets the clock offers
// in its context menu during a show, each a duration below one hour with its
// switches, reminder and sound, and one display setting shared by all five.
// Stored in the sections hudongset1 to hudongset5 of TimeData.db; a save
// raises `hd_change` so that a running clock reloads them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/profile/profile.h"
#include "platform/services/services.h"

namespace settings {

class Frm_set_center;

class Frm_hudong : public platform::forms::Form {
 public:
  explicit Frm_hudong(Frm_set_center& main);

  // Label1(0) "显示设置", Label1(1..5) the presets' names.
  platform::forms::ControlArray<platform::forms::Label> Label1{this, "Label1", {0, 1, 2, 3, 4, 5}};
  // Row k: 4k offered, 4k + 1 starts by itself, 4k + 2 reminder, 4k + 3
  // sound box; Check1(20) blinks at the reminder.
  platform::forms::ControlArray<platform::forms::CheckBox> Check1{
      this, "Check1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}};
  // Row k: 4k minutes, 4k + 1 seconds, 4k + 2 reminder seconds, 4k + 3 sound.
  platform::forms::ControlArray<platform::forms::TextBox> Text1{
      this, "Text1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}};
  platform::forms::ControlArray<platform::forms::Label> Label2{
      this, "Label2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
  platform::forms::ControlArray<platform::forms::CommandButton> Command1{this, "Command1", {0, 1, 2, 3, 4}};
  platform::forms::ControlArray<platform::forms::Shape> Shape1{
      this, "Shape1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}};
  platform::forms::ControlArray<platform::forms::Label> Label3{this, "Label3", {1, 2, 3}};
  platform::forms::ComboBox Combo1{this, "Combo1"};  // font
  platform::forms::ComboBox Combo2{this, "Combo2"};  // size
  platform::forms::ComboBox Combo3{this, "Combo3"};  // colour
  platform::forms::ControlArray<platform::forms::OptionButton> Option1{this, "Option1", {0, 1}};
  platform::forms::CommandButton Cmd_OK{this, "Cmd_OK"};
  platform::forms::CommandButton Cmd_exit{this, "Cmd_exit"};
  platform::forms::Label Lab_help{this, "Lab_help"};

  // The six keys of section hudongset<N>, as changes of TimeData.db.
  static std::vector<platform::profile::Edit> hd_edits(int n, const std::string& sname, const std::string& checkvalue,
                                                       std::int16_t ttime, const std::string& fontselect,
                                                       const std::string& soundname);
  // Writes the six keys of section hudongset<N> in one change of the file.
  void hd_save(int n, const std::string& sname, const std::string& checkvalue, std::int16_t ttime,
               const std::string& fontselect, const std::string& soundname);
  // True when the section reads back exactly as given.
  bool hd_verify(int n, const std::string& sname, const std::string& checkvalue, std::int16_t ttime,
                 const std::string& fontselect, const std::string& soundname);
  // "应用": checks the order of the offered presets and stores all five.
  void hd_apply();

 private:
  void layout();
  void Form_Load();
  void Check1_Click(int index);
  void Option1_Click(int index);
  void Text1_Change(int index);
  void Command1_Click(int row);
  void leave();

  Frm_set_center& main_;
  platform::Services& s_;
};

}  // namespace settings
