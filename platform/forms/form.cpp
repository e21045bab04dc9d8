/*
 * Keeps a window's state in twips and flags, and makes a Qt widget follow it. Setters store a
 * value and go through sync_window or apply_flags to the widget; moves and resizes that come from
 * outside return through FormWidget to user_moved and user_resized, with applying_ breaking the
 * loop between the two directions. Loading, showing and unloading drive the event callbacks and
 * end a modal loop where needed. A form can also host child forms in an MDI area, where the order
 * of showing decides which child is active.
 */
#include "platform/forms/form.h"

#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWindow>

#include <algorithm>

#include "platform/forms/form_widget.h"
#include "platform/forms/menus.h"
#include "platform/forms/pictures.h"
#include "platform/forms/toolkit.h"
#include "platform/forms/units.h"

namespace platform::forms {

// ---------------------------------------------------------------- FormWidget

int mouse_button_code(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
  }
}

// A move can happen with several buttons held, so their codes are combined into one mask, while
// mouse_button_code names the single button that changed.
int mouse_buttons_code(Qt::MouseButtons b) {
  return ((b & Qt::LeftButton) ? kLeftButton : 0) | ((b & Qt::RightButton) ? kRightButton : 0) |
         ((b & Qt::MiddleButton) ? kMiddleButton : 0);
}

int shift_code(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? kShiftKey : 0) | ((m & Qt::ControlModifier) ? kCtrlKey : 0) |
         ((m & Qt::AltModifier) ? kAltKey : 0);
}

FormWidget::FormWidget(Form& form) : QWidget(nullptr), form_(form) {
  // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Closing the last visible form must not make Qt end the application.
  setAttribute(Qt::WA_QuitOnClose, false);
}

void FormWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), to_qcolor(form_.back_color()).value_or(Qt::lightGray));
}

void FormWidget::moveEvent(QMoveEvent*) { form_.user_moved(pos()); }

void FormWidget::resizeEvent(QResizeEvent*) {
  // The cover and the MDI area are fitted first, so that an on_resize handler started by
  // user_resized already sees their new sizes.
  if (form_.cover_) form_.cover_->setGeometry(rect());
  form_.layout_mdi_area();
  form_.user_resized(size());
  form_.layering_changed();
}

void FormWidget::changeEvent(QEvent* e) {
  // A child window's activation is its parent's business (the active child).
  if (e->type() == QEvent::ActivationChange && !form_.mdi_parent()) {
    // Qt sends the same event for gaining and losing activation; the window's present state tells
    // which it was.
    if (isActiveWindow()) {
      detail::invoke(form_.on_activate);
    } else {
      detail::invoke(form_.on_lost_focus);
    }
  }
  QWidget::changeEvent(e);
}

void FormWidget::closeEvent(QCloseEvent* e) {
  // Closing by the window manager is an unload, as with the close button.
  form_.unload();
  // Accepted whatever on_unload did: the handler has no way to refuse the close.
  e->accept();
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  form_.note_mouse_global(e->globalPosition());
  detail::invoke(form_.on_mouse_down, mouse_button_code(e->button()), shift_code(e->modifiers()),
                 px_to_twips(e->position().x()), px_to_twips(e->position().y()));
}

void FormWidget::mouseMoveEvent(QMouseEvent* e) {
  form_.note_mouse_global(e->globalPosition());
  detail::invoke(form_.on_mouse_move, mouse_buttons_code(e->buttons()), shift_code(e->modifiers()),
                 px_to_twips(e->position().x()), px_to_twips(e->position().y()));
}

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  form_.note_mouse_global(e->globalPosition());
  detail::invoke(form_.on_mouse_up, mouse_button_code(e->button()), shift_code(e->modifiers()),
                 px_to_twips(e->position().x()), px_to_twips(e->position().y()));
}

// ---------------------------------------------------------------------- Form

Form::Form(Toolkit& toolkit, std::string_view name)
    : toolkit_(toolkit), name_(name), widget_(std::make_unique<FormWidget>(*this)) {
  widget_->setObjectName(QString::fromStdString(name_));
  apply_flags();
  toolkit_.add_form(this);
}

