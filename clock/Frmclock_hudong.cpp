// The interactive presets: five free-standing countdowns for classroom
// activities, offered in the faces' menu and run in the interactive timer
// window, whose own menu pauses, resumes and closes the count.

#include <exception>
#include <optional>
#include <string>

#include "clock/Frmclock.h"
#include "common/Mod_clock.h"
#include "common/iniset.h"
#include "common/play_misic.h"
#include "common/zhucebiao.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

constexpr int kPresets = 5;

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string preset_section(int preset_no) { return "hudongset" + std::to_string(preset_no); }

}  // namespace

void Frmclock::load_hd_presets() {
  struct Entry {
    bool visible = false;
    std::string caption;
  };
  Entry entries[kPresets];
  bool ok = true;
  try {
    for (int n = 1; n <= kPresets && ok; ++n) {
      const std::string section = preset_section(n);
      const std::string sname =
          trimmed(common::ini_access(s_, "readpart", common::kTimeData, section, "sname", "00:01:00"));
      const std::string flags =
          trimmed(common::ini_access(s_, "readpart", common::kTimeData, section, "checkvalue", "00000"));
      const std::optional<std::string> caption = common::drop_hours(sname);
      if (!caption) {
        ok = false;
        break;
      }
      // Shown when the first flag's numeric value is not 0 (a non-digit counts 0).
      const bool shown = !flags.empty() && flags[0] >= '1' && flags[0] <= '9';
      entries[n - 1] = {shown, *caption};
    }
  } catch (const std::exception& e) {
    platform::log::report_swallowed(s_.log(), {__FILE__, __LINE__}, e.what());
    ok = false;
  }

  if (!ok) {
    // Nothing offered; hd_change stays, so the idle poll tries again.
    for (int i = 0; i < kPresets; ++i) hd_time_one[i].set_visible(false);
    return;
  }
  for (int i = 0; i < kPresets; ++i) {
    hd_time_one[i].set_visible(entries[i].visible);
    hd_time_one[i].set_caption(entries[i].caption);
  }
  common::reg_delete_both(s_.registry(), common::kVelmora, "hd_change");
}

void Frmclock::hd_time_one_Click(int index) {
  InteractiveWindow* hudong = windows_.hudong;
  const platform::forms::Menu* item = hd_time_one.find(index);
  if (!hudong || !item) return;
  // A count in progress is not interrupted.
  if (hudong->timer_on(1)) return;
  hudong->set_counted_base_ms(0);
  hudong->set_counted_ms(0);
  hudong->set_duration_text(item->caption());
  run.hd_paused = std::string(common::kPauseCaption);
  sync_menus();
  for (int d = 1; d <= 4; ++d) hudong->set_timer(d, false);
  common::stop_sound(s_, hudong->sound_name());
  hd_set(static_cast<std::int16_t>(index + 1));
}

void Frmclock::hd_set(std::int16_t preset_no) {
  InteractiveWindow* hudong = windows_.hudong;
  if (!hudong) return;
  const std::string section = preset_section(preset_no);
  const auto read = [&](std::string_view key, std::string_view fallback) {
    return trimmed(common::ini_access(s_, "readpart", common::kTimeData, section, key, fallback));
  };
  const std::string flags = read("checkvalue", "11111");
  const std::string ttime = read("Ttime", "5");
  const std::string font = read("Fontselect", "0\\300\\9");
  const std::string sound = read("soundname", "alarm.wav");
  hudong->set_preset(ttime, font, sound, flags);
  // The window's setup shows the full time and, with auto-start, counts.
  hudong->set_timer(3, true);
}

void Frmclock::Frmhudong_Click(int index) {
  InteractiveWindow* hudong = windows_.hudong;
  if (!hudong) return;
  if (index == 1) {
    // The time counted so far is the base of the next segment.
    hudong->set_counted_base_ms(hudong->counted_ms());
    if (run.hd_paused == common::kPauseCaption) {
      run.hd_paused = std::string(common::kResumeCaption);
      hudong->set_timer(1, false);
      hudong->set_timer(2, false);
      hudong->show_handle();
    } else {
      run.hd_paused = std::string(common::kPauseCaption);
      if (const auto now = clock_now()) run.hudong_segment_start = *now;
      hudong->set_timer(1, true);
      // A reminder blink that had started goes on.
      if (hudong->blink_started()) hudong->set_timer(2, true);
    }
    sync_menus();
  } else if (index == 2) {
    hudong->move_to(-platform::forms::Toolkit::twips_per_pixel_x() * run.full_screen_width - 10000,
                    -platform::forms::Toolkit::twips_per_pixel_y() * run.full_screen_height - 20000);
    for (int d = 1; d <= 4; ++d) hudong->set_timer(d, false);
    hudong->set_time_font_size(80);
    common::stop_sound(s_, hudong->sound_name());
  }
}

}  // namespace tavrel
