// On a real X server with two screens side by side: a message box opens
// centred on the screen of the window it speaks for, wherever the pointer
// is. (A box of no window opens on the screen under the pointer.)
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/forms/forms.h"

namespace platform::forms {
namespace {

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Owner : public Form {
 public:
  Owner(Toolkit& t, QPoint at_px) : Form(t, "Owner") { move(at_px.x() * 15, at_px.y() * 15, 400 * 15, 300 * 15); }
};

struct Case {
  const char* what;
  int owner_screen;  // 0 left (primary), 1 right
  bool named;        // the program names the owner; else it is the modal window
  int pointer_screen;
};

class BoxScreen : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the X server must have two monitors";
    std::sort(screens.begin(), screens.end(),
              [](QScreen* a, QScreen* b) { return a->geometry().x() < b->geometry().x(); });
    scheduler = clock::make_qt_scheduler();
    toolkit = make_qt_toolkit(*scheduler);
  }

  // The screen index whose area holds p; -1 for none.
  int screen_at(QPoint p) const {
    for (int i = 0; i < screens.size(); ++i) {
      if (screens[i]->geometry().contains(p)) return i;
    }
    return -1;
  }

  QList<QScreen*> screens;
  std::unique_ptr<clock::Scheduler> scheduler;
  std::unique_ptr<Toolkit> toolkit;
};

TEST_P(BoxScreen, OpensCentredOnTheOwnersScreen) {
  const Case& c = GetParam();
  const QRect owner_area = screens[c.owner_screen]->geometry();
  Owner named(*toolkit, owner_area.topLeft() + QPoint(100, 150));
  QDialog modal;
  QWidget* owner_widget = nullptr;
  if (c.named) {
    named.show();
    owner_widget = named.window();
    toolkit->message_boxes().set_owner([&] { return named.window(); });
  } else {
    modal.setGeometry(QRect(owner_area.topLeft() + QPoint(100, 150), QSize(400, 300)));
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    owner_widget = &modal;
  }
  QElapsedTimer waited;
  waited.start();
  while (!owner_widget->windowHandle()->isExposed() && waited.elapsed() < 30000) pump(20);
  ASSERT_EQ(screen_at(owner_widget->geometry().center()), c.owner_screen);
  QCursor::setPos(screens[c.pointer_screen]->geometry().center());
  pump(100);
  ASSERT_EQ(screen_at(QCursor::pos()), c.pointer_screen);

  // Once the box is up: where it stands; then it is closed.
  QRect box_at;
  QTimer look;
  QElapsedTimer up;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->windowHandle()->isExposed()) return;
    // Where it stands once it has settled.
    if (!up.isValid()) up.start();
    if (up.elapsed() < 300) return;
    box_at = box->geometry();
    box->done(QMessageBox::Ok);
  });
  look.start(20);
  QTimer::singleShot(10000, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->done(QMessageBox::Ok);
  });
  toolkit->message_boxes().show("提示文字", kOkOnly, "Zorvia");
  look.stop();
  toolkit->message_boxes().set_owner(nullptr);

  ASSERT_TRUE(box_at.isValid()) << "the box never came up";
  EXPECT_EQ(screen_at(box_at.center()), c.owner_screen) << "box at " << box_at.x() << "," << box_at.y();
  const QPoint middle = screens[c.owner_screen]->availableGeometry().center();
  EXPECT_LE((box_at.center() - middle).manhattanLength(), 4)
      << "box centre " << box_at.center().x() << "," << box_at.center().y() << ", screen centre " << middle.x()
      << "," << middle.y();
}

INSTANTIATE_TEST_SUITE_P(Owners, BoxScreen,
                         ::testing::Values(Case{"named_right_pointer_left", 1, true, 0},
                                           Case{"named_left_pointer_right", 0, true, 1},
                                           Case{"modal_right_pointer_left", 1, false, 0}),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.what);
                         });

}  // namespace
}  // namespace platform::forms
