#pragma once
// A form's timer: Interval (ms) and Enabled, on the toolkit's scheduler.
// - The first event comes one interval after the timer starts.
// - It never re-enters its own handler (a handler that lets events run does
//   not see its own timer fire again).
// - Enabling a running timer does not restart it; a different interval
//   restarts its count; interval 0 stops it (Enabled stays as it is).
// - A handler may switch its own timer off and on again; the count then
//   starts from that moment.
// - It runs only while its form is loaded.

#include <functional>
#include <string_view>

#include "platform/clock/clock.h"
#include "platform/forms/control.h"

namespace platform::forms {

class Timer final : public Control {
 public:
  Timer(Container* parent, std::string_view name, int interval_ms = 0, bool enabled = false, int index = -1);
  // An element of ControlArray<Timer>.
  Timer(Container* parent, std::string_view name, ArrayIndex index);
  ~Timer() override;

  int interval() const { return interval_; }
  // A negative interval is refused (false, nothing changes).
  bool set_interval(int ms);
  void set_enabled(bool on) override;
  // True while events are scheduled.
  bool running() const { return id_ != 0; }
  // True while its handler runs (it may pump events, and code reached from
  // there sees it so).
  bool in_handler() const { return in_handler_; }
  // Runs the handler once now, as a tick does (not while it runs already).
  void fire_now() { fire(); }

  std::function<void()> on_timer;

  void form_load_changed(bool loaded) override;
  void copy_design_from(const Control& other) override;

 private:
  void arm();
  void disarm();
  void fire();

  int interval_;
  clock::TimerId id_ = 0;
  bool in_handler_ = false;
};

}  // namespace platform::forms
