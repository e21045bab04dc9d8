#include "common/setting_flags.h"
#include "addin/show_timing.h"

#include "addin/Frm_tixing.h"
#include "addin/addin_setting.h"
#include "addin/fun_ml.h"
#include "addin/launchers.h"
#include "common/fun_ml.h"
#include "common/zhucebiao.h"
#include "platform/services/services.h"

namespace quorin {

using common::kRIRorividez;
using common::kVelmora;
using common::REG_DWORD;
using common::REG_SZ;
using common::RegOps;

namespace {

std::int16_t as_int16(int n) { return static_cast<std::int16_t>(n); }

std::string active_name(platform::log::Log& log, office::Application* app) {
  std::string name;
  guarded(log, [&] { name = app_of(app).ActivePresentation().Name(); });
  return name;
}

// Starts the clock program unless it runs already or is still starting.
void start_clock(Module& m) {
  const auto path = m.file(kClockProgram);
  guarded(m.services.log(), [&] {
    if (clock_program_runs(m, path)) return;
    start_program(m, path);
  });
}

void write_meetname(Module& m, ShowCopy copy, const std::string& name) {
  auto& reg = m.services.registry();
  const common::RegGroup write = [&](RegOps& ops) { ops.write(kVelmora, "meetname", name, REG_SZ); };
  if (copy != ShowCopy::wps9_poll) {
    common::regfallback(m.services, write);
    return;
  }
  // The poll copy reads the value back and writes again through the API
  // when it does not hold the name.
  bool ok = common::run_shell_path(reg, write);
  std::string back;
  ok = common::run_shell_path(reg, [&](RegOps& ops) { ops.read_text(kVelmora, "meetname", back); }) && ok;
  if (!ok || back != name) common::run_api_path(reg, write);
}

void write_pptname(Module& m, const std::string& name) {
  common::regfallback(m.services, [&](RegOps& ops) { ops.write(kVelmora, "pptname", name, REG_SZ); });
}

}  // namespace

void show_begin_timing(Module& m, ShowCopy copy, office::Application* app, TimerForm& form,
                       office::SlideShowWindow* Wn) {
  const bool wps9 = copy == ShowCopy::wps9_event || copy == ShowCopy::wps9_poll;
  if (copy == ShowCopy::wps9_event) {
    form.Timer8.set_enabled(false);
    if (!is_wps(m.services.log(), app)) return;
  }

  // The facts of the show.
  std::int16_t n = 0, slides = 0, pos = 0;
  std::string name;
  guarded(m.services.log(), [&] { n = as_int16(app_of(app).SlideShowWindows().Count()); });
  if (copy == ShowCopy::wps8) {
    if (Wn) {
      guarded(m.services.log(), [&] { slides = as_int16(Wn->Presentation().SlidesCount()); });
      guarded(m.services.log(), [&] { pos = as_int16(Wn->Presentation().SlideShowWindow().View().CurrentShowPosition()); });
      guarded(m.services.log(), [&] { name = Wn->Presentation().Name(); });
    }
  } else {
    guarded(m.services.log(), [&] { slides = as_int16(app_of(app).ActivePresentation().SlidesCount()); });
    guarded(m.services.log(), [&] { pos = as_int16(app_of(app).ActivePresentation().SlideShowWindow().View().CurrentShowPosition()); });
    guarded(m.services.log(), [&] { name = app_of(app).ActivePresentation().Name(); });
  }
  if (wps9 && n < 1) n = 1;

  // A show that another presentation program still reports, as the store
  // has it before this begin is published.
  std::int16_t reported = 0;
  std::string reported_show;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_int16(kVelmora, "exitpptpd", reported);
    ops.read_text(kVelmora, "handname", reported_show);
  });
  common::trim_line_end(reported_show);

  // Which presentation the host shows.
  common::regfallback(m.services, [&](RegOps& ops) { ops.write(kVelmora, "handname", name, REG_SZ); });
  start_clock(m);
  // Meeting mode and the time-limit switch as they are now.
  std::int16_t meeting = 0;
  m.settings.checkvalue.clear();
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_int16(kVelmora, "meeting", meeting);
    ops.read_text(kVelmora, "checkvalue", m.settings.checkvalue);
  });
  // The slide shown.
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.write(kRIRorividez, "currentppt", name, REG_SZ);
    ops.write(kRIRorividez, "currentpage", std::int32_t{pos}, REG_DWORD);
    ops.write(kRIRorividez, "currentcount", std::int32_t{slides}, REG_DWORD);
  });
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.write(kVelmora, "exitpptpd", std::int32_t{1}, REG_DWORD);
    ops.write(kVelmora, "exitpagepd", std::int32_t{1}, REG_DWORD);
  });

  // A further show while one runs is published above only; a meeting's
  // first show is followed, not timed.
  if (meeting == 0) {
    if (n >= 2) return;
    // One clock times one show: this begin takes it from the other
    // program's show, whose run ends here.
    if (reported == 1 && common::text_length(reported_show) > 3) {
      std::string line = "the show of \"";
      line.append(name).append("\" begins while another presentation program shows \"").append(reported_show);
      line.append("\": the one clock ends that show's run and times this show");
      m.services.log().info(line);
    }
  } else if (n == 1) {
    write_meetname(m, copy, active_name(m.services.log(), app));
    form.meeting_page = "0";
    form.Timer7.set_enabled(true);
    return;
  } else {
    form.Timer7.set_enabled(false);
    if (n != 2) return;
  }

  const std::string active = active_name(m.services.log(), app);
  const bool untimed = common::SettingFlags(m.settings.checkvalue).digit(common::Check::time_limit) == U'0' && !ppt_list(m, "read", active);

  if (untimed) {
    // A new show is never cleaned away by the previous show's timers.
    form.Timer3.set_enabled(false);
    form.Timer4.set_enabled(false);
    reset_addin_setting(m);
    if (copy != ShowCopy::wps9_poll) write_pptname(m, active);
    form.seen_page = "0";
    form.Timer5.set_enabled(false);
    form.Timer6.set_enabled(true);
    return;
  }

  // pptname is the last value written: the clock starts its run on it.
  if (!check_version(m)) return;
  write_pptname(m, active);
  form.countdown_total.clear();
  form.first_countdown_of_show = true;
  form.published_show = active;
  form.show_values_taken = false;
  form.seen_page = "0";
  form.Timer1.set_enabled(true);
  form.Timer2.set_enabled(false);
  form.Timer3.set_enabled(false);
  form.Timer4.set_enabled(false);
  form.Timer5.set_enabled(false);
  form.Timer6.set_enabled(true);
  form.Timer7.set_enabled(false);
  if (copy != ShowCopy::wps9_poll) m.services.toolkit().do_events();
}

