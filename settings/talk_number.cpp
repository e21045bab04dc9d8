/*
 * Runs a draw of the numbers 1 to N as a form driven by buttons and a timer. The controls hold the
 * state: Text1 has N, Text2 the drawn numbers joined by commas, Label1 the number on show, and the
 * enabled flags of Command1 to Command3 tell which step may follow. start_roll starts the timer,
 * whose ticks show random free numbers until Command2_Click stops it and records the one on show.
 * When a single number is left, it is added without a roll, and Command3_Click then opens the next
 * round.
 */
#include "settings/talk_number.h"

#include "platform/convert/convert.h"
#include "platform/random/random.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/fun_ml.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

// The drawn number's place: as shown, and enlarged over the list of drawn
// numbers down to the buttons.
constexpr double kNumberTop = 900;
// From 900 the label ends at 4400, just above Text2 at 4500.
constexpr double kNumberHeight = 3500;
// From 900 the label ends at 6400, just above the buttons at 6500, so it covers the place of
// Text2, which is hidden meanwhile.
constexpr double kEnlargedHeight = 5500;

// Empty pieces are kept: "3,1" gives "3" and "1", while an empty text gives one empty piece.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    pieces.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return pieces;
    at = comma + 1;
  }
}

}  // namespace

// Members are built in the order the class declares them, so the controls handed to edit_ and
// number_fit_ already exist at that point.
talk_number::talk_number(Frm_set_center& main)
    : Form(main.toolkit(), "talk_number"),
      main_(main),
      s_(main.services()),
      edit_(main.services(), Label2, Text3, Label4, Shape3, "Number", kDefaultSentence) {
  set_caption("随机抽签");
  move(0, 0, 7140, 7530);
  Frame1.move(0, 0, 7140, 7530);
  Label2.move(300, 300, 6000, 400);
  Label2.set_auto_size(true);
  Label2.set_back_style(0);
  Label2.set_font(font_spec("华文宋体", 13.5, false));
  Label2.set_fore_color(forms::kHighlightColor);
  Label1.move(300, kNumberTop, 6500, kNumberHeight);
  Label1.set_alignment(forms::Alignment::Center);
  Label1.set_back_style(0);
  Label1.set_font(font_spec("宋体", kNumberSize, true));
  Label1.set_fore_color(0x000000FFu);
  Text1.set_visible(false);
  Text2.move(300, 4500, 6500, 700);
  Text2.set_font(font_spec("宋体", 14.25, false));
  Text2.set_locked(true);
  Text3.move(2000, 300, 1500, 400);
  Text3.set_font(font_spec("宋体", 12, false));
  Text3.set_visible(false);
  Label4.set_auto_size(true);
  Label4.set_caption("为：");
  Label4.set_visible(false);
  Shape3.set_visible(false);
  Label3.move(300, 900, 975, 375);
  Label3.set_visible(false);
  const struct {
    forms::CommandButton& button;
    const char* caption;
  } buttons[] = {{Command6, "设置"}, {Command1, "抽签"}, {Command2, "下一个"},
                 {Command3, "下一轮"}, {Command4, "放大"}, {Command5, "关闭"}};
  // Six buttons 1100 apart start at 300, so the last one runs from 5800 to 6800, inside the
  // frame's width of 7140.
  double left = 300;
  for (const auto& b : buttons) {
    b.button.move(left, 6500, 1000, 450);
    b.button.set_caption(b.caption);
    left += 1100;
  }
  Command2.set_enabled(false);
  Command3.set_enabled(false);
  for (forms::CommandButton* b : {&Command1, &Command2, &Command3, &Command5}) b->press_on_enter();
  Command6.on_click = [this] {
    if (edit_.toggle()) sentence_ = Label2.caption();
  };
  Command1.on_click = [this] { Command1_Click(); };
  Command2.on_click = [this] { Command2_Click(); };
  Command3.on_click = [this] { Command3_Click(); };
  Command4.on_click = [this] { Command4_Click(); };
  Command5.on_click = [this] { Command5_Click(); };
  Timer1.on_timer = [this] { Timer1_Timer(); };
  on_load = [this] { Form_Load(); };
  auto hover = [this](int, int, double, double) { main_.clear_panel_highlight(); };
  Frame1.on_mouse_move = hover;
  Label1.on_mouse_move = hover;
}

// Clearing Text1 makes the next Command1 click ask for the count again, and clearing Text2 makes
// every number free.
void talk_number::Form_Load() {
  // A page opened again starts as new; only the sentence is kept.
  Timer1.set_enabled(false);
  Label1.set_height(kNumberHeight);
  number_fit_.set_largest(kNumberSize);
  number_fit_.show("");
  Text1.set_text("");
  Text2.set_text("");
  Text2.set_visible(true);
  Shape2.set_visible(true);
  Command4.set_caption("放大");
  Command1.set_enabled(true);
  Command2.set_enabled(false);
  Command3.set_enabled(false);
  Command5.set_enabled(true);
  Command1.set_focus();
  step_ = 0;
  sentence_ = edit_.stored();
  Label2.set_caption(sentence_);
  place_focus_frame(Shape2, Text2);
}

