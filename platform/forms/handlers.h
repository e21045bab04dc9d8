#pragma once
// Event handler plumbing shared by forms and controls: the mouse codes the
// handlers receive, and the one place where a handler's exception stops, so
// that nothing thrown by window code ever unwinds through the Qt event loop.

#include <exception>
#include <functional>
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

void report_handler_exception(const char* what) noexcept;

// Calls a handler if one is set; an exception it throws is reported and
// dropped.
template <class F, class... A>
void invoke(const F& handler, A&&... args) noexcept {
  if (!handler) return;
  try {
    handler(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    report_handler_exception(e.what());
  } catch (...) {
    report_handler_exception("unknown exception");
  }
}

}  // namespace detail
}  // namespace platform::forms