Form::~Form() {
  // A child's widget lives inside the parent's; neither may take the other
  // along when it goes.
  if (mdi_parent_) {
    // Leaving the activation order may raise another child and run its on_activate, so this
    // happens while this form is still whole.
    mdi_parent_->mdi_child_gone(this);
    std::erase(mdi_parent_->mdi_children_, this);
  }
  // Each child form owns its widget through a unique_ptr. Left inside this window, the widget
  // would be deleted by Qt as well, and so twice.
  for (Form* child : mdi_children_) {
    child->widget_->hide();
    child->widget_->setParent(nullptr);
    child->mdi_parent_ = nullptr;
  }
  toolkit_.remove_form(this);
  quit_modal();
  // The poll is stopped while drag_ still holds its handle.
  if (drag_ && drag_->poll) toolkit_.scheduler().stop(drag_->poll);
  drag_.reset();
  release_x_background();
}

QWidget* Form::container_widget() { return widget_.get(); }
QWidget* Form::window() const { return widget_.get(); }

void Form::load() {
  if (loaded_) return;
  // Set before any callback, so a load() or show() called from on_load does not start the load
  // again.
  loaded_ = true;
  // Loops over a copy, because a control's reaction may register or unregister controls and so
  // change controls_. The controls are told before on_load runs.
  const std::vector<Control*> cs = controls_;
  for (Control* c : cs) c->form_load_changed(true);
  detail::invoke(on_load);
}

void Form::unload() {
  if (!loaded_) return;
  // The handler runs while the form still counts as loaded; the state is cleared after it.
  // Clearing resized_once_ makes the first show after the next load fire a resize again.
  detail::invoke(on_unload);
  loaded_ = false;
  visible_ = false;
  resized_once_ = false;
  const std::vector<Control*> cs = controls_;
  for (Control* c : cs) c->form_load_changed(false);
  sync_window();
  quit_modal();
  if (mdi_parent_) mdi_parent_->mdi_child_gone(this);
}

void Form::show() {
  load();
  if (!loaded_) return;  // on_load unloaded it again
  const bool was_visible = visible_;
  visible_ = true;
  sync_window();
  // The first show after a load reports a resize even if the size never changed, so that layout
  // code in on_resize runs at least once.
  if (!resized_once_) {
    resized_once_ = true;
    fire_resize();
  }
  if (mdi_parent_) {
    mdi_parent_->mdi_child_shown(this);
    return;
  }
  // sync_window raises a window only when it maps it, so one that was already showing is brought
  // to the front here.
  if (was_visible && widget_->isVisible()) {
    widget_->raise();
    if (!no_activate_) widget_->activateWindow();
  }
}

void Form::show_modal() {
  load();
  if (!loaded_) return;
  // Set before the window is shown, since Qt ignores a change of modality on a visible window
  // until it is hidden and shown again.
  widget_->setWindowModality(Qt::ApplicationModal);
  show();
  toolkit_.run_modal(*this);
  widget_->setWindowModality(Qt::NonModal);
}

void Form::set_visible(bool v) {
  if (v) {
    show();
    return;
  }
  // Hiding keeps the form loaded, so a later show() does not run on_load again. It does end a
  // modal run, as unloading does.
  visible_ = false;
  sync_window();
  quit_modal();
  if (mdi_parent_) mdi_parent_->mdi_child_gone(this);
}

bool Form::on_display() const { return widget_->isVisible(); }

void Form::quit_modal() {
  if (modal_loop_) modal_loop_->quit();
}

void Form::move(double left, double top, double width, double height) {
  // Compared before the members are overwritten. A change of place alone fires no resize.
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = std::max(0.0, width);
  height_ = std::max(0.0, height);
  // The widget is brought to the new bounds before on_resize runs, so a handler that asks for
  // sizes gets the new ones.
  sync_window();
  if (resized) {
    layering_changed();
    fire_resize();
  }
}

void Form::fire_resize() {
  if (loaded_) detail::invoke(on_resize);
}

