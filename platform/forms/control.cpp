/*
 * Holds a control's state in its own fields and passes it on to the Qt widget when there is one,
 * so the setters also work before set_widget, which then applies what was stored. The control is
 * registered with its form from construction to destruction, and tells it through layering_changed
 * when the picture of the window may differ. Mouse events travel from an event filter on the
 * widget through mouse_event, which converts them to twips and calls the handlers.
 */
#include "platform/forms/control.h"

#include <QMouseEvent>

#include "platform/forms/form.h"
#include "platform/forms/form_widget.h"
#include "platform/forms/toolkit.h"
#include "platform/forms/units.h"

namespace platform::forms {

// Watches the widget's mouse events and returns false for them, so the widget still handles each
// one itself after the handlers ran.
class MouseRelay final : public QObject {
 public:
  MouseRelay(Control& c, std::function<void()> click) : control_(c), click_(std::move(click)) {}

  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        control_.mouse_event(w, static_cast<QMouseEvent*>(e), 0);
        return false;
      case QEvent::MouseMove:
        control_.mouse_event(w, static_cast<QMouseEvent*>(e), 1);
        return false;
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        control_.mouse_event(w, m, 2);
        // The mouse-up handler runs before the click. Releasing outside the widget after dragging
        // off it gives a mouse-up without a click.
        if (click_ && m->button() == Qt::LeftButton && w->rect().contains(m->position().toPoint())) {
          detail::invoke(click_);
        }
        return false;
      }
      case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) detail::invoke(control_.on_dbl_click);
        return false;
      default:
        return false;
    }
  }

 private:
  Control& control_;
  std::function<void()> click_;
};

Control::Control(Container* parent, std::string_view name, int index)
    : parent_(parent), form_(&parent->owner_form()), name_(name), index_(index) {
  form_->register_control(this);
}

// The relay goes before the widget, so no event from the widget's end reaches a control being
// destroyed. If a Qt parent has already deleted the widget, the QPointer is null and the delete
// does nothing.
Control::~Control() {
  form_->unregister_control(this);
  relay_.reset();
  delete widget_.data();
}

Toolkit& Control::toolkit() { return form_->toolkit(); }

// Runs the virtual apply_font and apply_colors from within the subclass constructor, so a subclass
// whose overrides use its own widget pointer must set that pointer before calling this. Element 2
// of Label1 gets the object name "Label1(2)".
void Control::set_widget(QWidget* w) {
  widget_ = w;
  w->setObjectName(QString::fromStdString(index_ < 0 ? name_ : name_ + "(" + std::to_string(index_) + ")"));
  w->setGeometry(px_rect());
  w->setVisible(visible_);
  w->setEnabled(enabled_);
  set_mouse_pointer(pointer_);
  apply_font(qfont());
  apply_colors();
}

void Control::set_focus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

bool Control::has_focus() const { return widget_ && widget_->window()->focusWidget() == widget_; }

void Control::relay_mouse(QWidget* w, std::function<void()> click) {
  relay_ = std::make_unique<MouseRelay>(*this, std::move(click));
  w->installEventFilter(relay_.get());
  // Without tracking, Qt reports moves only while a button is held.
  w->setMouseTracking(true);
}

void Control::mouse_event(QWidget*, QMouseEvent* e, int kind) {
  // Noted before the handlers run, so the form already has the new position when they do.
  form_->note_mouse_global(e->globalPosition());
  // The relay sits on the widget of the control's inner area, so the event
  // position is already in the control's own coordinates.
  const double x = px_to_twips(e->position().x());
  const double y = px_to_twips(e->position().y());
  const int shift = shift_code(e->modifiers());
  switch (kind) {
    case 0: detail::invoke(on_mouse_down, mouse_button_code(e->button()), shift, x, y); break;
    // A move has no button of its own, so it passes the set being held; press and release pass the
    // button that changed.
    case 1: detail::invoke(on_mouse_move, mouse_buttons_code(e->buttons()), shift, x, y); break;
    default: detail::invoke(on_mouse_up, mouse_button_code(e->button()), shift, x, y); break;
  }
}

