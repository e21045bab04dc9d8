// Dragging a window with the mouse. The window manager moves the window when
// it can (startSystemMove); otherwise the window follows the mouse by the
// deltas of its moves until the button is released.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include "platform/forms/form.h"
#include "platform/forms/form_widget.h"
#include "platform/forms/toolkit.h"
#include "platform/forms/units.h"

namespace platform::forms {

DragFilter::DragFilter(std::function<void(QPointF)> moved, std::function<void()> released)
    : moved_(std::move(moved)), released_(std::move(released)) {}

bool DragFilter::eventFilter(QObject*, QEvent* e) {
  if (e->type() == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (!(m->buttons() & Qt::LeftButton)) {
      released_();
    } else if (moved_) {
      moved_(m->globalPosition());
    }
  } else if (e->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) released_();
  }
  return false;
}

void Form::begin_drag(std::function<void()> on_drop) {
  if (drag_) return;
  drag_ = std::make_unique<Drag>();
  drag_->on_drop = std::move(on_drop);
  drag_->start_mouse = last_mouse_global_;
  drag_->start_left = left_;
  drag_->start_top = top_;

  QWindow* handle = widget_->windowHandle();
  const bool system = handle && widget_->isVisible() && handle->startSystemMove();
  std::function<void(QPointF)> follow;
  if (!system) {
    follow = [this](QPointF p) {
      if (!drag_) return;
      const QPointF d = p - drag_->start_mouse;
      move(drag_->start_left + px_to_twips(d.x()), drag_->start_top + px_to_twips(d.y()));
    };
  } else {
    // The window manager holds the pointer; the button state reaches us
    // again when it lets go.
    drag_->poll = toolkit_.scheduler().start_repeating(50, [this] {
      if (drag_ && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) end_drag();
    });
  }
  drag_->filter = std::make_unique<DragFilter>(std::move(follow), [this] {
    // Not from inside the filter: the drop handler may show dialogs.
    QMetaObject::invokeMethod(widget_.get(), [this] { end_drag(); }, Qt::QueuedConnection);
  });
  QCoreApplication::instance()->installEventFilter(drag_->filter.get());
}

void Form::end_drag() {
  if (!drag_ || drag_->finished) return;
  drag_->finished = true;
  QCoreApplication::instance()->removeEventFilter(drag_->filter.get());
  if (drag_->poll) toolkit_.scheduler().stop(drag_->poll);
  // The window manager's last move is the new logical place.
  if (widget_->isVisible()) user_moved(widget_->pos());
  std::function<void()> drop = std::move(drag_->on_drop);
  drag_.reset();
  detail::invoke(drop);
}

}  // namespace platform::forms
