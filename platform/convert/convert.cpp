/*
 * Converts between text, numbers, truth values and times of day by rules that do not depend on the
 * locale. A scanner first finds how far a number reaches, and only text it accepts is handed to
 * from_chars. leading_number takes the number at the start of a text and falls back to 0, while
 * the readers of whole texts return an empty optional on bad input. Conversions to integers round
 * halves to even and refuse what does not fit.
 */
#include "platform/convert/convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace platform::convert {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Blanks allowed around a whole-text number or truth value.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// End of the number that starts at text[pos], or pos when none starts there.
// An exponent marker without digits is not part of the number ("1e" is 1).
std::size_t scan_number(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point count together, so "5." and ".5" are numbers, while "." or
  // "-" alone is not.
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return pos;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t k = j;
    while (k < text.size() && is_digit(text[k])) ++k;
    // The exponent needs a digit after its sign: of "2e+" only the "2" is taken, of "2e+3" all
    // four characters.
    if (k > j) i = k;
  }
  return i;
}

// Whether an unsigned number text that double cannot hold is too large (as
// opposed to too small): its decimal magnitude decides.
bool too_large(std::string_view body) {
  // magnitude is the place of the first nonzero digit against the point: 123 gives 3, 0.5 gives 0,
  // 0.001 gives -2. The sum with the exponent tells the direction: "0.001e400" gives 398, too
  // large, and "123e-400" gives -397, too small. So rough a measure is enough, because values a
  // double cannot hold lie hundreds of places from 1.
  std::size_t i = 0;
  long magnitude = 0;
  bool seen_nonzero = false;
  while (i < body.size() && is_digit(body[i])) {
    if (body[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
    ++i;
  }
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) {
      if (seen_nonzero) break;
      if (body[i] != '0') {
        seen_nonzero = true;
        break;
      }
      --magnitude;
      ++i;
    }
    while (i < body.size() && is_digit(body[i])) ++i;
  }
  long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    while (i < body.size() && is_digit(body[i])) {
      // The value stops growing once it reaches a million, so a long row of exponent digits cannot
      // overflow it.
      if (exponent < 1'000'000) exponent = exponent * 10 + (body[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// The value of a text that scan_number accepted as a whole.
double number_value(std::string_view number) {
  bool negative = false;
  // from_chars takes no plus sign and too_large expects none, so the sign comes off here and a
  // minus is applied at the end.
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  double value = 0.0;
  // from_chars, unlike strtod, ignores the process locale (Qt sets it from the
  // user's environment, which may use a decimal comma).
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value,
                                   std::chars_format::general);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    value = too_large(number) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

// A text that is a number as a whole, blanks around it allowed.
std::optional<double> whole_number(std::string_view text) {
  text = trim_blanks(text);
  // Empty text has to leave here: scan_number would return 0, which equals its size, and
  // number_value would then read a front character that does not exist.
  if (text.empty()) return std::nullopt;
  if (scan_number(text, 0) != text.size()) return std::nullopt;
  return number_value(text);
}

template <typename Int>
std::optional<Int> to_int(double value) {
  // NaN would pass the range check below, since comparisons with it are false.
  if (!std::isfinite(value)) return std::nullopt;
  // Rounding comes before the range check: for 16 bits, 32767.4 becomes 32767 and fits, while
  // 32767.5 becomes 32768 and is refused.
  const double rounded = round_half_even(value);
  // This relies on the limits of Int being exact as doubles, which holds for 16 and 32 bits but
  // not for the 64-bit maximum.
  if (rounded < static_cast<double>(std::numeric_limits<Int>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::nullopt;
  }
  return static_cast<Int>(rounded);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The text must hold at least two characters, both digits; nothing is checked here.
int two_digits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

}  // namespace

// What follows the number is ignored: " 3.5 cm" gives 3.5, and "cm" gives 0.
double leading_number(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n')) ++pos;
  const std::size_t end = scan_number(text, pos);
  if (end == pos) return 0.0;
  return number_value(text.substr(pos, end - pos));
}

double round_half_even(double value) {
  if (!std::isfinite(value)) return value;
  const double below = std::floor(value);
  const double fraction = value - below;  // exact for doubles
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  // A half goes to the even neighbour: 2.5 stays at 2 and 3.5 becomes 4. floor also goes down for
  // negatives, so -2.5 has below -3, which is odd, and gives -2.
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<std::int16_t> to_int16(double value) { return to_int<std::int16_t>(value); }
std::optional<std::int32_t> to_int32(double value) { return to_int<std::int32_t>(value); }

std::optional<std::int16_t> to_int16(std::string_view text) {
  const auto number = whole_number(text);
  if (!number) return std::nullopt;
  return to_int16(*number);
}

std::optional<std::int32_t> to_int32(std::string_view text) {
  const auto number = whole_number(text);
  if (!number) return std::nullopt;
  return to_int32(*number);
}

// The two words are tried before numbers, and any number but zero is true: "TRUE" and "-2" give
// true, "0.0" false, "yes" and "" nothing.
std::optional<bool> to_bool(std::string_view text) {
  const std::string_view word = trim_blanks(text);
  if (equals_ignoring_ascii_case(word, "true")) return true;
  if (equals_ignoring_ascii_case(word, "false")) return false;
  const auto number = whole_number(word);
  if (!number) return std::nullopt;
  return *number != 0.0;
}

std::string bool_text(bool value) { return value ? "True" : "False"; }

std::int64_t ms_to_seconds(std::int64_t ms) {
  std::int64_t seconds = ms / 1000;
  const std::int64_t rest = ms % 1000;  // carries the sign of ms
  // Compared with 0, not 1, because the remainder of a negative odd number is -1. So 2500 stays at
  // 2, 1500 becomes 2 and -1500 becomes -2.
  const bool odd = seconds % 2 != 0;
  if (rest > 500 || (rest == 500 && odd)) ++seconds;
  if (rest < -500 || (rest == -500 && odd)) --seconds;
  return seconds;
}

std::optional<TimeValue> TimeValue::from_seconds(std::int64_t seconds_of_day) {
  // 86400 is refused, not wrapped round to midnight.
  if (seconds_of_day < 0 || seconds_of_day >= 86400) return std::nullopt;
  return TimeValue(static_cast<std::int32_t>(seconds_of_day));
}

std::optional<TimeValue> time_from_text(std::string_view text) {
  // "h:mm:ss" is 7 characters, "hh:mm:ss" 8.
  if (text.size() != 7 && text.size() != 8) return std::nullopt;
  // The length alone fixes where the colons must be: at 1 and 4 in "9:05:00", at 2 and 5 in
  // "09:05:00".
  const std::size_t hour_digits = text.size() - 6;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool colon_place = i == hour_digits || i == hour_digits + 3;
    if (colon_place ? text[i] != ':' : !is_digit(text[i])) return std::nullopt;
  }
  const int hours = hour_digits == 1 ? text[0] - '0' : two_digits(text);
  const int minutes = two_digits(text.substr(hour_digits + 1));
  const int seconds = two_digits(text.substr(hour_digits + 4));
  if (hours >= 24 || minutes >= 60 || seconds >= 60) return std::nullopt;
  return TimeValue::from_seconds(hours * 3600 + minutes * 60 + seconds);
}

std::string time_text(TimeValue value) {
  // The template supplies the colons; the parts overwrite two places each, starting at 0, 3 and 6,
  // so an hour of 9 gives "09".
  std::string text = "00:00:00";
  const int parts[3] = {value.hour(), value.minute(), value.second()};
  for (int i = 0; i < 3; ++i) {
    text[i * 3] = static_cast<char>('0' + parts[i] / 10);
    text[i * 3 + 1] = static_cast<char>('0' + parts[i] % 10);
  }
  return text;
}

std::string cut_with_ellipsis(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Checked before stepping on, so a text of exactly max_chars comes back whole. The ellipsis is
    // added on top of the limit, and with a limit of 0 any text that is not empty becomes the
    // ellipsis alone.
    if (chars == max_chars) return std::string(text.substr(0, at)) + "\u2026";
    // Steps over one UTF-8 character: its continuation bytes are 10xxxxxx.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return std::string(text);
}

}  // namespace platform::convert
