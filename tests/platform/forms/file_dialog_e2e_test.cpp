// On a real X server: the open dialog gives back every file the user
// selects, each as a whole path, and nothing when the user cancels; the
// tests' fake answers in the same form. The help window shows a page at its
// anchor.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"

namespace platform::forms {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "zorvia-dialog-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What a user does in the dialog: the names typed into its name box, then
// "Open"; or no names, and the dialog is cancelled.
using UserAction = std::vector<std::string>;

// Runs `action` in the real dialog once it is up.
void act_in_dialog(const UserAction& names) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, names] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    if (names.empty()) {
      dialog->reject();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr) << "not the program's own dialog";
    QString typed;
    for (const std::string& n : names) typed += "\"" + QString::fromStdString(n) + "\" ";
    if (names.size() == 1) typed = QString::fromStdString(names[0]);
    edit->setText(typed.trimmed());
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  poll->start(50);
}

struct Case {
  const char* what;
  UserAction action;
  std::vector<std::string> chosen;  // file names in the folder
};

const Case kCases[] = {
    {"two files", {"a.pptx", "b.ppsx"}, {"a.pptx", "b.ppsx"}},
    {"one file", {"b.ppsx"}, {"b.ppsx"}},
    {"cancelled", {}, {}},
};

FileRequest request_in(const fs::path& folder) {
  return {"导入文件名称", "演示文稿(*.pptx)|*.pptx;*.ppsx", folder.string(), ""};
}

std::vector<std::string> paths(const fs::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back((folder / n).string());
  return out;
}

TEST(OpenDialogContract, RealDialogReturnsEverySelectedFile) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TempFolder folder;
  for (const char* n : {"a.pptx", "b.ppsx", "c.txt"}) std::ofstream(folder.path() / n) << "x";
  auto dialogs = make_qt_common_dialogs();
  for (const Case& c : kCases) {
    act_in_dialog(c.action);
    EXPECT_EQ(dialogs->open_files(request_in(folder.path())), paths(folder.path(), c.chosen)) << c.what;
  }
}

TEST(OpenDialogContract, FakeAnswersAsTheRealDialogDoes) {
  TempFolder folder;
  FakeCommonDialogs dialogs;
  for (const Case& c : kCases) {
    dialogs.open_answers.push_back(paths(folder.path(), c.chosen));
    EXPECT_EQ(dialogs.open_files(request_in(folder.path())), paths(folder.path(), c.chosen)) << c.what;
  }
}

TEST(HelpWindow, ShowsThePageAtItsAnchorAndFollowsItsLinks) {
  TempFolder folder;
  {
    std::ofstream page(folder.path() / "topic.htm");
    page << "<html><head><meta charset=\"utf-8\"></head><body><p><a href=\"other.htm\">其他</a></p>";
    for (int i = 0; i < 200; ++i) page << "<p>行 " << i << "</p>";
    page << "<h2><a name=\"_4.6.3、二次计时\"></a>二次计时</h2><p>尾</p></body></html>";
    std::ofstream(folder.path() / "other.htm") << "<html><body><p>另一页</p></body></html>";
  }
  auto dialogs = make_qt_common_dialogs();
  EXPECT_FALSE(dialogs->show_html((folder.path() / "missing.htm").string(), "", "帮助"));
  ASSERT_TRUE(dialogs->show_html((folder.path() / "topic.htm").string(), "_4.6.3、二次计时", "帮助"));
  QTextBrowser* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "help_viewer" && w->isVisible()) view = qobject_cast<QTextBrowser*>(w);
  }
  ASSERT_NE(view, nullptr);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(view->windowTitle(), "帮助");
  EXPECT_GT(view->verticalScrollBar()->value(), 0) << "scrolled to the anchor";
  EXPECT_TRUE(view->toPlainText().contains("二次计时"));
  // A link to a page beside it, chosen with the keyboard, opens in the
  // same window.
  view->verticalScrollBar()->setValue(0);
  view->setFocus();
  for (int key : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
  }
  EXPECT_TRUE(view->toPlainText().contains("另一页")) << view->toPlainText().left(80).toStdString();
}

}  // namespace
}  // namespace platform::forms
