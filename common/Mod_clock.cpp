/*
 * Converts between seconds, milliseconds, time values and their texts with integer arithmetic,
 * keeping no state between calls. Both millisecond functions raise a negative count to zero, then
 * peel off hours, minutes and seconds by division and remainder, so fractions are cut, not
 * rounded. The text splitter looks only for colons and does not check that the items are numbers.
 */
#include "common/Mod_clock.h"

#include <charconv>
#include <vector>

namespace common {

namespace convert = platform::convert;

std::optional<TimeValue> seconds_to_time(std::int32_t seconds) {
  return TimeValue::from_seconds(seconds);
}

std::string split_milliseconds(std::int32_t ms) {
  if (ms < 0) ms = 0;
  const std::int32_t hours = ms / 3'600'000;
  std::int32_t r = ms % 3'600'000;
  const std::int32_t minutes = r / 60'000;
  r %= 60'000;
  const std::int32_t seconds = r / 1000;
  // The subtraction leaves whole hundreds: r = 1789 gives 789 - 89 = 700, so 7 tenths.
  const std::int32_t tenths = (r % 1000 - r % 100) / 100;
  return std::to_string(hours) + "\\" + std::to_string(minutes) + "\\" + std::to_string(seconds) + "\\" +
         std::to_string(tenths);
}

std::string count_clock_text(std::int32_t ms) {
  // Formed in place: every tick of a counting face asks for it.
  if (ms < 0) ms = 0;
  const std::int32_t hours = ms / 3'600'000;
  const std::int32_t minutes = ms % 3'600'000 / 60'000;
  const std::int32_t seconds = ms % 60'000 / 1000;
  // The largest 32-bit count is 596 hours, so at most nine characters are written.
  char text[16];
  char* end = text;
  if (hours < 10) *end++ = '0';
  end = std::to_chars(end, text + sizeof text, hours).ptr;
  for (const std::int32_t part : {minutes, seconds}) {
    *end++ = ':';
    *end++ = static_cast<char>('0' + part / 10);
    *end++ = static_cast<char>('0' + part % 10);
  }
  return std::string(text, end);
}

std::int32_t time_to_seconds(TimeValue t) { return t.hour() * 3600 + t.minute() * 60 + t.second(); }

std::int32_t duration_seconds(TimeValue t) { return time_to_seconds(t); }

std::optional<std::string> drop_hours(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    items.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // Empty items count too, and a fourth or later one is ignored: "1:2:3:4" gives "2:3".
  if (items.size() < 3) return std::nullopt;
  std::string result(items[1]);
  result += ':';
  result += items[2];
  return result;
}

}  // namespace common
