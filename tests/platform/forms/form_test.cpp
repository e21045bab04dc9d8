// Forms: twips geometry, the life cycle and its events, parking off every
// screen, controls by name and index.
#include <QEventLoop>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWindow>

#include <string>
#include <vector>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

class Face : public Form {
 public:
  explicit Face(Toolkit& t) : Form(t, "Face") {
    set_border_style(BorderStyle::None);
    set_topmost(true);
    set_no_activate(true);
    set_show_in_taskbar(false);
  }
  PictureBox Picture1{this, "Picture1"};
  PictureBox Picture2{&Picture1, "Picture2"};
  ControlArray<Label> Label1{this, "Label1", {1, 2}};
  Label Label9{this, "Label9"};
};

TEST(Twips, ConvertAtFifteenPerPixel) {
  struct Case {
    double twips;
    int px;
  };
  for (const Case& c : {Case{0, 0}, Case{15, 1}, Case{7, 0}, Case{8, 1}, Case{-15000, -1000}, Case{4500, 300},
                        Case{1e30, 1'000'000'000}, Case{-1e30, -1'000'000'000}}) {
    EXPECT_EQ(twips_to_px(c.twips), c.px) << c.twips;
  }
  EXPECT_EQ(px_to_twips(320), 4800);
  EXPECT_DOUBLE_EQ(points_to_px(12), 16);
}

TEST_F(FormsTest, GeometryIsKeptInTwipsAndAppliedInPixels) {
  Face f(toolkit);
  f.move(1500, 3000, 4500, 2000);
  f.show();
  EXPECT_EQ(f.window()->geometry(), QRect(100, 200, 300, 133));
  EXPECT_DOUBLE_EQ(f.height(), 2000);  // the logical size, not the pixels
  f.Picture1.move(0, 0, 3000, 1500);
  EXPECT_EQ(f.Picture1.widget()->geometry(), QRect(0, 0, 200, 100));
  // The inner size lies inside a 2-pixel border on each side.
  EXPECT_DOUBLE_EQ(f.Picture1.scale_width(), 3000 - 60);
  f.Picture1.set_border_style(0);
  EXPECT_DOUBLE_EQ(f.Picture1.scale_width(), 3000);
}

TEST_F(FormsTest, LoadRunsOnceShowRaisesResizeFirstTime) {
  Face f(toolkit);
  std::vector<std::string> events;
  f.on_load = [&] { events.push_back("load"); };
  f.on_resize = [&] { events.push_back("resize"); };
  f.on_unload = [&] { events.push_back("unload"); };
  f.show();
  f.show();
  f.set_width(3000);
  f.set_width(3000);  // no change, no event
  f.set_height(900);
  f.unload();
  EXPECT_EQ(events, (std::vector<std::string>{"load", "resize", "resize", "resize", "unload"}));
  EXPECT_FALSE(f.loaded());
  EXPECT_FALSE(f.visible());
  EXPECT_FALSE(f.window()->isVisible());
}

TEST_F(FormsTest, FormOffEveryScreenIsHiddenAndKeepsItsPlace) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  Face f(toolkit);
  f.move(3000, 3000, 3000, 1500);
  f.show();
  EXPECT_TRUE(f.on_display());

  // Parked above and left of the screen.
  f.move(-(800 * 15) - 15000, -(1280 * 15) - 5000);
  EXPECT_FALSE(f.on_display());
  EXPECT_TRUE(f.visible());  // still shown as far as the program knows
  EXPECT_DOUBLE_EQ(f.left(), -(800 * 15) - 15000);
  EXPECT_DOUBLE_EQ(f.top(), -(1280 * 15) - 5000);

  // Partly on screen counts as on screen.
  f.move(-2000, 100);
  EXPECT_TRUE(f.on_display());
  EXPECT_EQ(f.window()->pos(), QPoint(-133, 7));

  // Right of the primary screen: off screen until a second screen is there.
  f.move(1280 * 15 + 15000, 0);
  EXPECT_FALSE(f.on_display());
  toolkit.set_screens({QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 800)});
  EXPECT_TRUE(f.on_display());
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  EXPECT_FALSE(f.on_display());

  // Hidden by the program stays hidden on screen.
  f.move(0, 0);
  f.hide();
  EXPECT_FALSE(f.on_display());
}

// The window system can report a size the program has changed since (an X
// server that has not yet taken a resize reports the size before it, and a
// fixed-size window takes the report as it comes). The window gets back the
// size the program set at its next placing: with its place unchanged, and
// when it moves.
TEST_F(FormsTest, PlacingAfterAnOutdatedSizeReportRestoresTheSetSize) {
  for (const double left : {1500.0, 3000.0}) {
    Face f(toolkit);
    f.move(1500, 1500, 9540, 1650);
    f.show();
    f.move(1500, 1500, 4080, 1650);
    ASSERT_EQ(f.window()->size(), QSize(272, 110));
    f.window()->windowHandle()->setGeometry(QRect(100, 100, 636, 110));
    QCoreApplication::processEvents();
    ASSERT_EQ(f.window()->size(), QSize(636, 110)) << "the report did not reach the window";
    f.move(left, 1500, 4080, 1650);
    EXPECT_EQ(f.window()->geometry(), QRect(twips_to_px(left), 100, 272, 110)) << left;
  }
}

