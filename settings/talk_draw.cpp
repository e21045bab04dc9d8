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

FittingLabel::FittingLabel(platform::forms::Label& label, double largest) : label_(label), largest_(largest) {}

double FittingLabel::fitting_size(const std::string& text) const {
  if (text.empty()) return largest_;
  auto& fonts = label_.form().toolkit().fonts();
  platform::forms::FontSpec spec = label_.font();
  // One pixel each side for the rounding of a centred line.
  const double room_w = label_.width() / platform::forms::Toolkit::twips_per_pixel_x() - 2;
  const double room_h = label_.height() / platform::forms::Toolkit::twips_per_pixel_y();
  auto extent = [&](double points) {
    spec.size = points;
    return fonts.drawn_extent(spec, text);
  };
  auto fits = [&](const platform::forms::FontRegistry::Extent& e) { return e.width <= room_w && e.height <= room_h; };
  const auto full = extent(largest_);
  if (fits(full)) return largest_;
  // Glyphs scale about in proportion: start near the size that fits and
  // step down from there, as hinting may round a size up.
  const double ratio = std::min(room_w / std::max(full.width, 1.0), room_h / std::max(full.height, 1.0));
  double size = std::clamp(std::floor(largest_ * ratio), kSmallestDrawnSize, largest_);
  if (size < largest_ && fits(extent(size + 1))) {
    while (size + 1 < largest_ && fits(extent(size + 2))) size += 1;
    return size + 1;
  }
  while (size > kSmallestDrawnSize && !fits(extent(size))) size -= 1;
  return std::max(size, kSmallestDrawnSize);
}

void FittingLabel::show(std::string_view text) {
  if (label_.width() != width_ || label_.height() != height_) {
    width_ = label_.width();
    height_ = label_.height();
    sizes_.clear();
  }
  std::string t(text);
  auto it = sizes_.find(t);
  if (it == sizes_.end()) it = sizes_.emplace(t, fitting_size(t)).first;
  label_.set_caption(t);
  label_.set_font_size(it->second);
}

void FittingLabel::set_largest(double points) {
  largest_ = points;
  refit();
}

void FittingLabel::refit() {
  sizes_.clear();
  show(label_.caption());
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
