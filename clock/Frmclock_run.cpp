// Starting runs, pausing and resuming them, the wait for the second clock
// and the end of a clock with the chaining to the next one.

#include <array>
#include <utility>
#include <vector>

#include "clock/Frmclock.h"
#include "clock/preset_row.h"
#include "common/setting_flags.h"
#include "common/Mod_clock.h"
#include "common/Mod_clock_record.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/menu_ml.h"
#include "common/menu_ml_session.h"
#include "common/play_misic.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/pictures.h"

namespace tavrel {

namespace convert = platform::convert;
using common::kRIRorividez;
using common::kVelmora;

namespace {

constexpr std::string_view kNameError = "名称错误，无法执行命令";

// Position `pos` (1-based) of a flag text, or '\0' when it is shorter.
int face_kind_of(const common::ClockSettings& s) {
  return s.Fontselect.empty() ? 0 : static_cast<int>(convert::leading_number(s.Fontselect.substr(0, 1)));
}

// The transparent glass face.
constexpr int kGlassKind = 1;

// Makes `kind` (0 to 9) the face kind, Fontselect's first character, of the
// run's settings.
void set_face_kind(common::ClockSettings& s, int kind) {
  std::size_t first = s.Fontselect.empty() ? 0 : 1;
  while (first < s.Fontselect.size() && (static_cast<unsigned char>(s.Fontselect[first]) & 0xC0) == 0x80) ++first;
  std::string rest = s.Fontselect.substr(first);
  s.Fontselect.assign(1, static_cast<char>('0' + kind));
  s.Fontselect += rest;
}

void tell_missing_pictures(platform::Services& s, const std::vector<std::string>& missing) {
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  // Told once a program and counted after: the same files are missing at
  // every run start.
  s.log().once(platform::log::Level::error, "the clock face's pictures", names,
               "the face of the settings cannot draw, its pictures are missing or unreadable (" + names +
                   "): the glass face counts instead");
}

}  // namespace

void Frmclock::start_run(const std::string& presentation, RunVariant variant) {
  const bool show = variant == RunVariant::show;
  run.show_reported_at.reset();
  run.show_gone_at.reset();
  // The last run's record that a full disk kept back goes in first.
  common::retry_run_record(s_, run);

  // Nothing of an earlier clock may chain into or stop this one.
  second_clock_timer.set_enabled(false);
  clock_end_timer.set_enabled(false);

  if (variant != RunVariant::chained) untick_often_clocks();
  // A show's and a chained clock's settings are read anew; a switch reads
  // them when it finds its preset (menu_often_Click).
  if (variant != RunVariant::often) run.face_stands_in = false;
  if (show) {
    run.next_show_waiting = false;
    run.begin_taken = false;
    // A show counts down from its begin; the idle poll gives way to the
    // show poll and the idle music stops.
    run.count_phase = common::CountPhase::countdown;
    run.time_source = common::read_clockmode(s_);
    run.show_reported_at = clock_now();
    // The count starts where a poll first saw the show, in this run's time
    // base.
    if (begin_seen_at_ && run.show_reported_at) *run.show_reported_at -= s_.clock().monotonic_ms() - *begin_seen_at_;
    begin_seen_at_.reset();
    set_idle_poll(false);
    show_poll_timer.set_enabled(true);
    std::string musicname;
    common::regfallback(s_, [&](common::RegOps& ops) { ops.read_text(kVelmora, "musicname", musicname); });
    common::stop_sound(s_, musicname);

    // The settings of this show: the first run reads the stored record,
    // later ones the preset the show chose.
    if (!run.settings_loaded) {
      common::load_all_settings(s_, current_settings);
      current_settings.checkvalue = std::string(kFirstRunCheckvalue);
      run.settings_loaded = true;
    } else {
      common::load_setting_from_db(s_, run, current_settings);
    }
  }
  auto& cur = current_settings;

  // The reminder sounds of this run.
  run.sound_list = cur.tellsoundname;

  // Continue the same presentation with its remaining time.
  if (show && cur.AImode == 1) {
    const std::string set_time = common::ini_access(s_, "readpart", common::kTimeData, "clocksite", "set_time",
                                                    convert::time_text(cur.Time_all));
    const std::string use_time = common::ini_access(s_, "readpart", common::kTimeData, "clocksite", "use_time", "0");
    const std::string file = common::ini_access(s_, "readpart", common::kTimeData, "clocksite", "filename", "");
    const auto set_t = convert::time_from_text(set_time);
    // Without a stored use_time no time has been used yet: its default "0"
    // reads as a time of 0 seconds.
    const auto use_t = use_time == "0" ? convert::TimeValue::from_seconds(0) : convert::time_from_text(use_time);
    if (file == presentation && set_t && use_t) {
      const std::int32_t set_s = common::time_to_seconds(*set_t);
      const std::int32_t use_s = common::time_to_seconds(*use_t);
      if (use_s < set_s) {
        if (auto left = common::seconds_to_time(set_s - use_s)) cur.Time_all = *left;
      }
    }
  }

  // The run's own counts start from nothing.
  run.run_set_time = convert::time_text(cur.Time_all);
  run.count_base_ms = 0;
  run.over_base_ms = 0;
  run.pause_ms = 0;
  if (show) run.run_file = presentation;
  run.quiet_start = variant == RunVariant::chained;

  // The quick-settings and often-used clock menus.
  // The numeric value of the flag counts: a character that is no digit is 0.
  const char32_t menus_flag = common::SettingFlags(cur).digit(common::Check::quick_settings);
  const bool menus_on = menus_flag >= U'1' && menus_flag <= U'9';
  setclock.set_visible(menus_on);
  const platform::forms::Menu* first = menu_often.find(0);
  run.often_enabled = first && first->caption() != " " && menus_on;

  reset_run_counts();
  load_reminder_picture();

  // The screen the show covers, for the faces' placing.
  if (show) {
    run.taskbar_hidden = false;
    const QSize full = s_.toolkit().full_screen_size_px();
    run.full_screen_width = full.width();
    run.full_screen_height = full.height();
  }

  start_face_and_watches(variant);
}

void Frmclock::untick_often_clocks() {
  run.often_current.assign(run.often_current.size(), false);
  sync_menus();
}

void Frmclock::reset_run_counts() {
  run.second_clock_taken = false;
  run.count_elapsed_ms = 0;
  run.over_elapsed_ms = 0;
  run.count_ms = 0;
  sync_menus();
  s_.toolkit().do_events();
}

void Frmclock::load_reminder_picture() {
  auto& cur = current_settings;
  if (common::text_length(cur.tellShowpicture) <= 4) return;
  const auto file = s_.data_file("picture", cur.tellShowpicture);
  if (file && s_.files().is_file(*file)) {
    Image3.set_picture(platform::forms::load_picture(*file));
    Label1.set_fore_color(0x00FF00);
    Label1.set_back_color(platform::forms::kMenuTextColor);
    Label1.set_back_style(1);
  }
}

void Frmclock::start_face_and_watches(RunVariant variant) {
  auto& reg = s_.registry();
  auto& cur = current_settings;
  const bool timing_on = common::SettingFlags(cur).on(common::Check::time_limit);
  using platform::profile::Edit;
  std::vector<Edit> ini_edits;
  ClockFace* started = nullptr;
  // The run's begin values come after anything an earlier count published.
  common::settle_published_time(s_);
  if (timing_on) {
    // Timing on: bring up the face of the settings.
    run.topmost_holdoff = 0;
    int kind = face_kind_of(cur);
    ClockFace* f = face_of_kind(kind);
    if (f && !f->missing_pictures().empty() && face_of_kind(kGlassKind)) {
      // A face that cannot draw gives way to the glass face for this run:
      // a show never runs without a count.
      tell_missing_pictures(s_, f->missing_pictures());
      kind = kGlassKind;
      f = face_of_kind(kind);
      set_face_kind(cur, kGlassKind);
      run.face_stands_in = true;
    }
    if (f) {
      f->start_setup();
      started = f;
      run.active_face = common::face_code_for_kind(kind);
      showtime.set_visible(kind == 2);
    } else {
      // The face does not exist here: no face runs.
      run.active_face = common::FaceCode::none;
    }
    hidetimes.set_enabled(true);
    hidetimes.set_visible(true);
    if (variant != RunVariant::chained) take_up_begin();
    common::reg_delete_both(reg, kRIRorividez, "secondclockstart");
    ini_edits.push_back(Edit::remove_key("RIRorividez", "secondclockstart"));
  } else if (!(variant == RunVariant::chained && cur.EndEvent == 3)) {
    // Timing off: nothing of a run is left for the add-in to read.
    if (variant == RunVariant::chained) common::stop_hudong(s_, *this);
    common::regfallback(s_, [](common::RegOps& ops) {
      for (const char* name : {"timershow", "timerpause", "time"}) ops.remove(kVelmora, name);
    });
    take_up_begin();
    ini_edits.push_back(Edit::remove_section("time"));
    ini_edits.push_back(Edit::remove_section("timer"));
  }

  // No end event or slide time of an earlier run is left.
  common::reg_delete_both(reg, kVelmora, "EndEventclose");
  ini_edits.push_back(Edit::remove_section("pagetime"));
  // The run start's changes of TimeData.db replace the file once, beside
  // the window thread: they only clear what an earlier run left, and reach
  // the file before the run's first remaining time.
  common::ini_apply_beside(s_, std::move(ini_edits));
  common::reg_delete_both(reg, kVelmora, "pagetime");

  // Let the face come up, then watch the slides and the show.
  s_.toolkit().do_events();
  // The face comes up within this last pumping of the start, not a setup
  // interval after it: the speaker waits for it. Its set-up parks it beside
  // its corner, and its first placing brings it home now, not a placing
  // interval later.
  if (started && started->timer_on(5)) started->tick_now(5);
  if (started && started->timer_on(2)) started->tick_now(2);
  if (windows_.single) windows_.single->start_slide_watch();
  show_poll_timer.set_enabled(true);
}

void Frmclock::take_up_begin() {
  // Only the name this run was started for goes: a begin the add-in wrote
  // since the poll read the store (the clock's first run comes just as the
  // add-in that started it writes its show's values) is the next run's.
  // Once the run has seen its name gone, any name there is a new begin.
  const std::string seen = run.begin_taken ? std::string() : run.run_file;
  common::reg_delete_if_seen(s_.registry(), kVelmora, "pptname", seen);
}

// The steps that the quick settings' restart reuses, as a show's start runs
// them.
void Frmclock::restart_untick_often() {
  // A restart is a run start: nothing of the stopped clock may chain into
  // or stop the new one.
  second_clock_timer.set_enabled(false);
  clock_end_timer.set_enabled(false);
  untick_often_clocks();
}
void Frmclock::restart_reset_counts() { reset_run_counts(); }
void Frmclock::restart_reminder_picture() { load_reminder_picture(); }
void Frmclock::restart_face_and_watches() { start_face_and_watches(RunVariant::show); }

// ---- pause and resume -------------------------------------------------------

void Frmclock::set_face_timers(bool counting, bool with_twin) {
  const int digit = run.count_phase == common::CountPhase::countdown ? 1 : 4;
  for (ClockFace* f : faces_of(run.active_face, with_twin)) f->set_timer(digit, counting);
}

void Frmclock::menu_pause_Click() {
  run.quiet_start = true;
  if (run.count_phase == common::CountPhase::countdown) {
    run.count_base_ms = run.count_elapsed_ms;
    run.over_base_ms = 0;
  } else {
    run.over_base_ms = run.over_elapsed_ms;
  }
  const auto now = clock_now();
  const bool resuming = run.paused();
  if (resuming && now) {
    std::int64_t pause = run.pause_ms + *now - run.segment_start;
    if (run.time_source != 0 && pause < 0) pause += 86'400'000;
    run.pause_ms = pause;
  }
  pause_save_timer.set_enabled(!resuming);
  run.pause_flag = std::string(resuming ? common::kPauseCaption : common::kResumeCaption);
  if (now) run.segment_start = *now;
  sync_menus();
  if (run.active_face == common::FaceCode::none) {
    toolkit().message_boxes().show(std::string(kNameError), 0, "Zorvia");
    return;
  }
  set_face_timers(!run.paused(), true);
}

void Frmclock::pause_save_tick() {
  const std::string ms = std::to_string(static_cast<std::int32_t>(run.count_ms));
  common::publish_remaining_time(s_, ms);
  // While paused the faces do not draw; this tick honours the add-in's
  // request to show the clock.
  const std::string hidden_before = run.face_hidden;
  common::show_clock_request(s_, run, current_settings, *this);
  if (run.face_hidden != hidden_before) sync_menus();
  if (common::text_length(run.show_name) < 3) {
    // The show ended while paused: let the face's next tick end its run.
    pause_save_timer.set_enabled(false);
    run.pause_flag = std::string(common::kPauseCaption);
    set_face_timers(true, false);
    sync_menus();
  }
  set_face_timers(!run.paused(), true);
}

// ---- the second clock -------------------------------------------------------

void Frmclock::second_clock_tick() {
  // A clock already ended by the signal waits for its end in
  // clock_end_timer; a face's tick that ran this wait from its event pump
  // switches the wait on again when it resumes.
  if (current_settings.EndEvent != 3 || run.second_clock_taken) {
    second_clock_timer.set_enabled(false);
    return;
  }
  std::string signal;
  const bool shell_ok = common::run_shell_path(
      s_.registry(), [&](common::RegOps& ops) { ops.read_text(kRIRorividez, "secondclockstart", signal); });
  if (!shell_ok) {
    signal = common::ini_access(s_, "readpart", common::kTimeData, "RIRorividez", "secondclockstart", "False");
    while (!signal.empty() && signal.back() == ' ') signal.pop_back();
    while (!signal.empty() && signal.front() == ' ') signal.erase(0, 1);
    if (signal == "False") {
      signal = common::value_text(common::reg_read(s_.registry(), common::kHkcu, kRIRorividez, "secondclockstart"));
      common::trim_line_end(signal);
    }
  }
  if (signal != "True") return;

  run.second_clock_taken = true;
  run.count_base_ms = run.count_elapsed_ms;
  const int W = screen_w_twips();
  const int H = screen_h_twips();
  std::string sound;
  {
    std::vector<std::string> parts;
    std::string_view rest = current_settings.tellsoundname;
    for (std::size_t at; (at = rest.find('\\')) != std::string_view::npos; rest.remove_prefix(at + 1)) {
      parts.emplace_back(rest.substr(0, at));
    }
    parts.emplace_back(rest);
    if (parts.size() > 4) sound = parts[4];
  }
  auto stop_face = [&](ClockFace* f, int top, int left, bool record) {
    if (!f) return;
    for (int d = 1; d <= 4; ++d) f->set_timer(d, false);
    f->move_to(left, top);
    if (record) common::save_run_record(s_, run, f->left(), f->top(), sound);
  };
  switch (run.active_face) {
    case common::FaceCode::crystal:
      stop_face(windows_.crystal, -H - 10000, -W - 5000, true);
      break;
    case common::FaceCode::glass:
    case common::FaceCode::digital:
      // The twin on the extended screen goes with its primary: left alone,
      // it would show its last count through the whole next clock.
      stop_face(windows_.glass, -H - 25000, -W - 5000, true);
      stop_face(windows_.glasstwo, -H - 15000, W + 15000, false);
      break;
    case common::FaceCode::progress:
      stop_face(windows_.progress, -H - 10000, -W - 5000, true);
      break;
    case common::FaceCode::none:
      break;
  }
  common::stop_hudong(s_, *this);
  second_clock_timer.set_enabled(false);
  clock_end_timer.set_enabled(true);
}

// ---- the end of a clock and the next clock of the sequence -----------------

void Frmclock::clock_end_tick() {
  auto& reg = s_.registry();
  auto& cur = current_settings;
  park_banners_at_clock_end();
  clock_end_timer.set_enabled(false);

  if (cur.EndEvent == 3 && common::SettingFlags(cur).on(common::Check::time_limit) &&
      common::SettingFlags(cur).on(common::Check::window_timeout)) {
    bool closed = false;
    common::regfallback(s_, [&](common::RegOps& ops) { ops.read_flag(kVelmora, "EndEventclose", closed); });
    if (!closed) {
      // Wait for the add-in's end window to be closed.
      clock_end_timer.set_enabled(true);
      return;
    }
    common::reg_delete_both(reg, kVelmora, "EndEventclose");
    // A page-end signal still queued beside is raised before it goes.
    s_.beside_queue().finish();
    common::ini_access(s_, "delall", common::kTimeData, "pagetime", "", "");
    common::reg_delete_both(reg, kVelmora, "pagetime");
    common::reg_delete_both(reg, kRIRorividez, "secondclockstart");
    common::ini_access(s_, "delpart", common::kTimeData, "RIRorividez", "secondclockstart", "");
  }

  if (common::text_length(run.sound_list) > 3) {
    std::string_view rest = run.sound_list;
    for (int i = 0; i < 5; ++i) {
      const std::size_t at = rest.find('\\');
      common::stop_sound(s_, rest.substr(0, at));
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
  }

  second_clock_timer.set_enabled(false);
  std::int16_t currentpage = 0;
  std::int16_t currentcount = 0;
  std::int16_t lastpage = 0;
  common::regfallback(s_, [&](common::RegOps& ops) {
    ops.read_int16(kRIRorividez, "currentpage", currentpage);
    ops.read_int16(kRIRorividez, "currentcount", currentcount);
    ops.read_int16(kRIRorividez, "lastpage", lastpage);
  });
  cur.chain_slide() = lastpage;

  bool beyond_show = false;
  if (cur.chain_slide() > currentcount) {
    if (!(common::read_second_record(s_) == 2 || currentpage == currentcount)) return;
    beyond_show = true;
  } else if (currentpage != cur.chain_slide() && common::read_second_record(s_) != 2) {
    return;
  }

  // Without a next clock the sequence ends here: the ended clock stays as
  // its time-out left it, and the slide the add-in recorded is kept.
  common::ClockSettings next = cur;
  if (!load_chained_preset(s_, next, beyond_show)) return;
  cur = std::move(next);
  run.run_id = currentpage;
  common::regfallback(s_, [](common::RegOps& ops) { ops.remove(kRIRorividez, "lastpage"); });
  common::copy_setting_for_addin(s_, cur);
  start_run(run.run_file, RunVariant::chained);
}

}  // namespace tavrel
