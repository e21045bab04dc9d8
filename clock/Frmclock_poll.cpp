// The controller's two polls: the idle poll while waiting for a show, and
// the show poll while a run is in progress.

#include <algorithm>

#include "clock/Frmclock.h"
#include "common/fun_ml.h"
#include "common/mod_Setting.h"
#include "common/mod_Setting_taskbar.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"

namespace tavrel {

namespace {

using common::kVelmora;
using common::text_length;

struct ShowValues {
  bool clockopen = false;
  std::int16_t meeting = 0;
  std::string meetname;
  std::string pptname;
  std::int16_t exitpptpd = 0;
};

// One group read of the show values.
ShowValues read_show_values(platform::Services& s) {
  ShowValues v;
  common::regfallback(s, [&](common::RegOps& ops) {
    ops.read_flag(kVelmora, "clockopen", v.clockopen);
    ops.read_int16(kVelmora, "meeting", v.meeting);
    if (v.meeting == 1) ops.read_text(kVelmora, "meetname", v.meetname);
    ops.read_text(kVelmora, "pptname", v.pptname);
    ops.read_int16(kVelmora, "exitpptpd", v.exitpptpd);
  });
  return v;
}

}  // namespace

void Frmclock::run_idle_poll() {
  // The early poll and the timer's never run inside each other.
  if (idle_polling_) return;
  idle_polling_ = true;
  idle_poll_tick();
  idle_polling_ = false;
}

void Frmclock::store_changed() {
  if (idle_poll_timer.enabled()) store_poll_timer.set_enabled(true);
}

void Frmclock::idle_poll_tick() {
  if (!common::check_version(s_)) {
    // Settings of a newer program: end at once, touching no stored value
    // (the keys held and a hidden taskbar still go back).
    end_program();
    return;
  }
  idle_poll_timer.set_interval(200);
  // The run of a show that has gone ends before anything of the next show
  // is taken up; reached from inside that run's own tick, this tick waits.
  if (text_length(run.show_name) < 3 && !end_count_of_ended_show()) return;

  const std::int64_t looked_at = s_.clock().monotonic_ms();
  ShowValues v = read_show_values(s_);
  run.meeting_mode = v.meeting;

  if (!v.clockopen) {
    close_program();
    return;
  }

  const std::int16_t mode = common::read_handmode(s_);
  // A show the add-in reports now has its program: its run starts without
  // the look for the program's windows.
  const bool show_to_take_up = text_length(v.pptname) > 3 && v.exitpptpd == 1;
  // A begin value that has just come is a show beginning: its name follows
  // at once, and its run must not wait behind a look. A value that stays
  // is looked at from the next poll on, as before.
  const bool begin_under_way = v.exitpptpd == 1 && !begin_seen_;
  begin_seen_ = v.exitpptpd == 1;
  if (mode == 0 && text_length(run.show_name) < 3 && !show_to_take_up && !begin_under_way &&
      presentation_program_gone()) {
    // The add-in's delete of `clockopen` at its program's quit did not reach
    // the store (a full disk refuses it): the clock ends all the same. In
    // emergency mode the clock waits without a presentation program, also
    // while a connected add-in reports the shows.
    s_.log().error("the presentation program has quit but clockopen is still stored; the clock ends");
    close_program();
    return;
  }
  if (mode == 0) {
    if (v.meeting == 0) {
      if (text_length(v.pptname) > 3) {
        run.meeting_title.clear();
        run.show_name = v.pptname;
        show_poll_timer.set_enabled(true);
      } else {
        if (windows_.single) windows_.single->set_record_page("0");
        show_poll_timer.set_enabled(false);
      }
    } else if (v.meeting == 1) {
      if (text_length(v.meetname) > 3) {
        run.meeting_title = v.meetname;
        show_poll_timer.set_enabled(true);
      } else {
        if (windows_.single) windows_.single->set_record_page("0");
        show_poll_timer.set_enabled(false);
      }
      if (text_length(v.meetname) > 3 && text_length(v.pptname) > 3) {
        run.show_name = v.pptname;
        show_poll_timer.set_enabled(true);
      }
    }
    if (v.exitpptpd == 0) run.show_name.clear();
    if (text_length(v.pptname) < 3) run.show_name.clear();
    if (text_length(v.meetname) < 3 && text_length(v.pptname) < 3) {
      run.page_no = 0;
      run.page_count = 0;
      run.page_file.clear();
      if (windows_.single) windows_.single->set_record_page("0");
    }
  } else if (mode == 1) {
    v.exitpptpd = common::is_slideshow_open(s_);
    if (v.exitpptpd == 1) v.pptname = common::presentation_name(s_);
    if (text_length(v.pptname) > 3) {
      run.meeting_title.clear();
      run.show_name = v.pptname;
      show_poll_timer.set_enabled(true);
    }
  }

  // A taskbar the clock left hidden comes back once the show poll has
  // stopped, whether or not the user has switched the option off meanwhile.
  if (run.taskbar_hidden && !show_poll_timer.enabled()) common::showrwl(s_, run);

  bool hot_change = false;
  bool oftentime_change = false;
  bool hd_change = false;
  common::regfallback(s_, [&](common::RegOps& ops) {
    ops.read_flag(kVelmora, "hd_change", hd_change);
    ops.read_flag(kVelmora, "hot_change", hot_change);
    ops.read_flag(kVelmora, "oftentime_change", oftentime_change);
  });
  if (hd_change) load_hd_presets();
  if (hot_change) {
    hotkey_del();
    Hotkey_set();
  }
  if (oftentime_change) change_clock_menu();

  park_banners_while_idle();

  const bool show_reported = text_length(v.pptname) > 3 && v.exitpptpd == 1;
  if (show_reported) {
    note_begin_seen(looked_at);
  } else {
    begin_seen_at_.reset();
  }
  if (show_reported && !run.settings_loaded) {
    // The clock was started for a show that is already reported: load the
    // stored settings as the first run would, then time that show now
    // rather than letting the settings-loading run swallow it.
    common::load_all_settings(s_, current_settings);
    run.settings_loaded = true;
  }
  if (show_reported || !run.settings_loaded) start_run(v.pptname);
}

bool Frmclock::presentation_program_gone() {
  // A window that is replaced (a document closed as another opens) is not a
  // quit: it must stay missing for a second of looks.
  constexpr std::int64_t kMissingFor = 1000;
  // The look lists every window of the desktop, a question to the X server
  // for each, which a busy machine answers slowly; the polls come every
  // 200 ms and on every change of the store, so the clock looks at most
  // this often, and a show's begin does not wait behind a look. A look that
  // took long is followed by twice its time without one: nothing of the
  // store is seen while the clock looks, so a show's end or begin must
  // mostly come between looks.
  constexpr std::int64_t kLookEvery = 500;
  std::int16_t handmode = 0;
  common::regfallback(s_, [&](common::RegOps& ops) { ops.read_int16(kVelmora, "handmode", handmode); });
  if (handmode == 1) {
    presentation_missing_since_ = -1;
    return false;
  }
  const std::int64_t now = s_.clock().monotonic_ms();
  const std::int64_t look_every = std::max(kLookEvery, 2 * presentation_look_took_);
  if (presentation_looked_at_ < 0 || now - presentation_looked_at_ >= look_every) {
    const bool open = common::is_presentation_open(s_);
    presentation_looked_at_ = s_.clock().monotonic_ms();
    presentation_look_took_ = presentation_looked_at_ - now;
    if (open) {
      presentation_missing_since_ = -1;
    } else if (presentation_missing_since_ < 0) {
      presentation_missing_since_ = now;
    }
  }
  return presentation_missing_since_ >= 0 && now - presentation_missing_since_ >= kMissingFor;
}

void Frmclock::show_ended() {
  show_poll_timer.set_enabled(false);
  // Nothing of the ended show may chain into or stop the next one.
  second_clock_timer.set_enabled(false);
  clock_end_timer.set_enabled(false);
}

void Frmclock::show_poll_tick() {
  const std::int64_t looked_at = s_.clock().monotonic_ms();
  ShowValues v = read_show_values(s_);
  bool clockopen = v.clockopen;

  const std::int16_t mode = common::read_handmode(s_);
  if (mode != 0 && mode != 1) {
    clockopen = false;
  } else if (mode == 1) {
    std::string name;
    if (common::is_slideshow_open(s_) == 1) name = common::presentation_name(s_);
    if (text_length(name) < 3) {
      run.meeting_title.clear();
      run.show_name.clear();
      run.page_no = 0;
      run.page_count = 0;
      set_idle_poll(true);
      show_ended();
    }
  } else {
    // A poll that finds the show ended, or another one begun, needs no look
    // at the desktop to end the run: the look would only hold up that end
    // and the next show's begin.
    const bool another_begin =
        run.begin_taken && !idle_poll_timer.enabled() && text_length(v.pptname) > 3 && v.exitpptpd == 1;
    if (v.exitpptpd == 0 || another_begin) {
      // A show begun again right after is taken up as soon as it comes: the
      // waiting clock's next look is a look's spacing away.
      presentation_looked_at_ = looked_at;
    } else if (presentation_program_gone()) {
      // The presentation program has quit: its show is over and the clock
      // ends, whatever the store still says (on a full disk the add-in's
      // deletes at the show's end and at its quit never reached it).
      s_.log().error("the presentation program has quit during a show; the clock records the run and ends");
      v.exitpptpd = 0;
      clockopen = false;
    }
    // The run has taken up its show's name (its start deleted pptname), so
    // a name reported again is another begin: the run's show ended between
    // two ticks, however short the gap. The run ends as at its show's end,
    // and the idle poll starts the new show's own run. A name that never
    // went (a store that refused the delete) is still the run's own.
    if (text_length(v.pptname) < 3) {
      run.begin_taken = true;
    } else if (another_begin) {
      run.next_show_waiting = true;
      note_begin_seen(looked_at);
      run.show_name.clear();
      set_idle_poll(true);
      show_ended();
    }
    if (v.meeting == 0) {
      if (v.exitpptpd == 0) {
        run.meeting_title.clear();
        run.show_name.clear();
        set_idle_poll(true);
        show_ended();
      }
    } else if (v.meeting == 1) {
      const bool name_before = text_length(run.show_name) >= 3;
      if (text_length(v.meetname) < 3) {
        run.meeting_title.clear();
        set_idle_poll(true);
      }
      if (!name_before && v.exitpptpd == 0) {
        set_idle_poll(true);
        show_ended();
      }
    }
    if (v.exitpptpd == 0) run.show_name.clear();
    if (text_length(v.meetname) > 3 && windows_.single) windows_.single->start_slide_watch();
  }
  // A face still counting for a show that is gone ends its run now, its
  // count ending where this poll looked at the store.
  if (text_length(run.show_name) < 3) {
    if (!run.show_gone_at) run.show_gone_at = looked_at;
    end_count_of_ended_show();
  }

  const bool recorded = text_length(run.meeting_title) >= 3 || text_length(run.show_name) >= 3;
  if (recorded) return;
  if (run.taskbar_hidden) common::showrwl(s_, run);
  set_idle_poll(true);
  if (!clockopen) close_program();
}

}  // namespace tavrel