TEST_F(FormsTest, ScreenQueries) {
  toolkit.set_screens({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)});
  EXPECT_EQ(toolkit.primary_screen_px(), QRect(0, 0, 1024, 768));
  EXPECT_EQ(toolkit.full_screen_size_px(), QSize(1024, 768));
  EXPECT_EQ(toolkit.screens_px().size(), 2u);
  EXPECT_TRUE(toolkit.on_any_screen(QRect(1500, 500, 10, 10)));
  EXPECT_FALSE(toolkit.on_any_screen(QRect(1500, 700, 10, 10)));
  Face f(toolkit);
  f.move(0, 0, 3000, 1500);
  f.center_on_screen();
  EXPECT_DOUBLE_EQ(f.left(), (1024 * 15 - 3000) / 2.0);
  EXPECT_DOUBLE_EQ(f.top(), (768 * 15 - 1500) / 2.0);
  toolkit.set_screens({});
  EXPECT_FALSE(toolkit.screens_px().empty());  // the display's own again
}

TEST_F(FormsTest, TopmostFormShowsWithoutTakingTheFocus) {
  Face f(toolkit);
  const Qt::WindowFlags flags = f.window()->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(f.window()->testAttribute(Qt::WA_ShowWithoutActivating));
  f.show();
  f.set_topmost(false);  // changing flags keeps a shown window shown
  EXPECT_TRUE(f.on_display());
  EXPECT_FALSE(f.window()->windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(FormsTest, ControlsByNameAndIndex) {
  Face f(toolkit);
  EXPECT_EQ(f.find<Label>("Label1", 1), &f.Label1[1]);
  EXPECT_EQ(f.find<Label>("label1", 2), &f.Label1(2));
  EXPECT_EQ(f.control("Label1"), nullptr);  // an array needs its index
  EXPECT_EQ(f.find<Label>("Label9"), &f.Label9);
  EXPECT_EQ(f.find<Timer>("Label9"), nullptr);  // wrong type
  EXPECT_EQ(f.find<PictureBox>("Picture2"), &f.Picture2);
  EXPECT_EQ(f.Picture2.widget()->parentWidget(), f.Picture1.container_widget());

  // Arrays grow and shrink; new elements are hidden copies of the first.
  f.Label1[1].set_font_size(24);
  f.Label1[1].move(100, 3720, 500, 300);
  Label* l = f.Label1.load(5);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(f.Label1.load(5), nullptr);
  EXPECT_FALSE(l->visible());
  EXPECT_DOUBLE_EQ(l->top(), 3720);
  EXPECT_DOUBLE_EQ(l->font_size(), 24);
  EXPECT_EQ(f.Label1.ubound(), 5);
  EXPECT_EQ(f.find<Label>("Label1", 5), l);
  EXPECT_TRUE(f.Label1.unload(5));
  EXPECT_EQ(f.find<Label>("Label1", 5), nullptr);
  EXPECT_EQ(f.Label1.ubound(), 2);
  EXPECT_THROW(f.Label1[7], std::out_of_range);
}

TEST_F(FormsTest, ModalShowReturnsWhenTheFormCloses) {
  Face f(toolkit);
  bool ran_inside = false;
  toolkit.set_modal_runner([&](Form& form) {
    ran_inside = form.visible() && form.loaded();
    form.unload();
  });
  f.show_modal();
  EXPECT_TRUE(ran_inside);
  EXPECT_FALSE(f.loaded());
}

TEST_F(FormsTest, DefaultModalLoopRunsUntilHidden) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  Face f(toolkit);
  f.move(0, 0, 1500, 1500);
  // The nested loop lets queued work run; here it hides the form.
  QMetaObject::invokeMethod(f.window(), [&] { f.hide(); }, Qt::QueuedConnection);
  f.show_modal();
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(f.loaded());
  EXPECT_EQ(f.window()->windowModality(), Qt::NonModal);
}

TEST_F(FormsTest, ManualDragFollowsTheMouseAndDrops) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  Face f(toolkit);
  f.move(1500, 1500, 1500, 1500);
  f.show();
  f.note_mouse_global(QPointF(110, 110));
  bool dropped = false;
  f.begin_drag([&] { dropped = true; });
  ASSERT_TRUE(f.dragging());
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(150, 130), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.window(), &move);
  EXPECT_DOUBLE_EQ(f.left(), 1500 + 40 * 15);
  EXPECT_DOUBLE_EQ(f.top(), 1500 + 20 * 15);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(150, 130), Qt::LeftButton, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(f.window(), &up);
  toolkit.do_events();
  EXPECT_TRUE(dropped);
  EXPECT_FALSE(f.dragging());
}

}  // namespace
}  // namespace platform::forms::test
