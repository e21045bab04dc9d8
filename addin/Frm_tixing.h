#pragma once
// The hidden timer forms of the three host paths (Frm_tixing on PowerPoint,
// Frm_tixing_V9 on WPS 9, Frm_tixing_V8 on WPS 8): one invisible design in
// three copies whose timers fire on the host's user-interface thread. They
// keep a countdown in step with the clock program and do, through the host's
// object model, what only the presentation program can: go to a slide, show
// the end and page-end boxes, end the show, quit the host, and publish the
// slide on screen. The slide-show begin and end handling switches their
// timers and writes their cells; nothing else calls into them.

#include <cstdint>
#include <string>

#include "common/setting_flags.h"
#include "addin/Module.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"

namespace quorin {

class TimerForm final : public platform::forms::Form {
 public:
  TimerForm(Module& module, FormKind kind);
  ~TimerForm() override;

  FormKind kind() const { return kind_; }
  // The host object of all of this form's host calls; nothing when unset.
  office::Application* host() const;

  platform::forms::Timer Timer1;  // countdown_tick
  platform::forms::Timer Timer2;  // timeout_watch
  platform::forms::Timer Timer3;  // showend_clean
  platform::forms::Timer Timer4;  // quit_host
  platform::forms::Timer Timer5;  // page_timeout
  platform::forms::Timer Timer6;  // slide_watch
  platform::forms::Timer Timer7;  // meeting_watch
  platform::forms::Timer Timer8;  // show_poll (Frm_tixing_V9 only; never enabled elsewhere)

  // Empty: no countdown started yet (the next countdown_tick starts one);
  // else the total seconds of the running countdown.
  std::string countdown_total;
  // The slide position slide_watch published last; "0": none yet.
  std::string seen_page = "0";
  // The slide position meeting_watch published last.
  std::string meeting_page = "0";
  // The presentation slide_watch published last.
  std::string seen_ppt = "0";
  // The slide-show window count show_poll saw last.
  std::string show_count = "0";

  // The add-in's own countdown: its total, what is left of it, and whether
  // its end box was shown (or its end already handled).
  std::int32_t total_s = 150;
  std::int32_t remain_ms = 150000;
  bool end_box_shown = false;
  // Set by a show's begin: the next countdown started is that show's first,
  // and takes away an end signal that an earlier show left for the clock.
  // A later clock's countdown of the same show leaves the signal to the
  // clock, which may take a while to act on it.
  bool first_countdown_of_show = false;
  // The presentation whose show this form times (the name it published as
  // pptname); empty before its first timed show.
  std::string published_show;
  // Another program's show has published its values since this form's show
  // began.
  bool show_values_taken = false;

  // Frm_tixing_V8's own reference to the running WPS 8 application.
  office::Application* host_app_v8 = nullptr;

 private:
  void Form_Load();
  void Form_Unload();

  // The in-step countdown.
  void countdown_tick();
  void countdown_step();
  // The time-out watch and the end-of-time actions.
  void timeout_watch();
  void end_every_show();
  void timeout_cleanup();
  // After a show's end.
  void showend_clean();
  void quit_host();
  // The slide on screen and the last-page rules.
  void slide_watch();
  void second_clock_start();
  void meeting_watch();
  // The clock's page end.
  void page_timeout();
  // Frm_tixing_V9's stand-in for slide-show events the host does not raise.
  void show_poll();

  struct SlideSnapshot {
    std::int16_t count = 0;
    std::int16_t position = 0;
    std::string name;
  };
  SlideSnapshot slide_snapshot() const;
  // The slide-show window of `app` that shows the presentation `name`;
  // nullptr when none does (or the name is empty).
  office::SlideShowWindow* show_of(office::Application* app, const std::string& name) const;
  void publish_slide(const SlideSnapshot& snap);
  // publish_slide when the slide or the presentation has changed since the
  // last one published.
  void publish_change(const SlideSnapshot& snap);
  // A plain modal box with OK only.
  void show_box(const std::string& text, const std::string& title);
  // No countdown: its timers and the slide timers off, the design values back.
  void stop_countdown();
  void end_box_then_signal();
  bool clock_running() const;
  common::SettingFlags setting_flags() const { return common::SettingFlags(module_.settings.checkvalue); }
  // A cell or published value as a whole number; any other text is 0.
  static std::int32_t cell_number(const std::string& text);

  Module& module_;
  FormKind kind_;
  // What countdown_step read of the clock's published time and could not
  // delete (a store or a file that refuses changes, as on a full disk): the
  // clock could not publish since, so the same text read again is not new.
  std::string stale_time_;
  std::string stale_ini_time_;
  // The PowerPoint form's value in place, and how many steps took it again.
  std::string held_time_;
  int held_steps_ = 0;
};

}  // namespace quorin
