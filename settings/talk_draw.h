#pragma once
// What the two drawing pages share: the order numbers still free, the
// number of speakers asked for, and the edit of the sentence shown with a
// drawn number (stored in TimeData.db [Formlableset]).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"

namespace settings {

// The numbers 1 to total that none of `taken` spells (each read as a
// leading number, rounded half to even), ascending.
std::vector<int> free_numbers(int total, const std::vector<std::string>& taken);

// A font by name, size in points and weight.
platform::forms::FontSpec font_spec(const char* name, double size, bool bold);

// The smallest size a drawn name or number shrinks to.
inline constexpr double kSmallestDrawnSize = 12;

// Shows drawn names or numbers in a label in the largest size, from the
// page's size down to 12 pt, at which the whole text fits the label: a long
// name or a four-digit number is drawn smaller instead of cut off. A name
// too long for one line at 12 pt goes on two, and what does not fit the
// second is cut with "…". The fit found for a text is kept until the
// label's size or the largest size changes, since a rolling draw shows the
// same texts again and again.
class FittingLabel {
 public:
  FittingLabel(platform::forms::Label& label, double largest);
  void show(std::string_view text);
  // The text last shown, whole, however the label shows it.
  const std::string& text() const { return text_; }
  // A new largest size or label size: the text shown is fitted again.
  void set_largest(double points);
  void refit();
  double largest() const { return largest_; }

 private:
  struct Fit {
    double size;
    std::string shown;  // the text, or its two lines, or those cut
  };
  Fit fitting(const std::string& text) const;

  platform::forms::Label& label_;
  double largest_;
  double width_ = 0, height_ = 0;
  std::string text_;
  std::map<std::string, Fit> fits_;
};

// Asks for the number of speakers (2 to 99); nothing on cancel or any
// answer outside that range.
std::optional<int> ask_speaker_count(platform::Services& s);

// The sentence edit: "设置" opens a word box between "你抽签的" and "为：",
// and commits the sentence made of them into the sentence label and the
// INI key.
class SentenceEdit {
 public:
  SentenceEdit(platform::Services& s, platform::forms::Label& sentence, platform::forms::TextBox& word,
               platform::forms::Label& closing, platform::forms::Shape& frame, std::string key,
               std::string default_sentence);

  // The stored sentence, or the default when there is none.
  std::string stored() const;
  // "设置": opens the edit, or commits it when it is open; true when it
  // committed.
  bool toggle();
  // Commits an open edit (true); nothing when none is open (false).
  bool commit();
  bool open() const { return closing_.visible(); }

 private:
  platform::Services& s_;
  platform::forms::Label& sentence_;
  platform::forms::TextBox& word_;
  platform::forms::Label& closing_;
  platform::forms::Shape& frame_;
  std::string key_;
  std::string default_;
};

}  // namespace settings
