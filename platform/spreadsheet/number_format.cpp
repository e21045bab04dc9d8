// Which number formats show a date or a time, and a serial day number as
// the text such a cell shows.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/spreadsheet/import_detail.h"

namespace platform::spreadsheet::detail {

CellShows builtin_format_shows(std::uint32_t id) {
  // The formats every spreadsheet program knows by number, with those of
  // Chinese editions (27 to 36, 50 to 58): dates, times, or both.
  if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 || id == 58) {
    return CellShows::date;
  }
  if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56) {
    return CellShows::time;
  }
  if (id == 22) return CellShows::date_time;
  return CellShows::number;
}

CellShows format_code_shows(std::string_view code) {
  bool date = false;
  bool time = false;
  char last = 0;  // the last letter of a date or time read
  const auto lower = [&](std::size_t i) { return static_cast<char>(std::tolower(static_cast<unsigned char>(code[i]))); };
  const auto at = [&](std::size_t i, std::string_view word) {
    if (code.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (lower(i + k) != word[k]) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = lower(i);
    if (c == ';') break;  // the first section shows positive numbers
    if (c == '"') {
      // Quoted text shows as it stands.
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown (or padded) as it stands
    } else if (c == '[') {
      // A colour, a condition or a locale, unless it counts elapsed time.
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      if (close > i + 1 && std::string_view("hms").find(lower(i + 1)) != std::string_view::npos) time = true;
      i = close;
    } else if (at(i, "am/pm") || at(i, "a/p")) {
      time = true;
      i += at(i, "am/pm") ? 4 : 2;
    } else if (c == 'y' || c == 'd') {
      date = true;
      last = c;
    } else if (c == 'h' || c == 's') {
      time = true;
      last = c;
    } else if (c == 'm') {
      // Minutes after hours or before seconds; otherwise a month.
      std::size_t next = i;
      while (next < code.size() && lower(next) == 'm') ++next;
      std::size_t letter = next;
      while (letter < code.size() && !std::isalpha(static_cast<unsigned char>(code[letter]))) ++letter;
      (last == 'h' || (letter < code.size() && lower(letter) == 's') ? time : date) = true;
      last = 'm';
      i = next - 1;
    }
  }
  if (date && time) return CellShows::date_time;
  if (date) return CellShows::date;
  if (time) return CellShows::time;
  return CellShows::number;
}

std::optional<std::string> date_time_text(double serial, CellShows shows, bool from_1904) {
  // The last day a spreadsheet program shows, 9999-12-31.
  constexpr double kLastDay = 2958465;
  if (shows == CellShows::number || !std::isfinite(serial) || serial < 0 || serial >= kLastDay + 1) return std::nullopt;
  auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
  std::int64_t day = seconds / 86400;
  seconds %= 86400;
  // Days from 1970-01-01. The 1900 system counts 1900-02-29, a day that
  // never was, as day 60: days after it stand one further.
  std::int64_t days = 0;
  if (from_1904) {
    days = day - 24107;
  } else {
    if (day < 61) ++day;
    days = day - 25569;
  }
  // The civil date of a day count (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint32_t>(z - era * 146097);
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const std::uint32_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::uint32_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  char out[64];
  const auto h = static_cast<int>(seconds / 3600);
  const auto mi = static_cast<int>(seconds / 60 % 60);
  const auto s = static_cast<int>(seconds % 60);
  switch (shows) {
    case CellShows::date:
      std::snprintf(out, sizeof out, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
      break;
    case CellShows::time:
      std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, mi, s);
      break;
    default:
      std::snprintf(out, sizeof out, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d, h, mi, s);
      break;
  }
  return std::string(out);
}

}  // namespace platform::spreadsheet::detail
