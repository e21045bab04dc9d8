#include "addin/Frm_tixing.h"

#include "addin/show_timing.h"
#include "platform/services/services.h"

namespace quorin {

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
  on_load = [this] { form_loaded(); };
  on_unload = [this] { form_unloaded(); };
  if (kind_ == FormKind::tixing_v9) Timer8.on_timer = [this] { show_poll(); };
}

TimerForm::~TimerForm() {
  if (loaded()) unload();
}

void TimerForm::form_loaded() {
  countdown_total_seconds = 150;
  remaining_ms = 150000;
  countdown_flag = 0;
  if (kind_ == FormKind::tixing_v9) {
    // The running WPS 9 application; without one the reference stays.
    if (auto* app = module_.running_objects.find(office::application_progid(office::HostPath::wps9))) {
      module_.host_app_v9 = app;
    }
  } else if (kind_ == FormKind::tixing_v8) {
    host_app_v8 = module_.running_objects.find(office::application_progid(office::HostPath::wps8));
  }
}

void TimerForm::form_unloaded() {
  for (auto* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5, &Timer6, &Timer7, &Timer8}) t->set_enabled(false);
  if (kind_ == FormKind::tixing_v9) module_.host_app_v9 = nullptr;
  if (kind_ == FormKind::tixing_v8) host_app_v8 = nullptr;
}

// Follows the host's slide-show window count: a rise is a show begun, a fall
// a show ended.
void TimerForm::show_poll() {
  int count = 0;
  try {
    count = app_of(module_.host_app_v9).SlideShowWindows().Count();
  } catch (const std::exception&) {
    return;
  }
  const int seen = std::atoi(show_count.c_str());
  if (count > seen) {
    show_count = std::to_string(count);
    show_begin_timing(module_, ShowCopy::wps9_poll, module_.host_app_v9, *this, nullptr);
  } else if (count < seen) {
    show_count = std::to_string(count);
    show_end_timing(module_, ShowCopy::wps9_poll, module_.host_app_v9, *this);
  }
}

}  // namespace quorin
