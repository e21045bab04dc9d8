#pragma once
// The value conversions that stored texts rely on: numbers, truth values and
// times of day read from the registry, INI files and the database, in the
// forms the programs have always written them.
//
// Every conversion that can fail returns std::optional and never throws, so a
// caller keeps its previous value when the text does not convert.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::convert {

// The number at the start of a text: leading blanks (space, tab, line feed),
// an optional sign, digits with an optional fraction ("." only) and an
// optional exponent ("e" or "E", sign, digits). Whatever follows is ignored;
// a text that does not start with a number gives 0. A number beyond the range
// of double gives +/- infinity (which every integer conversion then refuses).
double leading_number(std::string_view text);

// Rounds to the nearest whole number, a half going to the even neighbour
// (12.5 -> 12, 13.5 -> 14, -2.5 -> -2). NaN and infinities come back as they
// are.
double round_half_even(double value);

// Whole numbers of 16 and 32 bits, rounded half to even. A double fails when
// it is not finite or out of range after rounding. A text must be a number as
// a whole (blanks around it allowed; sign, digits, fraction, exponent); an
// empty text, any other text and an out-of-range number fail.
std::optional<std::int16_t> to_int16(double value);
std::optional<std::int16_t> to_int16(std::string_view text);
std::optional<std::int32_t> to_int32(double value);
std::optional<std::int32_t> to_int32(std::string_view text);

// A truth value from text: "True" and "False" in any letter case, or a number
// (non-zero is true), blanks around either allowed. The empty text and every
// other text fail.
std::optional<bool> to_bool(std::string_view text);

// The text form of a truth value: "True" or "False".
std::string bool_text(bool value);

// Milliseconds to whole seconds, a half second going to the even second
// (1500 -> 2, 2500 -> 2).
std::int64_t ms_to_seconds(std::int64_t ms);

// A text of more than max_chars UTF-8 characters as its first max_chars
// characters followed by "…"; a shorter one whole. For names shown where
// their length must stay bounded; the full text is kept elsewhere.
std::string cut_with_ellipsis(std::string_view text, std::size_t max_chars);

// A time of day in whole seconds, without a date: 00:00:00 to 23:59:59.
// The default value is midnight.
class TimeValue {
 public:
  TimeValue() = default;

  // Fails outside 0..86399.
  static std::optional<TimeValue> from_seconds(std::int64_t seconds_of_day);

  std::int32_t seconds_of_day() const { return seconds_; }
  int hour() const { return seconds_ / 3600; }
  int minute() const { return seconds_ % 3600 / 60; }
  int second() const { return seconds_ % 60; }

  friend bool operator==(TimeValue, TimeValue) = default;

 private:
  explicit TimeValue(std::int32_t seconds) : seconds_(seconds) {}
  std::int32_t seconds_ = 0;
};

// Reads "h:mm:ss" or "hh:mm:ss" exactly (no blanks, no other form). Hours of
// 24 or more, minutes or seconds of 60 or more fail.
std::optional<TimeValue> time_from_text(std::string_view text);

// "hh:mm:ss", two digits each.
std::string time_text(TimeValue value);

}  // namespace platform::convert
