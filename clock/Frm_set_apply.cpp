// "确定" of the quick settings: stop the running clock, take the duration
// and the size into the running clock's settings, hand them to the add-in
// and start the run again from the full new duration.

#include <exception>
#include <functional>

#include "clock/Frm_set.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/menu_ml.h"
#include "common/play_misic.h"
#include "common/ppt_open_check.h"
#include "platform/convert/convert.h"

namespace tavrel {

using platform::log::guarded;

bool Frm_set::apply_quick_settings() {
  common::ClockRunState& state = controller_.run_state();
  common::ClockSettings& settings = controller_.settings();

  // The duration first: a box that does not read as a number keeps the
  // number of the previous apply.
  std::int16_t hours = hours_, minutes = minutes_, seconds = seconds_;
  for (auto [index, target] : {std::pair{1, &hours}, std::pair{2, &minutes}, std::pair{3, &seconds}}) {
    if (const auto n = platform::convert::to_int16(Text2[index].text())) *target = *n;
  }
  // A zero duration would end the show (or quit the presentation program)
  // the moment the clock restarts; refuse it before anything is stopped.
  if (hours == 0 && minutes == 0 && seconds == 0) {
    s_.toolkit().message_boxes().timed_message("计时时长不能为0，请重新设置", "Zorvia", 2000);
    return false;
  }

  guarded(s_.log(), [&] { common::park_banners(state, controller_.windows()); });

  const std::int32_t w = platform::forms::kTwipsPerPixel * state.full_screen_width;
  const std::int32_t h = platform::forms::kTwipsPerPixel * state.full_screen_height;
  const auto park = [&](FaceWindowId face, std::int32_t top, std::int32_t left) {
    guarded(s_.log(), [&] { controller_.stop_face_timers(face); });
    guarded(s_.log(), [&] { controller_.set_face_top(face, top); });
    guarded(s_.log(), [&] { controller_.set_face_left(face, left); });
  };
  const char kind = settings.Fontselect.empty() ? '\0' : settings.Fontselect[0];
  switch (kind) {
    case '0':
      park(FaceWindowId::time_crystal, -h - 10000, -w - 5000);
      break;
    case '1':
    case '2':
      park(FaceWindowId::time_glass, -h - 10000, -w - 5000);
      park(FaceWindowId::time_glasstwo, -h - 10000, w + 5000);
      break;
    case '3':
      park(FaceWindowId::time_Progress, -h - 5000, -w - 1000);
      break;
    default:
      break;
  }

  guarded(s_.log(), [&] { common::stop_hudong(s_, controller_.windows()); });

  guarded(s_.log(), [&] {
    if (state.sound_list.size() <= 3) return;
    std::string_view rest = state.sound_list;
    while (true) {
      const auto cut = rest.find('\\');
      guarded(s_.log(), [&] { common::stop_sound(s_, rest.substr(0, cut)); });
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  });

  guarded(s_.log(), [&] { controller_.restart_untick_often(); });
  state.count_phase = common::CountPhase::countdown;

  hours_ = hours;
  minutes_ = minutes;
  seconds_ = seconds;
  guarded(s_.log(), [&] {
    if (const auto t = common::TimeValue::from_seconds(std::int64_t{hours_} * 3600 + minutes_ * 60 + seconds_)) {
      settings.Time_all = *t;
    }
  });
  guarded(s_.log(), [&] {
    // No size chosen: the stored index stays.
    const int index = Combo6.list_index();
    if (index < 0 || index > 99 || settings.Fontselect.size() < 6) return;
    // Digits 1-3, the index as two digits, digit 6.
    settings.Fontselect.resize(6);
    settings.Fontselect[3] = static_cast<char>('0' + index / 10);
    settings.Fontselect[4] = static_cast<char>('0' + index % 10);
  });
  guarded(s_.log(), [&] {
    const std::int16_t hand = common::read_handmode(s_);
    if (hand == 0) {
      if (settings.chain_slide() > 0) settings.EndEvent = 3;
    } else if (hand == 1) {
      if (settings.EndEvent == 2 || settings.EndEvent == 3) settings.EndEvent = 1;
    }
  });
  guarded(s_.log(), [&] {
    common::copy_setting_for_addin(s_, settings.Time_all, settings.Time_three, settings.checkvalue,
                                   settings.EndEvent, settings.tellShowtittle, settings.tellShowtext,
                                   settings.chain_slide(), settings.chain_file());
  });

  state.sound_list = settings.tellsoundname;

  // The run starts over; the file of the run stays as the show set it.
  guarded(s_.log(), [&] { state.run_set_time = platform::convert::time_text(settings.Time_all); });
  state.count_base_ms = 0;
  state.over_base_ms = 0;
  state.pause_ms = 0;
  state.quiet_start = false;

  guarded(s_.log(), [&] { controller_.set_setclock_visible(true); });
  guarded(s_.log(), [&] { state.often_enabled = !controller_.often_menu_empty(); });

  guarded(s_.log(), [&] { controller_.restart_reset_counts(); });
  guarded(s_.log(), [&] { controller_.restart_reminder_picture(); });
  guarded(s_.log(), [&] { controller_.restart_face_and_watches(); });
  return true;
}

}  // namespace tavrel
