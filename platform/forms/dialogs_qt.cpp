// The Qt message boxes and common dialogs of the running programs.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QScreen>
#include <QWindow>

#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/units.h"

namespace platform::forms {

namespace {

QMessageBox::StandardButton qt_button(int answer) {
  switch (answer) {
    case kAnswerCancel: return QMessageBox::Cancel;
    case kAnswerAbort: return QMessageBox::Abort;
    case kAnswerRetry: return QMessageBox::Retry;
    case kAnswerIgnore: return QMessageBox::Ignore;
    case kAnswerYes: return QMessageBox::Yes;
    case kAnswerNo: return QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon qt_icon(int flags) {
  switch (flags & 0x70) {
    case kCritical: return QMessageBox::Critical;
    case kQuestion: return QMessageBox::Question;
    case kExclamation: return QMessageBox::Warning;
    case kInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The window a box speaks for: the one the program names while it is
// shown, else the program's modal window, else its active window.
QWidget* owner_window(QWidget* named) {
  QWidget* w = named && named->isVisible() ? named : nullptr;
  if (!w) w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  return w ? w->window() : nullptr;
}

// Moves a box to the middle of a screen once it is shown: only then has it
// its final size.
class CentreOnScreen final : public QObject {
 public:
  CentreOnScreen(QWidget* box, QScreen* screen) : QObject(box), screen_(screen) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      QPointer<QWidget> box = static_cast<QWidget*>(watched);
      QPointer<QScreen> screen = screen_;
      QMetaObject::invokeMethod(
          this,
          [box, screen] {
            if (!box || !screen) return;
            QRect r = box->frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            box->move(r.topLeft());
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QScreen> screen_;
};

// Opens the box in the middle of its owner's screen, where a box of no
// window opens on the screen under the pointer, as a transient of the
// owner's window, which the window manager keeps it above. The owner is not
// the box's parent, so a window that closes while the box is up does not
// take the box with it.
void open_over(QDialog& box, QWidget* owner) {
  QWindow* parent = owner ? owner->windowHandle() : nullptr;
  if (!parent || !parent->screen()) return;
  box.winId();
  box.windowHandle()->setTransientParent(parent);
  box.windowHandle()->setScreen(parent->screen());
  box.installEventFilter(new CentreOnScreen(&box, parent->screen()));
}

class QtMessageBoxes final : public MessageBoxes {
 public:
  explicit QtMessageBoxes(clock::Scheduler& scheduler) : scheduler_(scheduler) {}

  int show(const std::string& text, int flags, const std::string& title) override {
    QMessageBox box(qt_icon(flags), q(title), message_display_text(text));
    // Above the topmost clock windows, like the boxes of the desktop.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    open_over(box, owner_window(owner()));
    const std::vector<int> answers = message_box_answers(flags);
    for (int a : answers) box.addButton(qt_button(a));
    const std::size_t def = (flags & kDefaultButton3) ? 2 : (flags & kDefaultButton2) ? 1 : 0;
    if (def < answers.size()) box.setDefaultButton(qt_button(answers[def]));
    box.exec();  // a nested loop: timers keep firing
    QAbstractButton* clicked = box.clickedButton();
    for (int a : answers) {
      if (clicked && box.standardButton(clicked) == qt_button(a)) return a;
    }
    // Closed by the window manager: the cancelling answer when there is one.
    for (int a : answers) {
      if (a == kAnswerCancel) return a;
    }
    return answers.back() == kAnswerNo ? kAnswerNo : answers.front();
  }

  void timed_message(const std::string& text, const std::string& title, int ms, int icon) override {
    QMessageBox box(qt_icon(icon), q(title), message_display_text(text), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    open_over(box, owner_window(owner()));
    QPointer<QMessageBox> guard(&box);
    const clock::TimerId id = scheduler_.start_single_shot(ms < 0 ? 0 : ms, [guard] {
      if (guard) guard->done(QMessageBox::Ok);
    });
    box.exec();
    scheduler_.stop(id);
  }

 private:
  clock::Scheduler& scheduler_;
};

class QtCommonDialogs final : public CommonDialogs {
 public:
  ~QtCommonDialogs() override { delete help_.data(); }

  bool show_html(const std::string& file, const std::string& anchor, const std::string& title) override {
    QFile page(q(file));
    if (!page.open(QIODevice::ReadOnly)) return false;
    page.close();
    if (!help_) {
      help_ = new QTextBrowser;
      help_->setObjectName(QStringLiteral("help_viewer"));
      help_->setAttribute(Qt::WA_DeleteOnClose);
      // Pages beside this one open here; addresses elsewhere go to the desktop.
      help_->setOpenLinks(true);
      help_->setOpenExternalLinks(true);
      help_->resize(880, 640);
      // The window is named after the page it shows.
      QObject::connect(help_.data(), &QTextBrowser::sourceChanged, help_.data(), [view = help_.data()] {
        if (!view->documentTitle().isEmpty()) view->setWindowTitle(view->documentTitle());
      });
    }
    // A modal page blocks every window but its own: opened over one, the
    // help window becomes a window of that page, so that its links and its
    // close answer while the page stays open.
    if (QWidget* modal = QApplication::activeModalWidget(); help_->parentWidget() != modal) {
      help_->setParent(modal, Qt::Window);
    }
    help_->setWindowTitle(q(title));
    help_->setSource(QUrl::fromLocalFile(q(file)));
    // Above the settings windows, which stay on top.
    help_->setWindowFlag(Qt::WindowStaysOnTopHint);
    help_->show();
    help_->raise();
    help_->activateWindow();
    // Scrolled once the window has its size.
    if (!anchor.empty()) help_->scrollToAnchor(q(anchor));
    return true;
  }

  std::vector<std::string> open_files(const FileRequest& r) override {
    const QStringList chosen =
        QFileDialog::getOpenFileNames(nullptr, q(r.title), start_path(r), qt_file_filter(r.filter));
    std::vector<std::string> paths;
    for (const QString& f : chosen) paths.push_back(f.toStdString());
    return paths;
  }

  std::optional<std::string> save_file(const FileRequest& r) override {
    const QString f = QFileDialog::getSaveFileName(nullptr, q(r.title), start_path(r), qt_file_filter(r.filter));
    if (f.isEmpty()) return std::nullopt;
    return f.toStdString();
  }

  std::string input_box(const std::string& prompt, const std::string& title,
                        const std::string& default_text) override {
    bool ok = false;
    const QString t = QInputDialog::getText(nullptr, q(title), message_display_text(prompt), QLineEdit::Normal,
                                            q(default_text), &ok);
    return ok ? t.toStdString() : std::string();
  }

  std::optional<Color> choose_color(Color initial) override {
    const QColor c = QColorDialog::getColor(to_qcolor(initial).value_or(Qt::black));
    if (!c.isValid()) return std::nullopt;
    return from_qcolor(c);
  }

  std::optional<FontChoice> choose_font(const FontChoice& initial) override {
    QFont start(q(initial.name));
    start.setPointSizeF(initial.size > 0 ? initial.size : 9);
    start.setBold(initial.bold);
    start.setItalic(initial.italic);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start);
    if (!ok) return std::nullopt;
    return FontChoice{f.family().toStdString(), f.pointSizeF(), f.bold(), f.italic()};
  }

 private:
  QPointer<QTextBrowser> help_;

  static QString start_path(const FileRequest& r) {
    if (r.initial_dir.empty()) return q(r.file_name);
    if (r.file_name.empty()) return q(r.initial_dir);
    return q(r.initial_dir) + QChar(u'/') + q(r.file_name);
  }
};

}  // namespace

std::unique_ptr<MessageBoxes> make_qt_message_boxes(clock::Scheduler& scheduler) {
  return std::make_unique<QtMessageBoxes>(scheduler);
}

std::unique_ptr<CommonDialogs> make_qt_common_dialogs() { return std::make_unique<QtCommonDialogs>(); }

}  // namespace platform::forms
