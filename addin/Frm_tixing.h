#pragma once
// The hidden timer forms of the three host paths (Frm_tixing on PowerPoint,
// Frm_tixing_V9 on WPS 9, Frm_tixing_V8 on WPS 8): invisible forms whose
// timers the slide-show handling switches and whose cells it writes. What
// the timers do in the show (countdown, end-of-time actions, page reminders,
// slide tracking, quitting the host) comes with the forms' own work; here
// they carry their design intervals and states, and Frm_tixing_V9's window
// count poll stands in for the host's slide-show events until the first one.

#include <cstdint>
#include <string>

#include "addin/Module.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace quorin {

class TimerForm final : public platform::forms::Form {
 public:
  TimerForm(Module& module, FormKind kind);
  ~TimerForm() override;

  FormKind kind() const { return kind_; }

  platform::forms::Timer Timer1;  // countdown_tick
  platform::forms::Timer Timer2;  // timeout_watch
  platform::forms::Timer Timer3;  // showend_clean
  platform::forms::Timer Timer4;  // quit_host
  platform::forms::Timer Timer5;  // page_timeout
  platform::forms::Timer Timer6;  // slide_watch
  platform::forms::Timer Timer7;  // meeting_watch
  platform::forms::Timer Timer8;  // show_poll (Frm_tixing_V9 only; never enabled elsewhere)

  // Empty: the in-process countdown has not started; else its total in seconds.
  std::string countdown_total;
  // The slide position slide_watch saw last; "0": none yet.
  std::string seen_page = "0";
  // The slide position meeting_watch published last; "0": publish at the next tick.
  std::string meeting_page = "0";
  // The slide-show window count show_poll saw last.
  std::string show_count = "0";

  // The countdown state set at load.
  std::int32_t countdown_total_seconds = 0;
  std::int64_t remaining_ms = 0;
  int countdown_flag = 0;

  // Frm_tixing_V8's own reference to the running WPS 8 application.
  office::Application* host_app_v8 = nullptr;

 private:
  void form_loaded();
  void form_unloaded();
  void show_poll();

  Module& module_;
  FormKind kind_;
};

}  // namespace quorin
