#pragma once
// The page "随机抽签": draws the numbers 1 to N in random order, one per
// "下一个", while the number still free rolls on the page.

#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "settings/talk_draw.h"

namespace settings {

class Frm_set_center;

class talk_number : public platform::forms::Form {
 public:
  explicit talk_number(Frm_set_center& main);

  // The numbers from 1 to n not yet drawn (not in Text2), ascending.
  std::vector<int> FieldNames(int n) const;

  platform::forms::Frame Frame1{this, "Frame1"};
  platform::forms::Label Label2{&Frame1, "Label2"};
  platform::forms::Label Label1{&Frame1, "Label1"};
  platform::forms::TextBox Text1{&Frame1, "Text1"};
  platform::forms::TextBox Text2{&Frame1, "Text2"};
  platform::forms::Shape Shape2{&Frame1, "Shape2"};
  platform::forms::TextBox Text3{&Frame1, "Text3"};
  platform::forms::Label Label4{&Frame1, "Label4"};
  platform::forms::Shape Shape3{&Frame1, "Shape3"};
  platform::forms::Label Label3{&Frame1, "Label3"};
  platform::forms::CommandButton Command6{&Frame1, "Command6"};
  platform::forms::CommandButton Command1{&Frame1, "Command1"};
  platform::forms::CommandButton Command2{&Frame1, "Command2"};
  platform::forms::CommandButton Command3{&Frame1, "Command3"};
  platform::forms::CommandButton Command4{&Frame1, "Command4"};
  platform::forms::CommandButton Command5{&Frame1, "Command5"};
  platform::forms::Timer Timer1{this, "Timer1", 10};

  static constexpr const char* kDefaultSentence = "你抽签的PPT演讲顺序为：";
  // The sizes of the drawn number when it fits its label, as shown and
  // enlarged.
  static constexpr double kNumberSize = 150;
  static constexpr double kEnlargedSize = 280;

 private:
  void Form_Load();
  void Command1_Click();
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Timer1_Timer();
  int total() const;
  void commit_edit();
  void start_roll();

  Frm_set_center& main_;
  platform::Services& s_;
  SentenceEdit edit_;
  FittingLabel number_fit_{Label1, kNumberSize};
  std::string sentence_;  // the sentence read at load or last committed
  std::size_t step_ = 0;  // the step of the rolling pass
};

}  // namespace settings