void Form::center_on_screen() {
  // Works in twips, 15 to a pixel at 96 dpi: on an available width of 1920 pixels, or 28800 twips,
  // a form 4800 wide starts (28800 - 4800) / 2 = 12000 from the area's left edge.
  const QRect a = toolkit_.primary_available_px();
  move(px_to_twips(a.x()) + (px_to_twips(a.width()) - width_) / 2,
       px_to_twips(a.y()) + (px_to_twips(a.height()) - height_) / 2);
}

// Brings the widget in line with the stored state and can be called at any time, as it changes
// only what differs or is cheap to set again. A size of zero still gives one pixel.
void Form::sync_window() {
  QWidget* w = widget_.get();
  QRect r(twips_to_px(left_), twips_to_px(top_), std::max(1, twips_to_px(width_)),
          std::max(1, twips_to_px(height_)));
  if (mdi_parent_) {
    // State 2 fills the parent's client area without touching the stored bounds, so leaving that
    // state brings the old place and size back.
    if (window_state_ == 2) r = QRect(QPoint(0, 0), mdi_parent_->mdi_area_->size());
    applying_ = true;
    w->setGeometry(r);
    applying_ = false;
    const bool wanted = loaded_ && visible_;
    if (wanted != w->isVisible()) w->setVisible(wanted);
    return;
  }
  layout_mdi_area();
  // While this is set, user_moved and user_resized ignore the events these calls cause; otherwise
  // rounded pixels would overwrite the exact twips.
  applying_ = true;
  if (w->pos() != r.topLeft()) w->move(r.topLeft());
  if (w->size() != r.size()) {
    if (border_ == BorderStyle::Sizable || border_ == BorderStyle::SizableToolWindow) {
      // An earlier fixed border style may have pinned the size with setFixedSize, and resize()
      // cannot go beyond such limits.
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      w->resize(r.size());
    } else {
      w->setFixedSize(r.size());
      // Bounds already at this size change nothing, though the window may
      // have taken another size since they were set: one the window system
      // reported late, from before the last resize.
      if (w->size() != r.size()) w->resize(r.size());
    }
  }
  // The native window can hold a size of its own: X reports each change of
  // a window's place or size, and a report that comes after a later resize
  // was sent sets the native window back to the size before it while the
  // widget keeps the new one; the next move then sends the old size to the
  // screen. It is sized again whenever it differs.
  if (QWindow* native = w->windowHandle(); native && w->isVisible() && native->size() != r.size()) {
    native->resize(r.size());
  }
  applying_ = false;
  // The wish to be visible and the window being mapped are separate: a form that is fully keyed
  // out or off all screens is hidden while visible_ stays true, and a later sync can show it
  // again.
  const bool wanted = loaded_ && visible_ && !fully_keyed_ && toolkit_.on_any_screen(r);
  if (wanted && !w->isVisible()) {
    ready_keyed_for_map();
    w->show();
    if (!no_activate_) {
      w->raise();
      w->activateWindow();
    }
  } else if (!wanted && w->isVisible()) {
    w->hide();
  }
}

void Form::user_moved(QPoint pos) {
  if (applying_ || !widget_->isVisible()) return;
  // The same pixel means nothing moved. A left of 100 twips lies between pixels 6 and 7, so
  // converting back would turn it into 90 or 105.
  if (pos == QPoint(twips_to_px(left_), twips_to_px(top_))) return;
  // A borderless window moves only by code or by a drag we started; any
  // other move of it is the window manager placing it, which must not
  // change the place the program set.
  if (!drag_ && border_ == BorderStyle::None) return;
  left_ = px_to_twips(pos.x());
  top_ = px_to_twips(pos.y());
}

void Form::user_resized(QSize size) {
  if (applying_) return;
  if (border_ != BorderStyle::Sizable && border_ != BorderStyle::SizableToolWindow) return;
  // Compares with the same one-pixel minimum as sync_window, so a stored width of 0 is not
  // replaced by the 15 twips of the pixel shown.
  if (size == QSize(std::max(1, twips_to_px(width_)), std::max(1, twips_to_px(height_)))) return;
  width_ = px_to_twips(size.width());
  height_ = px_to_twips(size.height());
  fire_resize();
}

void Form::set_caption(std::string_view caption) {
  caption_ = caption;
  widget_->setWindowTitle(QString::fromUtf8(caption_.data(), static_cast<qsizetype>(caption_.size())));
  // With these two styles the title bar depends on whether there is a caption, so the flags may
  // change with the text.
  if (border_ == BorderStyle::FixedDialog || border_ == BorderStyle::FixedSingle) apply_flags();
}

