#include "addin/Frm_tixing.h"

#include <algorithm>

#include "addin/addin_setting.h"
#include "addin/show_timing.h"
#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/forms/dialogs.h"
#include "platform/services/services.h"

namespace quorin {

using common::kVelmora;
using common::RegOps;

namespace {

const char* form_name(FormKind kind) {
  switch (kind) {
    case FormKind::tixing: return "Frm_tixing";
    case FormKind::tixing_v9: return "Frm_tixing_V9";
    case FormKind::tixing_v8: return "Frm_tixing_V8";
  }
  return "Frm_tixing";
}

}  // namespace

TimerForm::TimerForm(Module& module, FormKind kind)
    : Form(module.services.toolkit(), form_name(kind)),
      Timer1(this, "Timer1", 1000),
      Timer2(this, "Timer2", 300),
      Timer3(this, "Timer3", 100),
      Timer4(this, "Timer4", kind == FormKind::tixing ? 100 : 30),
      Timer5(this, "Timer5", 300),
      Timer6(this, "Timer6", kind == FormKind::tixing_v9 ? 200 : 300),
      Timer7(this, "Timer7", 200, kind == FormKind::tixing_v9),
      Timer8(this, "Timer8", 200, kind == FormKind::tixing_v9),
      module_(module),
      kind_(kind) {
  set_visible(false);
  on_load = [this] { Form_Load(); };
  on_unload = [this] { Form_Unload(); };
  Timer1.on_timer = [this] { countdown_tick(); };
  Timer2.on_timer = [this] { timeout_watch(); };
  Timer3.on_timer = [this] { showend_clean(); };
  Timer4.on_timer = [this] { quit_host(); };
  Timer5.on_timer = [this] { page_timeout(); };
  Timer6.on_timer = [this] { slide_watch(); };
  Timer7.on_timer = [this] { meeting_watch(); };
  if (kind_ == FormKind::tixing_v9) Timer8.on_timer = [this] { show_poll(); };
}

TimerForm::~TimerForm() {
  if (loaded()) unload();
}

office::Application* TimerForm::host() const {
  switch (kind_) {
    case FormKind::tixing: return module_.host_app;
    case FormKind::tixing_v9: return module_.host_app_v9;
    case FormKind::tixing_v8: return host_app_v8;
  }
  return nullptr;
}

void TimerForm::Form_Load() {
  total_s = 150;
  remain_ms = 150000;
  end_box_shown = false;
  // The running application of the path; without one the reference stays.
  if (kind_ == FormKind::tixing_v9) {
    if (auto* app = module_.running_objects.find(office::application_progid(office::HostPath::wps9))) {
      module_.host_app_v9 = app;
    }
  } else if (kind_ == FormKind::tixing_v8) {
    if (auto* app = module_.running_objects.find(office::application_progid(office::HostPath::wps8))) {
      host_app_v8 = app;
    }
  }
}

void TimerForm::Form_Unload() {
  if (kind_ == FormKind::tixing_v9) module_.host_app_v9 = nullptr;
  if (kind_ == FormKind::tixing_v8) host_app_v8 = nullptr;
}

std::int32_t TimerForm::cell_number(const std::string& text) {
  return platform::convert::to_int32(text).value_or(0);
}

void TimerForm::show_box(const std::string& text, const std::string& title) {
  guarded(module_.services.log(), [&] { module_.services.toolkit().message_boxes().show(text, platform::forms::kOkOnly, title); });
}

// ---- the in-step countdown -------------------------------------------------------

void TimerForm::countdown_tick() {
  Timer1.set_interval(500);
  if (!countdown_total.empty()) {
    countdown_step();
    return;
  }
  Module& m = module_;
  load_addin_setting(m);
  const bool first_of_show = first_countdown_of_show;
  first_countdown_of_show = false;
  if (setting_flags().on(common::Check::time_limit)) {
    total_s = m.settings.Time_all < 0 || m.settings.Time_all > 86399 ? 0 : m.settings.Time_all;
    remain_ms = total_s * 1000;
    countdown_total = std::to_string(total_s);
    if (first_of_show) {
      common::regfallback(m.services, [](RegOps& ops) { ops.remove(kVelmora, "EndEventclose"); });
    }
    end_box_shown = false;
    Timer2.set_enabled(true);
    Timer6.set_enabled(true);
    return;
  }
  // No time limit for this show: only the slides are followed.
  common::ini_access(m.services.profile(), "write", m.file(kTimeData), "timer", "timershow", "False", m.services.log());
  const bool keep_pptname = m.settings.EndEvent == 3;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.write(kVelmora, "timershow", std::string("False"), common::REG_SZ);
    if (!keep_pptname) ops.remove(kVelmora, "pptname");
  });
  Timer1.set_enabled(false);
  Timer2.set_enabled(false);
  Timer3.set_enabled(false);
  Timer5.set_enabled(true);
  Timer6.set_enabled(true);
  countdown_total.clear();
}

