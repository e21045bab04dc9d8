// The standard page's two buttons: "应用" checks and stores what the page
// shows, "关闭" drops it.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/Settings_Standard.h"
#include "settings/fun_ml.h"
#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"

namespace settings {

namespace forms = platform::forms;

namespace {

// The whole part of the number in a box, as the save reads it; nothing (the
// field keeps its value) when the box holds no number or one too large.
template <class Int>
std::optional<Int> box_number(const forms::TextBox& box) {
  const auto n = whole_number(box.text());
  if (!n) return std::nullopt;
  const double whole = std::trunc(*n);
  if (whole < std::numeric_limits<Int>::min() || whole > std::numeric_limits<Int>::max()) return std::nullopt;
  return static_cast<Int>(whole);
}

char flag(const forms::CheckBox& box) { return box.value() != 0 ? '1' : '0'; }
char flag(const forms::OptionButton& option) { return option.value() ? '1' : '0'; }

}  // namespace

void Settings_Standard::Command1_Click() { apply_settings(); }

void Settings_Standard::Command2_Click() { close_page(); }

void Settings_Standard::close_page() {
  main_.about().set_focus();
  unload();
}

void Settings_Standard::apply_settings() {
  ClockSettings& r = main_.record;

  // The durations as the page shows them.
  const auto hours = box_number<std::int32_t>(Text2[1]);
  const auto minutes = box_number<std::int32_t>(Text2[2]);
  const auto seconds = box_number<std::int32_t>(Text2[3]);
  if (hours && minutes && seconds && *hours >= 0 && *hours < 24 && *minutes >= 0 && *minutes < 60 &&
      *seconds >= 0 && *seconds < 60) {
    r.Time_all = *platform::convert::TimeValue::from_seconds(*hours * 3600 + *minutes * 60 + *seconds);
  }
  if (const auto v = box_number<std::int32_t>(Text2[4])) r.Time_one = *v;
  if (const auto v = box_number<std::int32_t>(Text2[5])) r.Time_two = *v;
  if (const auto v = box_number<std::int32_t>(Text2[6])) r.Time_three = *v;

  // The time limit against the alarms.
  if (Check2[1].value() == 1) {
    const std::vector<DurationEntry> entries = {
        {"计时时长", duration_seconds(r.Time_all), Check2[1].value() == 1},
        {"报警1", r.Time_one, Check2[2].value() == 1},
        {"报警2", r.Time_two, Check2[3].value() == 1},
        {"报警3", r.Time_three, Check2[4].value() == 1},
    };
    if (!check_durations(s_, entries, "多10秒以上，请修改后再保存")) return;
  }

  // Every other field from the page.
  std::string checkvalue;
  for (int k = 1; k <= 4; ++k) checkvalue += flag(Check2[k]);
  for (int i = 1; i <= 7; ++i) checkvalue += flag(Check1[i]);
  for (int i = 0; i <= 8; ++i) checkvalue += flag(Check3[i]);
  for (int i = 1; i <= 5; ++i) checkvalue += flag(Check4[i]);
  checkvalue += flag(Check5);
  r.checkvalue = checkvalue;

  std::string optvalue;
  for (int i = 0; i <= 4; ++i) optvalue += flag(Option1[i]);
  r.optvalue = optvalue;

  r.EndEvent = static_cast<std::int16_t>(stored_index(Combo1));
  r.secondtimer = Text1[2].text();
  if (const auto v = box_number<std::int16_t>(Text2[7])) r.lastpage = *v;
  r.tellShowPos = static_cast<std::int16_t>(stored_index(Combo2));
  r.tellShowpicture = Text1[3].text();
  if (const auto v = box_number<std::int16_t>(Text1[4])) r.tellShowtime = *v;
  std::string sounds;
  for (int i = 0; i <= 4; ++i) sounds += (i == 0 ? "" : "\\") + Text4[i].text();
  r.tellsoundname = sounds;
  r.tellprocesstext = Text5[0].text();
  r.tellShowtittle = Text5[1].text();
  r.tellShowtext = Text5[2].text();
  r.clockFont = forms::stored_font_of(Combo4.text());

  const int size = stored_index(Combo6);
  r.Fontselect = std::to_string(stored_index(Combo3)) + "1" + std::to_string(stored_index(Combo5)) +
                 (size < 10 ? "0" : "") + std::to_string(size) + std::to_string(stored_index(Combo7));
  r.picturename = Text1[5].text() + "\\" + forms::color_text(Text1[5].back_color());
  if (const auto v = box_number<std::int16_t>(Text1[6])) r.pichigh = *v;
  r.startcolor = forms::color_text(Text1[7].back_color());
  r.endcolor = forms::color_text(Text1[8].back_color());
  r.meeting = static_cast<std::int16_t>(main_.about().Check1[1].value());
  r.AImode = static_cast<std::int16_t>(main_.about().Check1[2].value());

  // Store; a value that could not be stored keeps the page open with the
  // user's entries. The page indicator's texts go first and all together:
  // they live in the install folder, whose file is the one a read-only
  // install refuses, and the record is then left as it was. They go under
  // a note of the texts they replace, which keeps the old ones in force
  // until the record's own transaction removes the note (common/iniset.h):
  // a save cut short at any moment leaves the old texts beside the old
  // record or the new beside the new. A record that fails puts the texts
  // back, so nothing of the save stays.
  using platform::profile::Edit;
  std::vector<Edit> pageset = {Edit::set("pageset", "beforeString", trim_blanks(Text6[1].text())),
                               Edit::set("pageset", "middleString", trim_blanks(Text6[2].text())),
                               Edit::set("pageset", "endString", trim_blanks(Text6[3].text()))};
  if (page_font_variable(s_)) {
    pageset.push_back(Edit::set("pageset", "FontName", Combo4.text()));
    pageset.push_back(Edit::set("pageset", "ForeColor", std::to_string(stored_index(Combo7))));
    pageset.push_back(Edit::set("pageset", "FontSize", std::to_string(stored_index(Combo6))));
  }
  // A note left by a save cut short is settled first: the file then holds
  // the texts in force.
  if (!report_store(s_, common::settle_page_indicator_texts(s_))) return;
  const auto time_data = s_.install_file(common::kTimeData);
  std::vector<platform::registry::ValueWrite> note = {
      {std::string(common::kPageIndicatorNote), common::REG_SZ, std::string("1")}};
  std::vector<std::string> note_names = {std::string(common::kPageIndicatorNote)};
  for (std::string_view key : common::kPageIndicatorKeys) {
    note_names.push_back(common::page_indicator_note_name(key));
    note.push_back(
        {note_names.back(), common::REG_SZ, s_.profile().read(time_data, common::kPageIndicatorSection, key)});
  }
  auto& reg = s_.registry();
  common::reg_create_key(reg, common::kHkcu, common::kVelmora);
  if (!report_store(s_, reg.set_values(common::kHkcu, common::kVelmora, note) == platform::registry::kSuccess)) return;
  if (!write_install_ini(s_, common::kTimeData, pageset)) {
    // The file is as it was: the note goes.
    if (reg.change_values_if(common::kHkcu, common::kVelmora, {}, {}, note_names) != platform::registry::kSuccess) {
      s_.log().error("the note of the page indicator texts could not be removed after a refused save");
    }
    report_store(s_, false);
    return;
  }
  if (!save_page_settings(s_, r, note_names)) {
    if (!common::settle_page_indicator_texts(s_)) {
      s_.log().error("the page indicator texts of TimeData.db could not be put back after a failed save");
    }
    return;
  }
  toolkit().do_events();

  // Back to the options page.
  close_page();
}

}  // namespace settings
