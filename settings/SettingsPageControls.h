#pragma once
// The setting controls both settings pages carry under the same names and
// meanings: how the duration, the alarms and the packed flags of a record are
// shown in them.

#include <cstddef>
#include <string>

#include "common/setting_flags.h"
#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"

namespace settings {

// Fills the duration and alarm boxes `Text2(1..6)`, the flag boxes `Check2`,
// `Check1` (all but `Check1(3)`), `Check3`, `Check4` and the option buttons
// `Option1(0..4)` of a settings page from the record. A flag character that
// is missing or no digit leaves its box as it is.
template <class Page>
void show_duration_and_flags(Page& p, const ClockSettings& r) {
  p.Text2[1].set_text(std::to_string(r.Time_all.hour()));
  p.Text2[2].set_text(std::to_string(r.Time_all.minute()));
  p.Text2[3].set_text(std::to_string(r.Time_all.second()));
  p.Text2[4].set_text(std::to_string(r.Time_one));
  p.Text2[5].set_text(std::to_string(r.Time_two));
  p.Text2[6].set_text(std::to_string(r.Time_three));
  const common::SettingFlags flags(r);
  const auto tick = [&](auto& box, common::Check position) {
    if (const auto v = flags.box(position)) box.set_value(*v);
  };
  for (int k = 1; k <= 4; ++k) tick(p.Check2[k], common::Check::time_limit + (k - 1));
  for (int i = 1; i <= 7; ++i) {
    if (i != 3) tick(p.Check1[i], common::Check::go_to_last_page + (i - 1));
  }
  for (int i = 0; i <= 8; ++i) tick(p.Check3[i], common::Check::blink_start + i);
  for (int i = 1; i <= 5; ++i) tick(p.Check4[i], common::Check::sound_start + (i - 1));
  for (int i = 0; i <= 4; ++i) {
    if (const auto v = flags.box(common::Opt::count_down + i)) p.Option1[i].set_value(*v != 0);
  }
}

}  // namespace settings
