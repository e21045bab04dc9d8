// On a real X server: a topmost form is raised back above a window that
// covers it, and left alone while nothing does.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "platform/forms/forms.h"

namespace platform::forms {
namespace {

class Plain : public Form {
 public:
  Plain(Toolkit& t, const char* name, bool topmost, Color back, double left_px, double top_px) : Form(t, name) {
    set_border_style(BorderStyle::None);
    set_topmost(topmost);
    set_no_activate(topmost);
    set_back_color(back);
    move(left_px * 15, top_px * 15, 300 * 15, 200 * 15);
  }
};

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Ticks the form's keep_on_top every 20 ms until done() or 3 s have passed.
bool tick_until(Form& form, const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 3000) {
    form.keep_on_top();
    pump(20);
  }
  return done();
}

// Whether a lies above b among the root window's children.
bool stacked_above(const Form& a, const Form& b) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return false;
  const xcb_window_t* kids = xcb_query_tree_children(tree);
  int at_a = -1, at_b = -1;  // bottom to top
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    if (kids[i] == a.window()->winId()) at_a = i;
    if (kids[i] == b.window()->winId()) at_b = i;
  }
  std::free(tree);
  return at_a >= 0 && at_b >= 0 && at_a > at_b;
}

TEST(TopmostOnScreen, RaisedOnlyWhenCoveredOrShownAgain) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  auto scheduler = clock::make_qt_scheduler();
  FakeToolkit fake(*scheduler);
  Toolkit& toolkit = *fake.toolkit;
  Plain face(toolkit, "face", true, 0x0000FF, 100, 100);
  face.show();
  toolkit.do_events();

  // Newly shown: one raise, then none while nothing covers it.
  face.keep_on_top();
  EXPECT_EQ(face.raises(), 1u);
  pump(300);
  for (int i = 0; i < 20; ++i) {
    face.keep_on_top();
    pump(10);
  }
  EXPECT_EQ(face.raises(), 1u);

  // Another window opened over it: raised back above it, once.
  Plain cover(toolkit, "cover", false, 0x00A000, 200, 150);
  cover.show();
  toolkit.do_events();
  ASSERT_TRUE(tick_until(face, [&] { return face.raises() == 2u; })) << "never raised over the cover";
  pump(300);
  EXPECT_TRUE(stacked_above(face, cover));
  for (int i = 0; i < 20; ++i) {
    face.keep_on_top();
    pump(10);
  }
  EXPECT_EQ(face.raises(), 2u);

  // Hidden: no raise; shown again: raised once more.
  face.hide();
  pump(100);
  face.keep_on_top();
  EXPECT_EQ(face.raises(), 2u);
  cover.window()->raise();
  face.show();
  toolkit.do_events();
  ASSERT_TRUE(tick_until(face, [&] { return face.raises() == 3u; })) << "not raised after being shown again";
  pump(300);
  EXPECT_TRUE(stacked_above(face, cover));
}

}  // namespace
}  // namespace platform::forms
