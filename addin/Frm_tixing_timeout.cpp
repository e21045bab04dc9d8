// The hidden timer forms at the end of a countdown and of a show: the
// time-out watch with its end-of-time actions, the clean-up after a show's
// end, and quitting the host.

#include "addin/Frm_tixing.h"
#include "addin/addin_setting.h"
#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/services.h"

namespace quorin {

using common::kRIRorividez;
using common::kVelmora;
using common::RegOps;

bool TimerForm::clock_running() const {
  // A clock started for this show may take seconds to reach its lock on a
  // slow machine; it is gone only when no process of it is left either.
  return clock_program_runs(module_, module_.file(kClockProgram));
}

void TimerForm::stop_countdown() {
  countdown_total.clear();
  Timer1.set_enabled(false);
  Timer2.set_enabled(false);
  Timer5.set_enabled(false);
  Timer6.set_enabled(false);
  total_s = 150;
  remain_ms = 150000;
}

// The end box of this countdown; once the user has closed it the clock may
// chain to its next clock.
void TimerForm::end_box_then_signal() {
  show_box(module_.settings.tellShowtext, module_.settings.tellShowtittle);
  end_box_shown = true;
  common::reg_fallback_write(module_.services, kVelmora, "EndEventclose", std::string("True"),
                             common::REG_SZ);
}

void TimerForm::timeout_watch() {
  Module& m = module_;
  auto& s = m.settings;

  // Whether the show is still reported, and the third alarm as it is now
  // (a value that cannot be read is 0).
  std::int16_t exitpptpd = 0;
  std::int32_t time_three = 0;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_int16(kVelmora, "exitpptpd", exitpptpd);
    ops.read_int(kRIRorividez, "Time_three", time_three);
  });
  s.Time_three = time_three;

  // The show values are shared by every presentation program: another
  // program's show begun since this one's names its own presentation there.
  std::string handname;
  common::regfallback(m.services, [&](RegOps& ops) { ops.read_text(kVelmora, "handname", handname); });
  common::trim_line_end(handname);
  if (common::text_length(handname) > 3 && handname != published_show) show_values_taken = true;

  // The show has ended: the countdown counts as run out. After another
  // program's show has taken the values, an end while this host still shows
  // its presentation was that other show's.
  if (exitpptpd == 0 && !(show_values_taken && show_of(host(), published_show))) {
    Timer1.set_enabled(false);
    Timer2.set_enabled(false);
    total_s = 150;
    remain_ms = 0;
    end_box_shown = true;
  }

  // Without the clock program there is nothing to keep in step with.
  if (!clock_running()) {
    stop_countdown();
    return;
  }

  // 4.-6. The warning point holds only while seconds are left, so a third
  // alarm of 0 never holds the time-out back.
  const std::int32_t secs = remain_ms >= 0 ? remain_ms / 1000 : (remain_ms - 999) / 1000;
  if (secs > 0 && secs == s.Time_three) {
    if (const auto flags = setting_flags(); flags.on(common::Check::time_limit) && flags.on(common::Check::alarm3) &&
                                            flags.on(common::Check::go_to_last_page) && s.EndEvent < 3) {
      guarded(module_.services.log(), [&] { app_of(host()).ActivePresentation().SlideShowWindow().View().Last(); });
    }
    return;
  }
  if (secs > 0) return;

  // Time-out.
  stop_countdown();

  // The part of the end action that needs the presentation program.
  const bool box = setting_flags().on(common::Check::time_limit) && setting_flags().on(common::Check::window_timeout);
  switch (s.EndEvent) {
    case 0:  // count up: the slides are still followed
      Timer5.set_enabled(true);
      Timer6.set_enabled(true);
      timeout_cleanup();
      return;
    case 1:  // end the show
    case 2:  // quit the presentation program (when the ended show's end event comes)
      if (box) show_box(s.tellShowtext, s.tellShowtittle);
      end_every_show();
      timeout_cleanup();
      return;
    case 3: break;
    default: return;
  }

  // Chained clocks.
  switch (read_second_record(m)) {
    case 0:
      Timer5.set_enabled(true);
      Timer6.set_enabled(true);
      if (kind_ == FormKind::tixing) timeout_cleanup();
      return;
    case 1:
      if (box) end_box_then_signal();
      if (s.lastpage > 0) {
        guarded(module_.services.log(), [&] {
          auto& presentation = app_of(host()).ActivePresentation();
          const int n = presentation.SlidesCount();
          presentation.SlideShowWindow().View().GotoSlide(s.lastpage < n ? s.lastpage : n, true);
        });
      }
      countdown_total.clear();
      Timer1.set_enabled(false);
      Timer2.set_enabled(false);
      m.services.scheduler().sleep_ms(100);
      m.services.toolkit().do_events();
      Timer5.set_enabled(true);
      Timer6.set_enabled(true);
      if (kind_ == FormKind::tixing_v9) timeout_cleanup();
      return;
    case 2:
      if (box) end_box_then_signal();
      // The next stage's countdown starts at the next tick.
      Timer1.set_enabled(true);
      Timer5.set_enabled(true);
      Timer6.set_enabled(true);
      return;
    default: return;
  }
}