void TimerForm::countdown_step() {
  // Run out: timeout_watch, still running, takes the time-out.
  if (remain_ms <= 899) {
    Timer1.set_enabled(false);
    return;
  }
  constexpr std::int32_t kStepMs = 500;
  remain_ms -= kStepMs;
  Timer2.set_enabled(true);

  // What the clock program has left, as it publishes it.
  auto& reg = module_.services.registry();
  const auto read_published = [&](std::string& text) {
    text.clear();
    const bool by_shell = common::run_shell_path(reg, [&](RegOps& ops) { ops.read_text(kVelmora, "time", text); });
    if (!by_shell) text = common::value_text(common::reg_read(reg, common::kHkcu, kVelmora, "time"));
    return by_shell;
  };
  std::string published;
  const bool by_shell = read_published(published);
  std::int32_t t = cell_number(common::trim_line_end(published));
  const bool stale = !published.empty() && published == stale_time_;
  if (stale) t = 0;
  // A value the store did not hold before was written since: the store
  // takes changes again.
  if (!published.empty() && !stale) stale_time_.clear();
  // PowerPoint keeps a value it may take again until the clock publishes the
  // next; the WPS forms take each value once. The clock publishes at least
  // every two seconds while it counts, at least every second in the last
  // ten, and again every 300 ms while it is paused, so a value held longer
  // is deleted to see whether the store still takes changes: when it does,
  // the paused clock puts it back.
  constexpr int kHeldSteps = 5;
  constexpr int kHeldStepsInTheLastTen = 2;
  held_steps_ = t >= 1000 && published == held_time_ ? held_steps_ + 1 : 0;
  held_time_ = published;
  const int held_limit = t < 10000 ? kHeldStepsInTheLastTen : kHeldSteps;
  if (kind_ != FormKind::tixing || t < 1000 || held_steps_ >= held_limit) {
    if (!by_shell || !common::run_shell_path(reg, [](RegOps& ops) { ops.remove(kVelmora, "time"); })) {
      common::reg_delete(reg, common::kHkcu, kVelmora, "time");
    }
    std::string left;
    read_published(left);
    stale_time_ = !published.empty() && left == published ? published : std::string();
    if (stale_time_.empty()) {
      held_steps_ = 0;
    } else if (t > 1000 && held_steps_ > 0) {
      // The value stayed because the store takes no change, not because the
      // clock paused: the count goes on from where it would be had it run on
      // its own since the value first came, so the time-out is not late.
      remain_ms = std::max<std::int32_t>(t - kStepMs * held_steps_, 0);
      held_steps_ = 0;
      return;
    }
  }
  if (t < 500) {
    const auto& profile = module_.services.profile();
    const auto file = module_.file(kTimeData);
    const std::string ini = common::ini_access(profile, "readpart", file, "time", "time", "0");
    t = ini == stale_ini_time_ ? 0 : cell_number(ini);
    // The clock writes the INI copy with the store's value, so while the
    // store holds a value it takes no change from, a copy no lower than it
    // is of the same write or an earlier one: not new.
    if (!stale_time_.empty() && t >= cell_number(stale_time_)) t = 0;
    common::ini_access(profile, "delall", file, "time", "", "", module_.services.log());
    const std::string left = common::ini_access(profile, "readpart", file, "time", "time", "0");
    stale_ini_time_ = cell_number(ini) != 0 && left == ini ? ini : std::string();
  }
  if (t > 1000) remain_ms = t;
}

// ---- the WPS 9 slide-show poll ------------------------------------------------------

void TimerForm::show_poll() {
  // A count that cannot be read is no window at all.
  int count = 0;
  guarded(module_.services.log(), [&] { count = app_of(module_.host_app_v9).SlideShowWindows().Count(); });
  const int seen = cell_number(show_count);
  if (count > seen) {
    show_count = std::to_string(count);
    show_begin_timing(module_, ShowCopy::wps9_poll, module_.host_app_v9, *this, nullptr);
  } else if (count < seen) {
    show_count = std::to_string(count);
    show_end_timing(module_, ShowCopy::wps9_poll, module_.host_app_v9, *this);
  }
}

}  // namespace quorin
