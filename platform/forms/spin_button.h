#pragma once
// A pair of arrow buttons beside a number box: the small vertical scroll bar
// the settings pages use as a spinner. It keeps a scroll bar's value rules
// (Min, Max, steps of 1; the top arrow lowers the value, as on a vertical
// scroll bar), so a page ties "number = K - value" to it as it would to a
// bar, but it draws as two arrows that fit a box 17 pixels high.

#include <functional>
#include <string_view>

#include "platform/forms/control.h"

class QToolButton;

namespace platform::forms {

class SpinButton final : public Control {
 public:
  SpinButton(Container* parent, std::string_view name, int index = -1);

  int min() const { return min_; }
  int max() const { return max_; }
  int value() const { return value_; }
  // Values outside Min..Max are refused (false). Changing Min or Max pulls
  // the value inside the new range, which fires on_change.
  bool set_value(int v);
  void set_min(int v);
  void set_max(int v);

  // The arrows as the user clicks them (nothing while disabled): the top
  // arrow moves one step towards Min, the bottom one towards Max; at the end
  // of the range nothing changes.
  void press_up();
  void press_down();

  // The value changed, from the user or from code.
  std::function<void()> on_change;

 protected:
  void geometry_changed() override;

 private:
  int low() const;
  int high() const;
  void step(int direction);
  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0;
  int max_ = 32767;
  int value_ = 0;
};

}  // namespace platform::forms
