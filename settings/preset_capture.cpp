/*
 * Turns the state of a settings page's controls into a clock settings record, without storing it.
 * The boxes are parsed first, then the duration tests run when the time limit is ticked, and the
 * remaining values are filled in last. The four times enter the record before the tests, so a
 * caller should use the record only after `captured`. Texts that pack several values, such as the
 * check digits and the font choice, are positional, and readers depend on their order.
 */
#include "settings/preset_capture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/convert/convert.h"
#include "platform/forms/dialogs.h"

namespace settings {

namespace convert = platform::convert;

namespace {

// The whole text as a number (blanks around it allowed); nothing otherwise.
std::optional<double> number_of(std::string_view text) {
  // The copy supplies the closing null that `strtod` needs and a `string_view` does not promise.
  const std::string t(text);
  const char* begin = t.c_str();
  while (*begin == ' ' || *begin == '\t') ++begin;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  // Refuses "5x" for the text left over, and "inf", "nan" or "1e999" for not being finite.
  if (*end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A list without a selection stores its first entry, never -1.
int index_of(int list_index) { return list_index < 0 ? 0 : list_index; }

}  // namespace

Capture capture_page(platform::Services& s, const PageValues& p, common::ClockSettings& r) {
  auto& boxes = s.toolkit().message_boxes();
  auto say = [&](const std::string& text) { boxes.show(text, platform::forms::kOkOnly, "Zorvia"); };

  // Durations.
  std::optional<double> hms[3];
  for (int i = 0; i < 3; ++i) hms[i] = number_of(p.Text2[i + 1]);
  if (!hms[0] || !hms[1] || !hms[2]) return Capture::failed;
  // Fractions are cut before the range test, so "23.9" hours count as 23 and "-0.5" as 0.
  const double h = std::trunc(*hms[0]), m = std::trunc(*hms[1]), sec = std::trunc(*hms[2]);
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return Capture::failed;
  // The tests above keep the sum within 0 to 23 * 3600 + 59 * 60 + 59 = 86399 seconds, which the
  // unchecked dereference relies on.
  r.Time_all = *convert::TimeValue::from_seconds(static_cast<std::int64_t>(h * 3600 + m * 60 + sec));
  // Collected apart, so a bad third box does not leave the record with two new alarms and one old.
  std::int32_t alarms[3];
  for (int i = 0; i < 3; ++i) {
    auto v = number_of(p.Text2[i + 4]);
    auto whole = v ? convert::to_int32(std::trunc(*v)) : std::nullopt;
    if (!whole) return Capture::failed;
    alarms[i] = *whole;
  }
  r.Time_one = alarms[0];
  r.Time_two = alarms[1];
  r.Time_three = alarms[2];

  // 2.-5. The duration tests, when the time limit is on.
  if (p.Check2[1] != 0) {
    struct Entry {
      std::int32_t seconds;
      const char* name;
    };
    const Entry table[4] = {{r.Time_all.seconds_of_day(), "计时时长"},
                            {r.Time_one, "报警1"},
                            {r.Time_two, "报警2"},
                            {r.Time_three, "报警3"}};
    // Alarms are compared with each other whether ticked or not; entry 0, the duration, is left
    // out.
    const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
    for (const auto& pr : pairs) {
      if (table[pr[0]].seconds == table[pr[1]].seconds) {
        say(std::string(table[pr[0]].name) + "和" + table[pr[1]].name + "设置时长不能相同，请修改");
        return Capture::refused;
      }
    }
    std::vector<Entry> ticked;
    for (int i = 0; i < 4; ++i) {
      if (p.Check2[i + 1] == 1) ticked.push_back(table[i]);
    }
    bool failed = false;
    for (std::size_t i = 0; i + 1 < ticked.size(); ++i) {
      // Neighbours among the ticked entries: with a duration of 300 seconds an alarm at 290 passes
      // and one at 291 is refused. An unticked alarm drops out, and the entries around it are
      // compared instead.
      if (ticked[i].seconds < ticked[i + 1].seconds + 10) {
        say(std::string(ticked[i].name) + "要比\r\r" + ticked[i + 1].name + "\r\r多10秒以上，请修改再保存");
        failed = true;
      }
    }
    if (ticked.size() >= 2 && ticked.back().seconds < 3) {
      say(std::string(ticked.back().name) + "设定时长要在3秒以上，请修改再保存");
      failed = true;
    }
    if (failed) return Capture::refused;
  }

  // The other values.
  auto whole16 = [](const std::string& text) -> std::optional<std::int16_t> { return convert::to_int16(text); };
  const auto lastpage = whole16(p.Text2[7]);
  const auto showtime = whole16(p.Text1[4]);
  const auto pichigh = whole16(p.Text1[6]);
  if (!lastpage || !showtime || !pichigh) return Capture::failed;

  std::string check;
  auto digit = [&](int v) { check += v != 0 ? '1' : '0'; };
  for (int i = 1; i <= 4; ++i) digit(p.Check2[i]);
  for (int i = 1; i <= 7; ++i) digit(p.Check1[i]);
  for (int i = 0; i <= 8; ++i) digit(p.Check3[i]);
  for (int i = 1; i <= 5; ++i) digit(p.Check4[i]);
  // The simple page gives 0 here, which keeps the text at 26 digits.
  digit(p.standard ? p.Check5 : 0);
  r.checkvalue = check;
  r.optvalue.clear();
  for (bool chosen : p.Option1) r.optvalue += chosen ? '1' : '0';
  r.EndEvent = static_cast<std::int16_t>(index_of(p.Combo1));
  r.secondtimer = p.Text1[2];
  r.lastpage = *lastpage;
  r.tellShowPos = static_cast<std::int16_t>(index_of(p.Combo2));
  r.tellShowpicture = p.Text1[3];
  r.tellShowtime = *showtime;
  r.tellsoundname = p.Text4[0] + "\\" + p.Text4[1] + "\\" + p.Text4[2] + "\\" + p.Text4[3] + "\\" + p.Text4[4];
  r.tellprocesstext = p.Text5[0];
  r.tellShowtittle = p.Text5[1];
  r.tellShowtext = p.Text5[2];
  // The simple page has a fixed font; on the standard page one list entry stands for a font with
  // another name.
  r.clockFont = !p.standard ? std::string("Trebuchet MS") : p.Combo4 == "LCD数码" ? std::string("DS-Digital") : p.Combo4;
  char size[16];
  std::snprintf(size, sizeof size, "%02d", index_of(p.Combo6));
  // Indexes 2, 0, 6 and 1 give "2" + "1" + "0" + "06" + "1" = "210061". The padding to two digits
  // keeps the last index in its place.
  r.Fontselect = std::to_string(index_of(p.Combo3)) + "1" + std::to_string(index_of(p.Combo5)) + size +
                 std::to_string(index_of(p.Combo7));
  r.picturename = p.Text1[5] + "\\" + std::to_string(p.Text1_5_BackColor);
  r.pichigh = *pichigh;
  r.startcolor = std::to_string(p.Text1_7_BackColor);
  r.endcolor = std::to_string(p.Text1_8_BackColor);
  // `meeting` and `AImode` are not taken from the page and keep what the record held.
  return Capture::captured;
}

}  // namespace settings