// Ends the shows from the last window to the first; in meeting mode the
// meeting's own show stays.
void TimerForm::end_every_show() {
  std::int16_t meeting = 0;
  common::regfallback(module_.services, [&](RegOps& ops) { ops.read_int16(kVelmora, "meeting", meeting); });
  std::string meetname;
  if (meeting != 0) {
    common::regfallback(module_.services, [&](RegOps& ops) { ops.read_text(kVelmora, "meetname", meetname); });
    common::trim_line_end(meetname);
  }
  int n = 0;
  guarded(module_.services.log(), [&] { n = app_of(host()).SlideShowWindows().Count(); });
  for (int i = n; i >= 1; --i) {
    guarded(module_.services.log(), [&] {
      auto& window = app_of(host()).SlideShowWindows().Item(i);
      if (meeting != 0 && window.Presentation().Name() == meetname) return;
      window.View().Exit();
    });
  }
}

void TimerForm::timeout_cleanup() {
  common::ini_access(module_.services.profile(), "delall", module_.file(kTimeData), "time", "", "", module_.services.log());
  common::regfallback(module_.services, [](RegOps& ops) { ops.remove(kVelmora, "time"); });
  countdown_total.clear();
  Timer1.set_enabled(false);
  Timer2.set_enabled(false);
}

// ---- after the show's end ---------------------------------------------------------

void TimerForm::showend_clean() {
  std::int16_t exitpptpd = 0;
  common::regfallback(module_.services, [&](RegOps& ops) { ops.read_int16(kVelmora, "exitpptpd", exitpptpd); });
  if (exitpptpd == 0) {
    Timer3.set_enabled(false);
    return;
  }
  // Values that reappear after the end, or that the store could not delete
  // then (a full disk), are removed again at the next tick, the show's
  // countdown among them.
  common::ini_access(module_.services.profile(), "delall", module_.file(kTimeData), "time", "", "", module_.services.log());
  common::regfallback(module_.services, [](RegOps& ops) {
    for (auto name : {"exitpptpd", "exitpagepd", "pptname", "timershow", "timerpause", "time"}) ops.remove(kVelmora, name);
  });
  int n = 0;
  guarded(module_.services.log(), [&] { n = app_of(host()).SlideShowWindows().Count(); });
  if (n == 1) common::regfallback(module_.services, [](RegOps& ops) { ops.remove(kVelmora, "meetname"); });
}

// Quits through the host's own Close and Quit, which ask to save unsaved
// changes; an answer of cancel keeps the host and its presentations.
void TimerForm::quit_host() {
  Module& m = module_;
  Timer4.set_enabled(false);
  if (kind_ == FormKind::tixing_v9) Timer8.set_enabled(false);
  if (kind_ != FormKind::tixing) guarded(module_.services.log(), [&] { app_of(host()).ActivePresentation().Close(); });
  common::regfallback(m.services, [](RegOps& ops) {
    for (auto name : {"clockopen", "exitpptpd", "exitpagepd", "pptname"}) ops.remove(kVelmora, name);
  });
  if (kind_ == FormKind::tixing) {
    // The running program, reached anew by its ProgID.
    auto* app = m.running_objects.find(office::application_progid(office::HostPath::powerpoint));
    guarded(module_.services.log(), [&] { app_of(app).Quit(); });
  } else {
    guarded(module_.services.log(), [&] { app_of(host()).Quit(); });
    if (kind_ == FormKind::tixing_v9) m.host_app_v9 = nullptr;
    else host_app_v8 = nullptr;
  }
  m.unload_form(kind_);
}

}  // namespace quorin
