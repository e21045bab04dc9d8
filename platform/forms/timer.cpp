/*
 * Keeps at most one repeating scheduler timer, whose ticks reach on_timer through fire. Changes of
 * interval, enabled state and form loading all go through arm and disarm, with id_ at 0 while
 * nothing is scheduled. Since arm checks every condition itself, these changes may come in any
 * order.
 */
#include "platform/forms/timer.h"

#include "platform/forms/form.h"
#include "platform/forms/toolkit.h"

namespace platform::forms {

Timer::Timer(Container* parent, std::string_view name, int interval_ms, bool enabled, int index)
    : Control(parent, name, index), interval_(interval_ms < 0 ? 0 : interval_ms) {
  Control::set_enabled(enabled);
  arm();
}

Timer::Timer(Container* parent, std::string_view name, ArrayIndex index) : Timer(parent, name, 0, false, index.value) {}

// The scheduled callback captures this, so it must be stopped before the object goes.
Timer::~Timer() { disarm(); }

bool Timer::set_interval(int ms) {
  if (ms < 0) return false;
  if (ms == interval_) return true;
  interval_ = ms;
  disarm();
  arm();
  return true;
}

void Timer::set_enabled(bool on) {
  if (on == enabled()) return;
  Control::set_enabled(on);
  if (on) {
    arm();
  } else {
    disarm();
  }
}

void Timer::form_load_changed(bool loaded) {
  if (loaded) {
    arm();
  } else {
    disarm();
  }
}

void Timer::copy_design_from(const Control& other) {
  Control::copy_design_from(other);
  if (const auto* t = dynamic_cast<const Timer*>(&other)) set_interval(t->interval_);
  set_enabled(other.enabled());
}

void Timer::arm() {
  if (id_ != 0 || !enabled() || interval_ <= 0 || !form().loaded()) return;
  id_ = toolkit().scheduler().start_repeating(interval_, [this] { fire(); });
}

void Timer::disarm() {
  if (id_ == 0) return;
  toolkit().scheduler().stop(id_);
  id_ = 0;
}

void Timer::fire() {
  // A tick that arrives while on_timer still runs is dropped, not kept for later.
  if (in_handler_) return;
  in_handler_ = true;
  detail::invoke(on_timer);
  in_handler_ = false;
}

}  // namespace platform::forms
