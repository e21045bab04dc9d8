#include "host/ShowScreen.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include "host/Host.h"
#include "platform/log/log.h"
#include "host/slide_painter.h"

namespace zorvia_host {

namespace office = platform::office;

ShowScreen::ShowScreen(Host& host, office::ShowWindow& show) : QWidget(nullptr), host_(host), show_(show) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlag(Qt::FramelessWindowHint);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::BlankCursor);
  if (QScreen* primary = QGuiApplication::primaryScreen()) setGeometry(primary->geometry());
  // Class first, title after: a window found by its title has its class.
  host.set_class_of(winId(), host.look().show_class);
  setWindowTitle(QString::fromStdString(host.look().show_title(show.document().Name())));
}

void ShowScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!show_.running()) return;
  // The page keeps the slides' 16:9 shape, as large as the screen allows.
  QSize page_size(16, 9);
  page_size.scale(size(), Qt::KeepAspectRatio);
  QRect page(QPoint(0, 0), page_size);
  page.moveCenter(rect().center());
  const auto& d = show_.document();
  paint_slide(p, page, d.titles()[static_cast<std::size_t>(show_.position() - 1)], show_.position(), d.SlidesCount());
}

void ShowScreen::keyPressEvent(QKeyEvent* event) {
  if (!show_.running()) return;
  host_.move_show(show_, event->key());
}

void ShowScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && show_.running()) host_.move_show(show_, Qt::Key_Right);
}

void ShowScreen::contextMenuEvent(QContextMenuEvent* event) {
  // The bar is looked up at every opening: add-ins change it while the host runs.
  office::BarControls* controls = nullptr;
  try {
    controls = &static_cast<office::Bar&>(host_.model().CommandBars().Item("Slide Show")).controls();
  } catch (const office::Error& e) {
    // No bar, no menu: the show goes on without one.
    platform::log::report_swallowed(host_.services().log(), {__FILE__, __LINE__}, e.what());
    return;
  }
  // Not exec(): the show may end while the menu is open (a script, an
  // add-in, the clock's Esc), and a nested loop would then delete this
  // window under its own handler. The menu goes with the window.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& c : controls->items()) {
    if (!c->Visible() || c->Type() != office::ControlType::button) continue;
    if (c->BeginGroup() && !menu->isEmpty()) menu->addSeparator();
    auto control = c;  // kept alive while the menu is open
    menu->addAction(QString::fromStdString(c->Caption()), this, [this, control] { host_.click_later(*this, control); });
  }
  setCursor(Qt::ArrowCursor);
  connect(menu, &QMenu::aboutToHide, this, [this] { setCursor(Qt::BlankCursor); });
  menu->popup(event->globalPos());
}

void ShowScreen::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && show_.running()) host_.work_in(show_.document());
  QWidget::changeEvent(event);
}

void ShowScreen::closeEvent(QCloseEvent* event) {
  // Closing the window ends the show; the host takes the window down.
  event->ignore();
  if (show_.running()) host_.move_show(show_, Qt::Key_Escape);
}

}  // namespace zorvia_host
