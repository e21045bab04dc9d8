// The simple settings page's save: the duration and alarms checked against
// each other in whole seconds, the record rebuilt from the full controls and
// stored, and the page closed.

#include <cmath>
#include <cstdio>

#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Simple.h"
#include "settings/fun_ml.h"
#include "settings/settings_entry.h"

namespace settings {

namespace convert = platform::convert;

namespace {

// The whole part (rounded down) of a box's number; nothing when the box
// holds no number or the part does not fit.
std::optional<std::int32_t> floor_of(const std::string& text) {
  const auto v = whole_number(text);
  if (!v) return std::nullopt;
  return convert::to_int32(std::floor(*v));
}

// The number goes to to_int16 without being rounded down first. An empty result makes the caller
// keep the record's old value.
std::optional<std::int16_t> int16_of(const std::string& text) {
  const auto v = whole_number(text);
  if (!v) return std::nullopt;
  return convert::to_int16(*v);
}

}  // namespace

// Reads the page into record_, checks the alarm times, stores the record and closes the page,
// returning early when a check or a store fails. Because record_ is filled in place, times read
// before a refusal remain in memory while the page stays open.
void Settings_Simple::apply_settings() {
  ClockSettings& r = record_;
  // The duration: hours, minutes and seconds as a time of day.
  {
    const auto h = floor_of(Text2[1].text());
    const auto m = floor_of(Text2[2].text());
    const auto sec = floor_of(Text2[3].text());
    // These limits keep the sum between 0 and 86399, which is why the result of from_seconds is
    // used without a test; 1:30:05 gives 5405. If one box is unreadable or out of range, the old
    // duration stays.
    if (h && m && sec && *h >= 0 && *h < 24 && *m >= 0 && *m < 60 && *sec >= 0 && *sec < 60) {
      r.Time_all = *convert::TimeValue::from_seconds(*h * 3600 + *m * 60 + *sec);
    }
  }
  if (const auto v = floor_of(Text2[4].text())) r.Time_one = *v;
  if (const auto v = floor_of(Text2[5].text())) r.Time_two = *v;
  if (const auto v = floor_of(Text2[6].text())) r.Time_three = *v;

  if (Check2[1].value() == 1) {
    const std::vector<DurationEntry> entries = {{"计时时长", duration_seconds(r.Time_all), true},
                                                {"报警1", r.Time_one, Check2[2].value() == 1},
                                                {"报警2", r.Time_two, Check2[3].value() == 1},
                                                {"报警3", r.Time_three, Check2[4].value() == 1}};
    if (!check_durations(s_, entries, "多10秒以上，请修改再保存")) return;
  }

  // A tick is identified by its place, so the order and the counts are part of the stored format:
  // Check2 takes characters 1 to 4, Check1 5 to 11, Check3 12 to 20, Check4 21 to 25, and a fixed
  // 0 is the 26th.
  std::string check;
  for (int i = 1; i <= 4; ++i) check += std::to_string(Check2[i].value());
  for (int i = 1; i <= 7; ++i) check += std::to_string(Check1[i].value());
  for (int i = 0; i <= 8; ++i) check += std::to_string(Check3[i].value());
  for (int i = 1; i <= 5; ++i) check += std::to_string(Check4[i].value());
  check += "0";
  r.checkvalue = check;
  std::string opt;
  for (int i = 0; i <= 4; ++i) opt += Option1[i].value() ? "1" : "0";
  r.optvalue = opt;
  r.EndEvent = static_cast<std::int16_t>(stored_index(Combo1));
  r.secondtimer = Text1[2].text();
  if (const auto v = int16_of(Text2[7].text())) r.lastpage = *v;
  r.tellShowPos = static_cast<std::int16_t>(stored_index(Combo2));
  r.tellShowpicture = Text1[3].text();
  if (const auto v = int16_of(Text1[4].text())) r.tellShowtime = *v;
  // Five names share one string with a backslash between them, so a backslash inside a name would
  // read as an extra part.
  r.tellsoundname = Text4[0].text();
  for (int i = 1; i <= 4; ++i) r.tellsoundname += "\\" + Text4[i].text();
  r.tellprocesstext = Text5[0].text();
  r.tellShowtittle = Text5[1].text();
  r.tellShowtext = Text5[2].text();
  r.clockFont = "Trebuchet MS";
  char size[16];
  std::snprintf(size, sizeof size, "%02d", stored_index(Combo6));
  // Six characters: face, a fixed 1, position, size in two digits, colour. Face 2, position 4,
  // size 5 and colour 0 give 214050; without the padding the colour would slip out of sixth place.
  r.Fontselect = std::to_string(stored_index(Combo3)) + "1" + std::to_string(stored_index(Combo5)) + size +
                 std::to_string(stored_index(Combo7));
  r.picturename = Text1[5].text() + "\\" + std::to_string(Text1[5].back_color());
  if (const auto v = int16_of(Text1[6].text())) r.pichigh = *v;
  r.startcolor = std::to_string(Text1[7].back_color());
  r.endcolor = std::to_string(Text1[8].back_color());
  Frm_about& about = main_.about();
  r.meeting = static_cast<std::int16_t>(about.Check1[1].value());
  r.AImode = static_cast<std::int16_t>(about.Check1[2].value());

  // The page closes only after the record and both extra values have been dealt with. The second
  // value is not written if the first one fails.
  if (!save_page_settings(s_, r)) return;
  s_.toolkit().do_events();
  const bool stored = write_setting_now(s_, "second_screen", std::int32_t{0}, common::REG_DWORD) &&
                      write_setting_now(s_, "pageset", std::int32_t{1}, common::REG_DWORD);
  if (!report_store(s_, stored)) return;
  leave();
}

void Settings_Simple::Command2_Click() { leave(); }

void Settings_Simple::leave() {
  main_.about().set_focus();
  unload();
}

}  // namespace settings