QRect Control::px_rect() const {
  return QRect(twips_to_px(left_), twips_to_px(top_), std::max(0, twips_to_px(width_)), std::max(0, twips_to_px(height_)));
}

void Control::move(double left, double top) { move(left, top, width_, height_); }

// The position and size setters of this class end here. A negative size becomes 0, and the fields
// are written before geometry_changed, so the hook sees the new rectangle.
void Control::move(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = std::max(0.0, width);
  height_ = std::max(0.0, height);
  if (widget_) widget_->setGeometry(px_rect());
  geometry_changed();
  if (visible_) form_->layering_changed();
}

void Control::set_visible(bool v) {
  const bool changed = visible_ != v;
  visible_ = v;
  if (widget_) widget_->setVisible(v);
  // Showing what is shown changes no pixel: no mask rebuild for it.
  if (changed) form_->layering_changed();
}

void Control::set_mouse_pointer(Pointer p) {
  pointer_ = p;
  if (!widget_) return;
  if (p == Pointer::hand) {
    widget_->setCursor(Qt::PointingHandCursor);
  } else {
    widget_->unsetCursor();
  }
}

void Control::set_enabled(bool v) {
  enabled_ = v;
  if (widget_) widget_->setEnabled(v);
}

void Control::set_tool_tip_text(std::string_view text) {
  tool_tip_text_ = text;
  if (widget_) widget_->setToolTip(QString::fromStdString(tool_tip_text_));
}

void Control::set_font(const FontSpec& f) {
  font_ = f;
  refresh_font();
}

void Control::set_font_name(std::string_view name) {
  font_.name = name;
  refresh_font();
}

void Control::set_font_size(double points) {
  // Written as a negation so that NaN is refused too; the old size then stays.
  if (!(points > 0) || points > 2048) return;
  font_.size = points;
  refresh_font();
}

void Control::set_font_bold(bool b) {
  font_.bold = b;
  refresh_font();
}

void Control::set_font_italic(bool b) {
  font_.italic = b;
  refresh_font();
}

std::string Control::font_name() const {
  return form_->toolkit().fonts().reported_name(font_.name.empty() ? FontRegistry::kDefaultName : font_.name);
}

QFont Control::qfont() const {
  const FontRegistry& fonts = form_->toolkit().fonts();
  const bool antialias = !form_->color_key().has_value();
  // The kept font is good while the spec, the antialiasing and the registry's generation are all
  // unchanged; a new colour key on the form or a new generation makes it again.
  if (!made_font_ || made_font_->antialias != antialias || made_font_->generation != fonts.generation() ||
      made_font_->spec != font_) {
    made_font_ = MadeFont{font_, antialias, fonts.generation(), fonts.make_font(font_, antialias)};
  }
  return made_font_->font;
}

void Control::refresh_font() { apply_font(qfont()); }

void Control::apply_font(const QFont& f) {
  if (widget_) widget_->setFont(f);
}

// Checks before storing, so back_color_ keeps its last valid value when c is refused.
bool Control::set_back_color(Color c) {
  if (!to_qcolor(c)) return false;
  back_color_ = c;
  apply_colors();
  form_->layering_changed();
  return true;
}

bool Control::set_fore_color(Color c) {
  if (!to_qcolor(c)) return false;
  fore_color_ = c;
  apply_colors();
  form_->layering_changed();
  return true;
}

// Handlers and visibility are not copied. The colours are written straight to the fields, so
// apply_colors at the end is what brings them to the widget.
void Control::copy_design_from(const Control& other) {
  move(other.left_, other.top_, other.width_, other.height_);
  font_ = other.font_;
  back_color_ = other.back_color_;
  fore_color_ = other.fore_color_;
  enabled_ = other.enabled_;
  if (widget_) widget_->setEnabled(enabled_);
  tag = other.tag;
  refresh_font();
  apply_colors();
}

}  // namespace platform::forms
