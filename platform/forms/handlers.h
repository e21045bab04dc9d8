#pragma once
// Event handler plumbing shared by forms and controls: the mouse codes the
// handlers receive, and the one place where a handler's exception stops, so
// that nothing thrown by window code ever unwinds through the Qt event loop.

#include <exception>
#include <functional>
#include <typeinfo>
#include <utility>

namespace platform::forms {

// Buttons as a MouseDown/MouseUp handler receives them (one button) and as a
// MouseMove handler receives them (the buttons held, added together).
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// Shift state: the keys held, added together.
inline constexpr int kShiftKey = 1;
inline constexpr int kCtrlKey = 2;
inline constexpr int kAltKey = 4;

// (button, shift, x, y) with x and y in twips within the control.
using MouseHandler = std::function<void(int button, int shift, double x, double y)>;

namespace detail {

// `handler` is the type of the handler's code (for a lambda it names the
// function that set it): the place the log line names, once per place and
// cause, so a timer's handler that throws at every tick leaves a line and a
// count when the program ends, not a line a tick.
void report_handler_exception(const std::type_info& handler, const char* what) noexcept;

template <class F>
const std::type_info& handler_type(const F& handler) {
  if constexpr (requires { handler.target_type(); }) {
    return handler.target_type();
  } else {
    return typeid(F);
  }
}

// Calls a handler if one is set; an exception it throws is reported and
// dropped.
template <class F, class... A>
void invoke(const F& handler, A&&... args) noexcept {
  if (!handler) return;
  try {
    handler(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    report_handler_exception(handler_type(handler), e.what());
  } catch (...) {
    report_handler_exception(handler_type(handler), "unknown exception");
  }
}

}  // namespace detail
}  // namespace platform::forms