void show_end_timing(Module& m, ShowCopy copy, office::Application* app, TimerForm& form) {
  if (copy == ShowCopy::wps9_event) {
    form.Timer8.set_enabled(false);
    if (!is_wps(m.services.log(), app)) return;
  } else if (copy == ShowCopy::wps9_poll && !is_wps(m.services.log(), app)) {
    form.Timer8.set_enabled(false);
    return;
  }

  std::int16_t n = 0;
  guarded(m.services.log(), [&] { n = as_int16(app_of(app).SlideShowWindows().Count()); });
  std::int16_t meeting = 0;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_int16(kVelmora, "meeting", meeting);
    ops.write(kVelmora, "handname", std::string("1"), REG_SZ);
  });
  // k: the other shows still running; PowerPoint still counts the one
  // that ends.
  const int k = copy == ShowCopy::powerpoint ? n - 1 : n;
  if (meeting == 0 && k >= 1) return;
  if (meeting != 0 && k >= 2) return;
  if (meeting != 0 && k == 1) {
    form.meeting_page = "0";
    form.Timer6.set_enabled(false);
    form.Timer7.set_enabled(true);
  } else if (meeting != 0 && k <= 0) {
    form.Timer7.set_enabled(false);
  }
  form.Timer1.set_enabled(false);
  form.Timer2.set_enabled(false);
  form.Timer3.set_enabled(true);
  form.Timer5.set_enabled(false);
  form.Timer6.set_enabled(false);
  form.countdown_total.clear();
  form.seen_page = "0";
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.remove(kVelmora, "exitpptpd");
    if (k == 0) ops.remove(kVelmora, "exitpagepd");
    ops.remove(kVelmora, "pptname");
    ops.remove(kVelmora, "timershow");
    ops.remove(kVelmora, "timerpause");
    ops.remove(kVelmora, "time");
    if (k == 0) ops.remove(kVelmora, "meetname");
  });
  const auto& s = m.settings;
  if (s.EndEvent == 2 && common::SettingFlags(s.checkvalue).on(common::Check::time_limit) && meeting == 0) form.Timer4.set_enabled(true);
}

}  // namespace quorin
