#include "settings/talk_draw.h"

#include <algorithm>
#include <cmath>

#include "common/iniset.h"
#include "platform/convert/convert.h"
#include "settings/fun_ml.h"
#include "settings/settings_entry.h"

namespace settings {

namespace convert = platform::convert;

std::vector<int> free_numbers(int total, const std::vector<std::string>& taken) {
  std::vector<bool> used(static_cast<std::size_t>(std::max(total, 0)) + 1, false);
  for (const std::string& t : taken) {
    const double v = convert::round_half_even(convert::leading_number(t));
    if (v >= 1 && v <= total) used[static_cast<std::size_t>(v)] = true;
  }
  std::vector<int> out;
  for (int n = 1; n <= total; ++n) {
    if (!used[static_cast<std::size_t>(n)]) out.push_back(n);
  }
  return out;
}

platform::forms::FontSpec font_spec(const char* name, double size, bool bold) {
  platform::forms::FontSpec f;
  f.name = name;
  f.size = size;
  f.bold = bold;
  return f;
}

std::optional<int> ask_speaker_count(platform::Services& s) {
  const std::string answer = s.toolkit().dialogs().input_box(
      "   请输入抽签总人数(2-99人)\r\n        无意义输入，视同取消", "抽签人数", "10");
  const double n = convert::round_half_even(convert::leading_number(answer));
  if (!(n >= 2 && n <= 99)) return std::nullopt;
  return static_cast<int>(n);
}

SentenceEdit::SentenceEdit(platform::Services& s, platform::forms::Label& sentence, platform::forms::TextBox& word,
                           platform::forms::Label& closing, platform::forms::Shape& frame, std::string key,
                           std::string default_sentence)
    : s_(s), sentence_(sentence), word_(word), closing_(closing), frame_(frame), key_(std::move(key)),
      default_(std::move(default_sentence)) {}

std::string SentenceEdit::stored() const {
  std::string v = common::ini_access(s_, "readpart", common::kTimeData, "Formlableset", key_, "");
  trim_line_end(v);
  return v.empty() ? default_ : v;
}

bool SentenceEdit::toggle() {
  if (open()) return commit();
  sentence_.set_caption("你抽签的");
  word_.set_text("");
  closing_.set_caption("为：");
  word_.set_visible(true);
  frame_.set_visible(true);
  closing_.set_visible(true);
  word_.set_left(sentence_.left() + sentence_.width() + 50);
  word_.set_top(sentence_.top());
  closing_.set_left(word_.left() + word_.width() + 50);
  closing_.set_top(sentence_.top());
  place_focus_frame(frame_, word_);
  word_.set_focus();
  return false;
}

bool SentenceEdit::commit() {
  if (!open()) return false;
  if (word_.text().empty()) word_.set_text("序号");
  sentence_.set_caption("你抽签的" + word_.text() + closing_.caption());
  word_.set_visible(false);
  frame_.set_visible(false);
  closing_.set_visible(false);
  common::ini_access(s_, "write", common::kTimeData, "Formlableset", key_, sentence_.caption());
  return true;
}

}  // namespace settings
