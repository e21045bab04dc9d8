/*
 * Provides the parts of a numbered draw: the numbers still free, the question for the head count,
 * a label that sizes its text to fit, and a sentence edited in place. FittingLabel::show looks up
 * the text among fits already worked out and calls fitting only for a new one; a change of label
 * size, or refit, discards them. SentenceEdit::toggle opens the word box or, when it is open,
 * hands over to commit, which writes the sentence under the key that stored reads.
 */
#include "settings/talk_draw.h"

#include <algorithm>
#include <cmath>

#include "common/iniset.h"
#include "platform/convert/convert.h"
#include "settings/fun_ml.h"
#include "settings/settings_entry.h"

namespace settings {

namespace convert = platform::convert;

// Returns the numbers from 1 to total not in taken, in rising order: total 5 with "2", "4" and "9"
// gives 1, 3, 5. Repeated or out-of-range entries have no effect, and a total of zero or less
// gives an empty list.
std::vector<int> free_numbers(int total, const std::vector<std::string>& taken) {
  // One slot more than total lets a number be its own index; slot 0 stays unused.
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

namespace {

// The byte offsets in UTF-8 text at which a character begins, and its end.
std::vector<std::size_t> character_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are skipped, so "a…b" gives 0, 1, 4 and,
    // with the end added, 5.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

constexpr std::string_view kEllipsis = "…";

}  // namespace

// Tries the largest size first, then the largest whole step that fits on one line, and only at the
// smallest size breaks or cuts the text. Returns the size together with the text to show.
FittingLabel::Fit FittingLabel::fitting(const std::string& text) const {
  if (text.empty()) return {largest_, text};
  auto& fonts = label_.form().toolkit().fonts();
  platform::forms::FontSpec spec = label_.font();
  // One pixel each side for the rounding of a centred line.
  const double room_w = label_.width() / platform::forms::Toolkit::twips_per_pixel_x() - 2;
  const double room_h = label_.height() / platform::forms::Toolkit::twips_per_pixel_y();
  // Writes the size into the shared spec on each call, so a measurement always names its own size.
  auto extent = [&](double points, std::string_view t) {
    spec.size = points;
    return fonts.drawn_extent(spec, t);
  };
  auto fits = [&](const platform::forms::FontRegistry::Extent& e) { return e.width <= room_w && e.height <= room_h; };
  const auto full = extent(largest_, text);
  if (fits(full)) return {largest_, text};
  // Glyphs scale about in proportion: start near the size that fits and
  // step down from there, as hinting may round a size up.
  const double ratio = std::min(room_w / std::max(full.width, 1.0), room_h / std::max(full.height, 1.0));
  // If the text is 500 wide at size 40 and the room is 300, the ratio 0.6 gives a first guess of
  // 24.
  double size = std::clamp(std::floor(largest_ * ratio), kSmallestDrawnSize, largest_);
  // The guess is rounded down and may be too small, so larger sizes are tried before smaller ones.
  if (size < largest_ && fits(extent(size + 1, text))) {
    while (size + 1 < largest_ && fits(extent(size + 2, text))) size += 1;
    return {size + 1, text};
  }
  while (size > kSmallestDrawnSize && !fits(extent(size, text))) size -= 1;
  // With a fractional size the last step down can pass the smallest size; this brings it back.
  size = std::max(size, kSmallestDrawnSize);
  if (fits(extent(size, text))) return {size, text};

  // Too long for one line at the smallest size: a second line, and what
  // does not fit that is cut with "…".
  const std::vector<std::size_t> starts = character_starts(text);
  auto width = [&](std::string_view t) { return extent(size, t).width; };
  // The most characters from `first` on whose text, with `tail` after it,
  // fits one line (at least one character, so something always shows).
  auto longest = [&](std::size_t first, std::string_view tail) {
    // The first character is accepted without being measured, which also ends the search at once
    // when only one is left.
    std::size_t lo = first + 1, hi = starts.size() - 1;
    while (lo < hi) {
      // Rounded up so that lo moves whenever mid fits; rounded down, lo and hi one apart would
      // loop for ever.
      const std::size_t mid = (lo + hi + 1) / 2;
      std::string t = text.substr(starts[first], starts[mid] - starts[first]);
      t += tail;
      if (width(t) <= room_w) lo = mid; else hi = mid - 1;
    }
    // When first is already the end of the text, lo starts one past the last entry and is brought
    // back here.
    return std::min(lo, starts.size() - 1);
  };
  auto cut = [&](std::size_t first) {
    const std::size_t last = longest(first, kEllipsis);
    return text.substr(starts[first], starts[last] - starts[first]) + std::string(kEllipsis);
  };
  const bool two_lines = extent(size, "x\nx").height <= room_h;
  if (!two_lines) return {size, cut(0)};
  std::size_t end = longest(0, "");
  std::size_t next = end;
  // A line breaks at a blank in the second half of the first line.
  const std::size_t blank = text.rfind(' ', starts[end] - 1);
  // Halves are counted in bytes: with 20 bytes on the line, a blank at 12 is used and one at 6 is
  // not. No break is sought when the whole text fits the line.
  if (blank != std::string::npos && blank >= starts[end] / 2 && blank > 0 && end < starts.size() - 1) {
    // Turns the blank's byte offset into a character index; the second line starts after it, so
    // the blank itself is not shown.
    end = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), blank) - starts.begin());
    next = end + 1;
  }
  const std::string first_line = text.substr(0, starts[end]);
  const std::string rest = text.substr(starts[next]);
  if (width(rest) <= room_w) return {size, first_line + "\n" + rest};
  return {size, first_line + "\n" + cut(next)};
}

