/*
 * Ties the forms to the application's event loop, screens and message output. Screen changes,
 * whether from Qt or from set_screens, end in screens_changed, which has each registered form sync
 * its window. Modal forms and pop-up menus go to a replaceable runner if one is set, otherwise to
 * a nested Qt loop. Separately from any Toolkit, one process-wide log pointer receives Qt's
 * messages and the failures of event handlers.
 */
#include "platform/forms/toolkit.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QScreen>
#include <QStyle>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/forms/form.h"
#include "platform/forms/menus.h"

namespace platform::forms {

namespace {

// Atomic because Qt may call the message handler from any thread.
std::atomic<log::Log*> qt_log{nullptr};

std::string readable_type(const std::type_info& type) {
  int status = 0;
  // The demangler returns a buffer from malloc, so it has to be released with free, not delete.
  const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

namespace detail {
// Being noexcept, this would end the program if an exception got out, so even building the strings
// happens inside the try.
void report_handler_exception(const std::type_info& handler, const char* what) noexcept {
  try {
    const std::string cause = what ? what : "";
    const std::string place = "an event handler of " + readable_type(handler);
    if (log::Log* const log = qt_log.load()) {
      // Place and cause form the key for repeats: a handler that keeps failing the same way gets
      // one line, and later failures are only counted.
      log->once(log::Level::warning, place, cause, "forms: " + place + " failed: " + cause);
    } else {
      qWarning("forms: %s failed: %s", place.c_str(), cause.c_str());
    }
  } catch (...) {
    // Out of memory while telling of a failure: the handler's end stands.
  }
}
}  // namespace detail

namespace {

void qt_message_to_log(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  log::Log* const log = qt_log.load();
  if (!log) return;
  log::Level level = log::Level::error;
  switch (type) {
    case QtDebugMsg: level = log::Level::debug; break;
    case QtInfoMsg: level = log::Level::info; break;
    case QtWarningMsg: level = log::Level::warning; break;
    case QtCriticalMsg:
    case QtFatalMsg: level = log::Level::error; break;
  }
  // Where the message comes from: its category ("qt.qpa.xcb"), and the
  // source place where Qt's build keeps it.
  std::string line = "Qt";
  // Qt names the category "default" when the caller gave none, so it is left out as it tells
  // nothing.
  if (context.category != nullptr && std::string_view(context.category) != "default") {
    line += ' ';
    line += context.category;
  }
  line += ": " + text.toStdString();
  if (context.file != nullptr && context.file[0] != '\0') {
    line += " (" + std::string(context.file) + ':' + std::to_string(context.line) + ')';
  }
  log->write(level, line);
}

}  // namespace

// The log is not owned and must outlive its use here: call this with nullptr before destroying it.
// It is stored before the handler is installed, so the first message already finds it.
void route_qt_messages(log::Log* log) {
  qt_log.store(log);
  qInstallMessageHandler(log ? qt_message_to_log : nullptr);
}

log::Log* qt_message_log() { return qt_log.load(); }

Toolkit::Toolkit(clock::Scheduler& scheduler, std::unique_ptr<MessageBoxes> boxes,
                 std::unique_ptr<CommonDialogs> dialogs)
    : scheduler_(scheduler), boxes_(std::move(boxes)), dialogs_(std::move(dialogs)) {
  // This object is the context of every connection below. Destroying it cuts them, so no screen
  // signal can reach a Toolkit that is gone; as the last member declared, it is destroyed first.
  screen_watch_ = std::make_unique<QObject>();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // A screen added later needs its own geometryChanged connection, since the loop below covers
    // only those present now.
    auto hook = [this](QScreen* s) {
      QObject::connect(s, &QScreen::geometryChanged, screen_watch_.get(), [this] { screens_changed(); });
      screens_changed();
    };
    for (QScreen* s : QGuiApplication::screens()) {
      QObject::connect(s, &QScreen::geometryChanged, screen_watch_.get(), [this] { screens_changed(); });
    }
    QObject::connect(app, &QGuiApplication::screenAdded, screen_watch_.get(), hook);
    QObject::connect(app, &QGuiApplication::screenRemoved, screen_watch_.get(), [this] { screens_changed(); });
  }
}

Toolkit::~Toolkit() = default;

void Toolkit::do_events() {
  scheduler_.process_events();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

std::vector<QRect> Toolkit::screens_px() const {
  if (screen_override_) return *screen_override_;
  std::vector<QRect> out;
  for (QScreen* s : QGuiApplication::screens()) out.push_back(s->geometry());
  return out;
}

QRect Toolkit::primary_screen_px() const {
  if (screen_override_) return screen_override_->empty() ? QRect() : screen_override_->front();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect();
}

QRect Toolkit::primary_available_px() const {
  if (screen_override_) return primary_screen_px();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

QSize Toolkit::full_screen_size_px() const {
  const QRect a = primary_available_px();
  int caption = 0;
  // The title bar height comes from the widget style, which needs a full QApplication. Replaced
  // screens lose nothing for a caption, while a real available area of 1920 x 1040 with a 30-pixel
  // bar gives 1920 x 1010.
  if (!screen_override_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  }
  return QSize(a.width(), std::max(0, a.height() - caption));
}

bool Toolkit::on_any_screen(const QRect& r) const {
  for (const QRect& s : screens_px()) {
    if (s.intersects(r)) return true;
  }
  return false;
}

void Toolkit::set_screens(std::vector<QRect> screens) {
  if (screens.empty()) {
    screen_override_.reset();
  } else {
    screen_override_ = std::move(screens);
  }
  screens_changed();
}

void Toolkit::screens_changed() {
  // Works on a copy, so a form that registers or leaves during the loop cannot invalidate the
  // iteration.
  const std::vector<Form*> forms = forms_;
  for (Form* f : forms) f->sync_window();
}

void Toolkit::run_modal(Form& form) {
  if (modal_runner_) {
    modal_runner_(form);
    return;
  }
  QEventLoop loop;
  form.set_modal_loop(&loop);
  // A form already hidden or unloaded must not enter the loop, as the event that should end it has
  // passed. The pointer is cleared afterwards because the loop lives on this stack frame.
  if (form.visible() && form.loaded()) loop.exec();
  form.set_modal_loop(nullptr);
}

void Toolkit::run_popup(Menu& menu, QPoint global_px) {
  if (popup_runner_) {
    popup_runner_(menu, global_px);
    return;
  }
  // exec blocks until the menu closes; a menu that yields no QMenu shows nothing.
  if (QMenu* m = menu.popup_qmenu()) m->exec(global_px);
}

void Toolkit::add_form(Form* form) { forms_.push_back(form); }

void Toolkit::remove_form(Form* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

std::unique_ptr<Toolkit> make_qt_toolkit(clock::Scheduler& scheduler) {
  return std::make_unique<Toolkit>(scheduler, make_qt_message_boxes(scheduler), make_qt_common_dialogs());
}

}  // namespace platform::forms