// sentence_ follows Label2 only when the edit reports a commit. Otherwise it keeps its text, even
// while Label2 shows the message that ends a round.
void talk_number::commit_edit() {
  if (edit_.commit()) sentence_ = Label2.caption();
}

int talk_number::total() const {
  return static_cast<int>(platform::convert::round_half_even(platform::convert::leading_number(Text1.text())));
}

std::vector<int> talk_number::FieldNames(int n) const { return free_numbers(n, split_commas(Text2.text())); }

// Asks for the count only while Text1 is empty, so the later draws of a round keep the same N.
// Without an answer no roll starts.
void talk_number::Command1_Click() {
  commit_edit();
  if (Text1.text().empty()) {
    const auto n = ask_speaker_count(s_);
    if (!n) return;
    Text1.set_text(std::to_string(*n));
  }
  start_roll();
}

void talk_number::start_roll() {
  // A new roll shows nothing until its first step, so "下一个" cannot record
  // the number of the last roll again.
  number_fit_.show("");
  Text1.set_visible(false);
  step_ = 0;
  Timer1.set_enabled(true);
  Command1.set_enabled(false);
  Command2.set_enabled(true);
  // Closing always works; in the middle of a round it asks first.
  Command5.set_enabled(true);
  Label2.set_caption(sentence_);
  Command2.set_focus();
}

void talk_number::Timer1_Timer() {
  // One step of a rolling pass per tick: a uniform pick among the numbers
  // still free.
  const std::vector<int> free = FieldNames(total());
  if (free.empty()) {
    number_fit_.show("");
    step_ = 0;
    return;
  }
  const double r = s_.random().next();
  // start_roll disables Command1 and recording enables it, so an enabled Command1 means no roll is
  // under way. A tick that finds it so stops the timer and leaves the shown number alone.
  if (Command1.enabled()) {
    Timer1.set_enabled(false);
    return;
  }
  number_fit_.show(std::to_string(free[platform::random::pick(r, free.size())]));
  if (++step_ >= free.size()) step_ = 0;  // the pass is over; the next tick starts another
}

void talk_number::Command2_Click() {
  commit_edit();
  if (Label1.caption().empty()) return;  // nothing shown yet: the roll goes on
  Command1.set_enabled(true);
  Command2.set_enabled(false);
  Command5.set_enabled(true);
  Timer1.set_enabled(false);
  // The first number goes in without a comma, so the list never starts with an empty piece.
  Text2.set_text(Text2.text().empty() ? Label1.caption() : Text2.text() + "," + Label1.caption());
  Command1.set_focus();
  const std::vector<int> free = FieldNames(total());
  // The last free number needs no roll. With N = 3 and "2" drawn, recording 3 gives "2,3"; only 1
  // is left, so the list becomes "2,3,1" and the round ends.
  if (free.size() == 1) {
    Text2.set_text(Text2.text() + "," + std::to_string(free[0]));
    // With Command1 disabled again, a new draw can only come from Command3, which asks for a new
    // count.
    Command1.set_enabled(false);
    Command3.set_enabled(true);
    Command3.set_focus();
    Label2.set_caption("本轮抽签结束!");
  }
}

void talk_number::Command3_Click() {
  commit_edit();
  const auto n = ask_speaker_count(s_);
  // The old list is cleared only after a count is given, so without an answer the finished order
  // stays on the page.
  if (!n) return;
  Text1.set_text(std::to_string(*n));
  start_roll();
  Text2.set_text("");
  Command3.set_enabled(false);
}

void talk_number::Command4_Click() {
  commit_edit();
  Label3.set_visible(true);
  // The button's caption is the only record of the mode: "缩小" means the number is enlarged now.
  // Form_Load therefore resets the caption together with the height and the font size.
  if (Command4.caption() == "缩小") {
    Command4.set_caption("放大");
    Text2.set_visible(true);
    Shape2.set_visible(true);
    Label1.set_height(kNumberHeight);
    number_fit_.set_largest(kNumberSize);
    Label3.move(Label3.left(), Label3.top(), 975, 375);
  } else {
    Command4.set_caption("缩小");
    Text2.set_visible(false);
    Shape2.set_visible(false);
    Label1.set_height(kEnlargedHeight);
    number_fit_.set_largest(kEnlargedSize);
    Label3.move(Label3.left(), Label3.top(), 20000, 32000);
  }
  Label3.set_visible(false);
}

void talk_number::Command5_Click() {
  if (!Text2.text().empty()) {
    const int n = total();
    const std::size_t left = FieldNames(n).size();
    // Asks only in the middle of a round. With N = 5 and two numbers recorded, 3 are left and the
    // question comes; after a finished round none are left and the page closes at once.
    if (n > 1 && left >= 2 && static_cast<std::size_t>(n) > left) {
      if (s_.toolkit().message_boxes().show("抽签没有完成，确定要退出吗？", forms::kYesNo | forms::kCritical, "提示") !=
          forms::kAnswerYes) {
        // The timer has not been touched yet, so a roll under way goes on after a refusal.
        return;
      }
    }
  }
  Timer1.set_enabled(false);
  main_.about().set_focus();
  unload();
}

}  // namespace settings
