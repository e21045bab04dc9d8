// Keeping a topmost form above other windows without raising it for nothing.
#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/forms/form.h"
#include "platform/forms/form_widget.h"

namespace platform::forms {

CoverWatch::CoverWatch() : c_(x_connection()) {
  if (c_ && QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

CoverWatch::~CoverWatch() {
  if (c_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CoverWatch::covered(QWidget& widget) {
  if (!c_) return true;
  const auto win = static_cast<xcb_window_t>(widget.winId());
  if (win != window_) {
    // The toolkit selects no visibility reports; ours are added to its own
    // event mask, which a change of the mask would otherwise replace.
    window_ = win;
    covered_ = true;
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, win), nullptr);
    if (!attrs) return true;
    const std::uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attrs);
    xcb_change_window_attributes(c_, win, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  return covered_;
}

bool CoverWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (window_ == 0 || type != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & 0x7F) {
    case XCB_VISIBILITY_NOTIFY: {
      const auto* v = static_cast<const xcb_visibility_notify_event_t*>(message);
      if (v->window == window_) covered_ = v->state != XCB_VISIBILITY_UNOBSCURED;
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* u = static_cast<const xcb_unmap_notify_event_t*>(message);
      if (u->window == window_) covered_ = true;
      break;
    }
    default:
      break;
  }
  return false;  // the toolkit handles every event as before
}

void Form::keep_on_top() {
  if (!widget_->isVisible()) return;
  if (!cover_watch_) cover_watch_ = std::make_unique<CoverWatch>();
  if (!cover_watch_->covered(*widget_)) return;
  widget_->raise();
  cover_watch_->raised();
  ++raises_;
}

}  // namespace platform::forms