void Form::set_icon(const Picture& icon) {
  widget_->setWindowIcon(icon.is_null() ? QIcon() : QIcon(QPixmap::fromImage(icon.image())));
}

bool Form::set_back_color(Color c) {
  // A colour that cannot be converted is refused and the old one stays.
  if (!to_qcolor(c)) return false;
  back_color_ = c;
  widget_->update();
  layering_changed();
  return true;
}

void Form::set_border_style(BorderStyle b) {
  border_ = b;
  apply_flags();
}

void Form::set_control_box(bool on) {
  control_box_ = on;
  apply_flags();
}

void Form::set_topmost(bool on) {
  if (topmost_ == on) return;
  topmost_ = on;
  apply_flags();
}

void Form::set_no_activate(bool on) {
  if (no_activate_ == on) return;
  no_activate_ = on;
  apply_flags();
}

void Form::set_show_in_taskbar(bool on) {
  if (show_in_taskbar_ == on) return;
  show_in_taskbar_ = on;
  apply_flags();
}

void Form::apply_flags() {
  if (mdi_parent_) return;  // a child window has no frame of its own
  Qt::WindowFlags f;
  // A form kept out of the taskbar becomes a tool window whatever its border style.
  const bool tool = !show_in_taskbar_ || border_ == BorderStyle::FixedToolWindow ||
                    border_ == BorderStyle::SizableToolWindow;
  f = tool ? Qt::Tool : Qt::Window;
  switch (border_) {
    case BorderStyle::None:
      f |= Qt::FramelessWindowHint;
      break;
    case BorderStyle::FixedSingle:
    case BorderStyle::FixedDialog:
    case BorderStyle::FixedToolWindow:
      f |= Qt::CustomizeWindowHint;
      // A fixed dialog without caption and control box has a frame only.
      if (!caption_.empty() || control_box_) f |= Qt::WindowTitleHint;
      if (control_box_) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case BorderStyle::Sizable:
    case BorderStyle::SizableToolWindow:
      f |= Qt::WindowTitleHint;
      if (control_box_) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint;
      break;
  }
  if (topmost_) f |= Qt::WindowStaysOnTopHint;
  if (no_activate_) f |= Qt::WindowDoesNotAcceptFocus;
  widget_->setAttribute(Qt::WA_ShowWithoutActivating, no_activate_);
  // Compared first because setting flags hides the window, which would flicker for nothing when
  // they are equal.
  if (widget_->windowFlags() != f) {
    // Changing the flags hides a shown window; sync_window shows it again.
    widget_->setWindowFlags(f);
    sync_window();
  }
}

void Form::set_alpha(int alpha) {
  // Values outside 0 to 255 are pulled to the nearer end; 51 gives an opacity of 51 / 255 = 0.2.
  alpha_ = std::clamp(alpha, 0, 255);
  widget_->setWindowOpacity(alpha_ / 255.0);
}

Control* Form::control(std::string_view name, int index) const {
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (Control* c : controls_) {
    // Both name and index must match, so controls sharing a name are told apart by index. The name
    // ignores case, and no match gives null.
    if (c->index() == index && QString::fromStdString(c->name()).compare(n, Qt::CaseInsensitive) == 0) return c;
  }
  return nullptr;
}

Menu* Form::menu(std::string_view name, int index) const {
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (Menu* m : menus_) {
    if (m->index() == index && QString::fromStdString(m->name()).compare(n, Qt::CaseInsensitive) == 0) return m;
  }
  return nullptr;
}

void Form::register_control(Control* c) { controls_.push_back(c); }
void Form::unregister_control(Control* c) { controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end()); }
void Form::register_menu(Menu* m) { menus_.push_back(m); }
void Form::unregister_menu(Menu* m) { menus_.erase(std::remove(menus_.begin(), menus_.end(), m), menus_.end()); }

void Form::popup_menu(Menu& menu) { toolkit_.run_popup(menu, QCursor::pos()); }