void FittingLabel::show(std::string_view text) {
  // Stored fits hold only for the label size they were measured at.
  if (label_.width() != width_ || label_.height() != height_) {
    width_ = label_.width();
    height_ = label_.height();
    fits_.clear();
  }
  text_ = std::string(text);
  auto it = fits_.find(text_);
  if (it == fits_.end()) it = fits_.emplace(text_, fitting(text_)).first;
  label_.set_caption(it->second.shown);
  label_.set_font_size(it->second.size);
}

void FittingLabel::set_largest(double points) {
  largest_ = points;
  refit();
}

// Needed when something other than the label's size has changed, such as the largest size, because
// show would otherwise reuse the old fit.
void FittingLabel::refit() {
  fits_.clear();
  show(std::string(text_));
}

std::optional<int> ask_speaker_count(platform::Services& s) {
  const std::string answer = s.toolkit().dialogs().input_box(
      "   请输入抽签总人数(2-99人)\r\n        无意义输入，视同取消", "抽签人数", "10");
  const double n = convert::round_half_even(convert::leading_number(answer));
  // Written as a negated range so that a value that is not a number is refused as well; 1 and 100
  // are refused, 2 and 99 accepted.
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

// Returns true only when this call closed the box and stored the sentence; opening it returns
// false.
bool SentenceEdit::toggle() {
  if (open()) return commit();
  sentence_.set_caption("你抽签的");
  word_.set_text("");
  closing_.set_caption("为：");
  word_.set_visible(true);
  frame_.set_visible(true);
  closing_.set_visible(true);
  // Each control is placed from the one before it, so the word box must be set before the closing
  // label, and the frame after both.
  word_.set_left(sentence_.left() + sentence_.width() + 50);
  word_.set_top(sentence_.top());
  closing_.set_left(word_.left() + word_.width() + 50);
  closing_.set_top(sentence_.top());
  place_focus_frame(frame_, word_);
  word_.set_focus();
  return false;
}

// Does nothing when the box is not open, so a repeated call does not write again.
bool SentenceEdit::commit() {
  if (!open()) return false;
  if (word_.text().empty()) word_.set_text("序号");
  // An empty word has become "序号" by now, which gives "你抽签的序号为：". The ending comes from the
  // closing label that toggle filled.
  sentence_.set_caption("你抽签的" + word_.text() + closing_.caption());
  word_.set_visible(false);
  frame_.set_visible(false);
  closing_.set_visible(false);
  common::ini_access(s_, "write", common::kTimeData, "Formlableset", key_, sentence_.caption());
  return true;
}

}  // namespace settings
