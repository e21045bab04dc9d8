/*
 * Builds a spinner from two auto-repeating tool buttons. A click passes through press_up or
 * press_down to step, which drops moves that leave the range, and then to set_value, which stores
 * the number and fires on_change. Range checks use low and high, so Min may be larger than Max.
 */
#include "platform/forms/spin_button.h"

#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace platform::forms {

SpinButton::SpinButton(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  auto* box = new QWidget(parent_widget());
  up_ = new QToolButton(box);
  down_ = new QToolButton(box);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
  }
  QObject::connect(up_, &QToolButton::clicked, box, [this] { press_up(); });
  QObject::connect(down_, &QToolButton::clicked, box, [this] { press_down(); });
  set_widget(box);
  geometry_changed();
}

int SpinButton::low() const { return std::min(min_, max_); }
int SpinButton::high() const { return std::max(min_, max_); }

bool SpinButton::set_value(int v) {
  if (v < low() || v > high()) return false;
  if (v == value_) return true;
  value_ = v;
  detail::invoke(on_change);
  return true;
}

void SpinButton::set_min(int v) {
  min_ = v;
  // The clamped value cannot be refused, and on_change fires only if it moved: lowering Max from
  // 100 to 30 turns 50 into 30.
  set_value(std::clamp(value_, low(), high()));
}

void SpinButton::set_max(int v) {
  max_ = v;
  set_value(std::clamp(value_, low(), high()));
}

void SpinButton::step(int direction) {
  if (!enabled()) return;
  const int next = value_ + direction;
  if (next < low() || next > high()) return;
  set_value(next);
}

// With Min 0 and Max 10 this takes 5 to 4; with Min 10 and Max 0, 5 to 6.
void SpinButton::press_up() { step(min_ <= max_ ? -1 : 1); }
void SpinButton::press_down() { step(min_ <= max_ ? 1 : -1); }

void SpinButton::geometry_changed() {
  QWidget* box = widget();
  if (!box) return;
  const int w = box->width();
  const int h = box->height();
  up_->setGeometry(0, 0, w, h / 2);
  // The lower arrow takes the odd pixel: a height of 17 splits into 8 and 9.
  down_->setGeometry(0, h / 2, w, h - h / 2);
}

}  // namespace platform::forms
