#pragma once
// The quick settings dialog "计时设置": the running clock's duration and
// face size (applied by "确定", which restarts the run), and for the glass
// faces the extended-screen copy of the face and its position (in effect and
// stored at once). It closes itself, applying nothing, when the countdown
// comes within 5 s of its end.

#include <cstdint>
#include <string>

#include "clock/ControllerActions.h"
#include "common/ClockWindows.h"
#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace tavrel {

class Frm_set : public platform::forms::Form, public common::TopmostWindow {
 public:
  Frm_set(platform::Services& s, ControllerActions& controller);

  void make_topmost() override;

  // Controls, named as the form names them.
  platform::forms::Frame Picture9{this, "Picture9"};
  platform::forms::Label Label2{&Picture9, "Label2"};
  platform::forms::ControlArray<platform::forms::TextBox> Text2{&Picture9, "Text2", {1, 2, 3}};
  platform::forms::ControlArray<platform::forms::VScrollBar> VScrol1{&Picture9, "VScrol1", {1, 2, 3}};
  platform::forms::ControlArray<platform::forms::Label> Label1{this, "Label1", {1, 2, 3, 22}};
  platform::forms::ControlArray<platform::forms::Shape> Shape2{&Picture9, "Shape2", {1, 2, 3}};
  platform::forms::ComboBox Combo6{this, "Combo6"};
  platform::forms::ControlArray<platform::forms::CheckBox> Check1{this, "Check1", {3}};
  platform::forms::HScrollBar HScrol2{this, "HScrol2"};
  platform::forms::VScrollBar VScrol2{this, "VScrol2"};
  platform::forms::CommandButton Command1{this, "Command1"};
  platform::forms::Label Label3{this, "Label3"};
  platform::forms::Timer near_end_timer{this, "Timer1", 2600, true};
  platform::forms::Timer holdoff_timer{this, "Timer3", 100, true};

  // The last duration taken by an apply; a box that does not read as a
  // number keeps its value for the next apply.
  std::int16_t applied_hours() const { return hours_; }
  std::int16_t applied_minutes() const { return minutes_; }
  std::int16_t applied_seconds() const { return seconds_; }

 private:
  void Form_Load();
  void reset_design();
  void font_check();
  void extended_setup();
  void Text2_KeyPress(int index, int& key_ascii);
  void Text2_Change(int index);
  void Text2_LostFocus(int index);
  void VScrol1_Change(int index);
  void Check1_Click();
  void HScrol2_Change();
  void VScrol2_Change();
  void Timer1_Timer();
  void Command1_Click();
  // Returns false when the dialog must stay open (a zero duration).
  bool apply_quick_settings();

  std::int32_t screen_width_twips() const;
  std::int32_t screen_height_twips() const;
  void park_twin();

  platform::Services& s_;
  ControllerActions& controller_;
  bool designing_ = false;  // handlers stay quiet while the design state is restored
  std::int16_t hours_ = 0;
  std::int16_t minutes_ = 0;
  std::int16_t seconds_ = 0;
};

}  // namespace tavrel
