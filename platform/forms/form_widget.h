#pragma once
// The Qt side of a Form: paints the back colour and turns window events
// (user moves and resizes, focus loss, closing, mouse) into form events.

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/forms/form.h"

struct xcb_connection_t;

namespace platform::forms {

class Form;

class FormWidget final : public QWidget {
 public:
  explicit FormWidget(Form& form);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Form& form_;
};

// The top child of a colour-keyed window: it paints the picture the
// window's mask was made from over everything else, so whatever the
// toolkit repaints and whenever it does, the window's pixels change only
// when its mask does. Clicks pass through to the controls below.
class KeyedCover final : public QWidget {
 public:
  KeyedCover(Form& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Form& form_;
};

// Watches the application's mouse events during a drag: its moves (when we
// move the window ourselves) and the release of the left button.
class DragFilter final : public QObject {
 public:
  DragFilter(std::function<void(QPointF)> moved, std::function<void()> released);
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::function<void(QPointF)> moved_;
  std::function<void()> released_;
};

// The X connection of the application; null on any other platform.
xcb_connection_t* x_connection();

// Tells whether a window needs raising to stay on top: from the server's
// visibility reports of its X window (another window covers a part or all
// of it) and its unmapping (hidden). Raising a window that is already on
// top makes the server and the window manager reconfigure it for nothing.
// Without X nothing is known and every raise is needed.
class CoverWatch final : public QAbstractNativeEventFilter {
 public:
  CoverWatch();
  ~CoverWatch() override;
  CoverWatch(const CoverWatch&) = delete;
  CoverWatch& operator=(const CoverWatch&) = delete;

  // Whether the window shown by widget may lie under another window. A
  // window watched for the first time (shown before, or created anew)
  // counts as covered until the server says otherwise.
  bool covered(QWidget& widget);
  // The window was just raised: covered again only once the server says so.
  void raised() { covered_ = false; }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  xcb_connection_t* c_;
  std::uint32_t window_ = 0;  // the X window watched
  bool covered_ = true;
};

struct Form::Drag {
  std::function<void()> on_drop;
  std::unique_ptr<DragFilter> filter;
  clock::TimerId poll = 0;
  QPointF start_mouse;
  double start_left = 0;
  double start_top = 0;
  bool finished = false;
};

// (button, shift) codes of a Qt mouse event; for moves the buttons held.
int mouse_button_code(Qt::MouseButton b);
int mouse_buttons_code(Qt::MouseButtons b);
int shift_code(Qt::KeyboardModifiers m);

}  // namespace platform::forms