void Form::popup_menu(Menu& menu, double x, double y) {
  const QPoint local(twips_to_px(x), twips_to_px(y));
  toolkit_.run_popup(menu, widget_->mapToGlobal(local));
}

}  // namespace platform::forms

namespace platform::forms {

// ---------------------------------------------------------------------- MDI

void Form::set_mdi_client(double client_left) {
  mdi_client_left_ = client_left;
  // The area is created once; a later call only moves its left edge.
  if (!mdi_area_) {
    mdi_area_ = new QWidget(widget_.get());  // owned by the window
    mdi_area_->setObjectName(QStringLiteral("mdi_client"));
    mdi_area_->setAutoFillBackground(true);
    QPalette pal = mdi_area_->palette();
    pal.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB));  // the application workspace grey
    mdi_area_->setPalette(pal);
  }
  layout_mdi_area();
  mdi_area_->show();
}

void Form::layout_mdi_area() {
  if (!mdi_area_) return;
  const int left = twips_to_px(mdi_client_left_);
  mdi_area_->setGeometry(left, 0, std::max(1, widget_->width() - left), std::max(1, widget_->height()));
  // Keeps the area beneath the window's other child widgets, such as controls lying over it.
  mdi_area_->lower();
  for (Form* child : mdi_children_) {
    // Maximized children take their size from the area, so they have to follow it; the others keep
    // their own bounds.
    if (child->window_state_ == 2) child->sync_window();
  }
}

double Form::mdi_client_width() const { return mdi_area_ ? px_to_twips(mdi_area_->width()) : 0; }
double Form::mdi_client_height() const { return mdi_area_ ? px_to_twips(mdi_area_->height()) : 0; }

void Form::set_mdi_parent(Form& parent) {
  // The parent needs set_mdi_client first: without a client area the call does nothing.
  if (mdi_parent_ == &parent || !parent.mdi_area_) return;
  mdi_parent_ = &parent;
  parent.mdi_children_.push_back(this);
  widget_->hide();
  // Qt::Widget drops the window frame, and setParent leaves the widget hidden, so sync_window has
  // to show it again if it is wanted.
  widget_->setParent(parent.mdi_area_, Qt::Widget);
  sync_window();
}

void Form::set_window_state(int state) {
  if (state < 0 || state > 2) return;
  window_state_ = state;
  sync_window();
  // The stored size does not change here, so move() would not report this growth; the resize is
  // fired by hand.
  if (mdi_parent_ && state == 2) fire_resize();
}

void Form::set_focus() {
  if (!loaded_ || !visible_) return;
  if (mdi_parent_) {
    mdi_parent_->mdi_child_shown(this);
    // The keyboard goes to the form's own control that had it last (or
    // that its load gave it), as it does when the form is clicked; only a
    // form without one takes the focus itself.
    QWidget* inside = widget_->focusWidget();
    const bool usable =
        inside && widget_->isAncestorOf(inside) && inside->isEnabled() && inside->isVisibleTo(widget_.get());
    (usable ? inside : widget_.get())->setFocus(Qt::OtherFocusReason);
    return;
  }
  widget_->raise();
  widget_->activateWindow();
}

// The back of mdi_order_ is the child shown last, which makes it the active one.
Form* Form::active_form() const { return mdi_order_.empty() ? nullptr : mdi_order_.back(); }

void Form::mdi_child_shown(Form* child) {
  Form* before = active_form();
  // Taking the child out before adding it keeps it in the order once. With A, B shown in turn,
  // showing A again gives B, A and fires A's on_activate; showing B again raises it without an
  // event.
  std::erase(mdi_order_, child);
  mdi_order_.push_back(child);
  child->widget_->raise();
  if (before != child) detail::invoke(child->on_activate);
}

void Form::mdi_child_gone(Form* child) {
  Form* before = active_form();
  std::erase(mdi_order_, child);
  Form* now = active_form();
  // Another child becomes active only if the active one left: from A, B, removing B activates A,
  // while removing A leaves B active and fires nothing. A child that is not in the order changes
  // nothing, so repeated calls do no harm.
  if (now && now != before) {
    now->widget_->raise();
    detail::invoke(now->on_activate);
  }
}

}  // namespace platform::forms
