// Which setter fires which handler: a value set from code fires the
// control's handler exactly as user input does, and the value it already
// holds fires nothing.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

// Controls on a Dialog are driven through their setters and through Qt events made by hand, while
// handlers count or note what reaches them. The parameterized suite puts each setter through the
// same sequence: prepare, same value, new value, new value again. The tests after it cover refused
// values, changes that one control causes in another, key filtering, mouse routing and the log.
// Events go through sendEvent, which delivers before it returns, so results can be checked on the
// next line without an event loop. Handlers capture local counters by reference, so those must
// outlive the events.
class Dialog : public Form {
 public:
  explicit Dialog(Toolkit& t) : Form(t, "Dialog") {}
  TextBox Text1{this, "Text1"};
  CheckBox Check1{this, "Check1"};
  OptionButton Option1{this, "Option1"};
  OptionButton Option2{this, "Option2"};
  ComboBox Combo1{this, "Combo1"};
  ComboBox Combo2{this, "Combo2"};
  VScrollBar VScroll1{this, "VScroll1"};
  HScrollBar HScroll1{this, "HScroll1"};
  SpinButton VScrol1{this, "VScrol1"};
};

// One row of the setter suite. set_same has to write exactly the value that prepare leaves behind,
// and set_other a different one that the control accepts; otherwise the expected counts of 0 and 1
// do not hold.
struct SetterCase {
  const char* what;
  // Hooks the counter to the handler under test and brings the control to
  // its starting value (without counting).
  std::function<void(Dialog&, int&)> prepare;
  std::function<void(Dialog&)> set_same;
  std::function<void(Dialog&)> set_other;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in place of the
// bytes of the struct.
void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.what; }

// FormsTest brings the toolkit and WithParamInterface adds GetParam(), so the suite shares the
// fixture of the plain tests.
class SetterTest : public FormsTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetterTest, FiresOnChangeOnlyOncePerRealChange) {
  Dialog d(toolkit);
  d.load();
  int fired = 0;
  GetParam().prepare(d, fired);
  // Clears whatever prepare may have counted, so that only the setter under test is measured.
  fired = 0;
  GetParam().set_same(d);
  EXPECT_EQ(fired, 0) << GetParam().what << ": same value";
  GetParam().set_other(d);
  EXPECT_EQ(fired, 1) << GetParam().what << ": new value";
  // The control already holds this value from the call before, so the count must stay at 1.
  GetParam().set_other(d);
  EXPECT_EQ(fired, 1) << GetParam().what << ": new value again";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SetterTest,
    ::testing::Values(
        SetterCase{"TextBox.Text",
                   [](Dialog& d, int& n) {
                     d.Text1.set_text("12");
                     d.Text1.on_change = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.Text1.set_text("12"); }, [](Dialog& d) { d.Text1.set_text("7"); }},
        SetterCase{"CheckBox.Value",
                   [](Dialog& d, int& n) { d.Check1.on_click = [&n] { ++n; }; },
                   [](Dialog& d) { d.Check1.set_value(0); }, [](Dialog& d) { d.Check1.set_value(1); }},
        SetterCase{"OptionButton.Value",
                   [](Dialog& d, int& n) {
                     // Choosing Option1 first makes the later choice of Option2 a real switch
                     // between the two. Only Option2's clicks are counted.
                     d.Option1.set_value(true);
                     d.Option2.on_click = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.Option2.set_value(false); }, [](Dialog& d) { d.Option2.set_value(true); }},
        SetterCase{"ComboBox.ListIndex",
                   [](Dialog& d, int& n) {
                     // Two items make index 1 valid. The starting index is -1, nothing chosen,
                     // which is what the same-value step sets again.
                     d.Combo1.add_item("10");
                     d.Combo1.add_item("15");
                     d.Combo1.on_click = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.Combo1.set_list_index(-1); }, [](Dialog& d) { d.Combo1.set_list_index(1); }},
        SetterCase{"ComboBox.Text (list)",
                   [](Dialog& d, int& n) {
                     // With style 2 the text has to pick an entry of the list: setting "b" chooses
                     // index 1 and fires on_click, just as set_list_index would.
                     d.Combo2.set_style(2);
                     d.Combo2.add_item("a");
                     d.Combo2.add_item("b");
                     d.Combo2.set_list_index(0);
                     d.Combo2.on_click = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.Combo2.set_text("a"); }, [](Dialog& d) { d.Combo2.set_text("b"); }},
        SetterCase{"VScrollBar.Value",
                   [](Dialog& d, int& n) {
                     // The maximum is itself an allowed value: the new-value step goes from 5 to
                     // 23.
                     d.VScroll1.set_max(23);
                     d.VScroll1.set_value(5);
                     d.VScroll1.on_change = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.VScroll1.set_value(5); }, [](Dialog& d) { d.VScroll1.set_value(23); }},
        SetterCase{"HScrollBar.Value",
                   [](Dialog& d, int& n) {
                     d.HScroll1.set_max(100);
                     d.HScroll1.on_change = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.HScroll1.set_value(0); }, [](Dialog& d) { d.HScroll1.set_value(40); }},
        SetterCase{"SpinButton.Value",
                   [](Dialog& d, int& n) {
                     d.VScrol1.set_max(59);
                     d.VScrol1.set_value(59);
                     d.VScrol1.on_change = [&n] { ++n; };
                   },
                   [](Dialog& d) { d.VScrol1.set_value(59); }, [](Dialog& d) { d.VScrol1.set_value(44); }}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

TEST_F(FormsTest, ComboBoxKeepsNothingChosenWhileItemsAreAdded) {
  Dialog d(toolkit);
  int clicks = 0;
  d.Combo1.set_style(2);
  d.Combo1.on_click = [&] { ++clicks; };
  // From 10 to 100 in steps of 5 gives (100 - 10) / 5 + 1 = 19 items, so the valid indexes run
  // from 0 to 18 and 19 is the first one refused.
  for (int s = 10; s <= 100; s += 5) d.Combo1.add_item(std::to_string(s));
  EXPECT_EQ(d.Combo1.list_count(), 19);
  EXPECT_EQ(d.Combo1.list_index(), -1);
  EXPECT_EQ(d.Combo1.text(), "");
  EXPECT_EQ(clicks, 0);

  // An index outside the list is refused and leaves nothing chosen.
  EXPECT_FALSE(d.Combo1.set_list_index(19));
  // Of the negative indexes, -1 stands for nothing chosen; -2 is refused.
  EXPECT_FALSE(d.Combo1.set_list_index(-2));
  EXPECT_EQ(d.Combo1.list_index(), -1);
  EXPECT_EQ(clicks, 0);

  // The items start 10, 15, 20, 25, so index 3 is "25".
  EXPECT_TRUE(d.Combo1.set_list_index(3));
  EXPECT_EQ(d.Combo1.text(), "25");
  EXPECT_EQ(clicks, 1);
  // Adding in front keeps the chosen item and fires nothing.
  d.Combo1.add_item("5", 0);
  // The new first item pushes "25" from index 3 to 4. The choice follows the item and not the
  // number, and as the chosen item is unchanged no click fires.
  EXPECT_EQ(d.Combo1.text(), "25");
  EXPECT_EQ(clicks, 1);
  // Removing the chosen item leaves nothing chosen.
  EXPECT_TRUE(d.Combo1.remove_item(d.Combo1.list_index()));
  EXPECT_EQ(d.Combo1.list_index(), -1);
}

TEST_F(FormsTest, OptionButtonsOfOneContainerExcludeEachOther) {
  Dialog d(toolkit);
  int clicks1 = 0;
  int clicks2 = 0;
  d.Option1.on_click = [&] { ++clicks1; };
  d.Option2.on_click = [&] { ++clicks2; };
  d.Option1.set_value(true);
  d.Option2.set_value(true);
  EXPECT_FALSE(d.Option1.value());
  EXPECT_TRUE(d.Option2.value());
  // Option1 clicked when it was chosen but not when Option2 cleared it; a button that loses the
  // choice stays silent.
  EXPECT_EQ(clicks1, 1);
  EXPECT_EQ(clicks2, 1);
  // Code may clear the chosen button, which fires nothing.
  d.Option2.set_value(false);
  // A group may end up with no button chosen: clearing one does not choose another.
  EXPECT_FALSE(d.Option2.value());
  EXPECT_EQ(clicks2, 1);
}

TEST_F(FormsTest, RefusedValuesChangeNothing) {
  Dialog d(toolkit);
  int fired = 0;
  d.Check1.on_click = [&] { ++fired; };
  d.VScroll1.on_change = [&] { ++fired; };
  d.VScroll1.set_max(59);
  EXPECT_FALSE(d.Check1.set_value(2));
  // With the range 0 to 59, the values 60 and -1 are the nearest ones outside each end. They are
  // refused, not pulled in.
  EXPECT_FALSE(d.VScroll1.set_value(60));
  EXPECT_FALSE(d.VScroll1.set_value(-1));
  EXPECT_EQ(d.Check1.value(), 0);
  EXPECT_EQ(d.VScroll1.value(), 0);
  EXPECT_EQ(fired, 0);
}

TEST_F(FormsTest, ScrollBarRangeChangePullsTheValueInAndFiresChange) {
  Dialog d(toolkit);
  d.VScroll1.set_max(59);
  d.VScroll1.set_value(50);
  int fired = 0;
  d.VScroll1.on_change = [&] { ++fired; };
  // Lowering the maximum pulls the value in, unlike set_value with a number out of range: 50 no
  // longer fits 0 to 23 and becomes 23, with one change event.
  d.VScroll1.set_max(23);
  EXPECT_EQ(d.VScroll1.value(), 23);
  EXPECT_EQ(fired, 1);
}

TEST_F(FormsTest, KeyPressHandlerFiltersTypedCharacters) {
  Dialog d(toolkit);
  // The handler gets the character code by reference, and setting it to 0 swallows the key.
  // Backspace (8) and Return (13) are let through first, because both lie below '0' and the digit
  // test would drop them.
  d.Text1.on_key_press = [](int& key) {
    if (key == 8 || key == 13) return;
    if (key < '0' || key > '9') key = 0;
  };
  int changes = 0;
  d.Text1.on_change = [&] { ++changes; };
  auto type = [&](Qt::Key key, const QString& text) {
    // The event carries both the key and its text and goes straight to the control's own widget,
    // so it takes the path of real typing without needing focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(d.Text1.widget(), &press);
  };
  type(Qt::Key_1, "1");
  type(Qt::Key_A, "a");
  type(Qt::Key_Period, ".");
  type(Qt::Key_7, "7");
  EXPECT_EQ(d.Text1.text(), "17");
  type(Qt::Key_Backspace, "\b");
  EXPECT_EQ(d.Text1.text(), "1");
  // The three changes are "1", "7" and the backspace. The swallowed "a" and "." never altered the
  // text, so they fired nothing.
  EXPECT_EQ(changes, 3);

  // A handler may type another character in place of the key.
  d.Text1.on_key_press = [](int& key) {
    // This handler takes the place of the digit filter. The "1" left by the backspace is followed
    // by the substituted '9', which gives "19".
    if (key == 'x') key = '9';
  };
  type(Qt::Key_X, "x");
  EXPECT_EQ(d.Text1.text(), "19");
}

// A double click with the left button reaches the control's handler; one
// with another button does not.
TEST_F(FormsTest, DoubleClickReachesItsHandler) {
  Form f(toolkit, "F");
  PictureBox p(&f, "Picture1");
  int dbl = 0;
  p.on_dbl_click = [&] { ++dbl; };
  const auto double_click = [&](Qt::MouseButton b) {
    // The button is passed twice: once as the one that caused the event and once as the set of
    // buttons held down.
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), b, b, Qt::NoModifier);
    QCoreApplication::sendEvent(p.container_widget(), &e);
  };
  double_click(Qt::LeftButton);
  double_click(Qt::RightButton);
  EXPECT_EQ(dbl, 1);
}

// A press and a release on a picture box reach its own handlers only, not
// those of the picture box that holds it (a face's menu opened by both
// would open again once it had closed).
TEST_F(FormsTest, APressOnAnInnerPictureBoxStaysThere) {
  Form f(toolkit, "F");
  PictureBox outer(&f, "Picture1");
  // Making outer the parent matters: Qt hands a mouse event that a widget leaves unaccepted on to
  // its parent, and that is the path this test shows to be closed.
  PictureBox inner(&outer, "Picture2");
  // Positions and sizes are in twips, 15 to a pixel: outer is 200 pixels square, and inner is 100
  // pixels square, set 10 pixels in.
  outer.move(0, 0, 3000, 3000);
  inner.move(150, 150, 1500, 1500);
  std::string seen;
  outer.on_mouse_down = [&](int, int, double, double) { seen += "outer down "; };
  outer.on_mouse_up = [&](int, int, double, double) { seen += "outer up "; };
  outer.on_click = [&] { seen += "outer click "; };
  inner.on_mouse_down = [&](int, int, double, double) { seen += "inner down "; };
  inner.on_mouse_up = [&](int, int, double, double) { seen += "inner up "; };
  inner.on_click = [&] { seen += "inner click "; };
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // In a release event the button has already left the set of buttons held, hence NoButton
    // there.
    QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(inner.container_widget(), &e);
  }
  // One string for all six handlers checks the order as well, with the click after the release,
  // and shows that outer saw nothing.
  EXPECT_EQ(seen, "inner down inner up inner click ");
}

// A handler's exception ends only that handler; it reaches the program's log
// with Qt's own warnings.
TEST_F(FormsTest, HandlerExceptionsAndQtWarningsReachTheLog) {
  // The message route keeps pointing at this local log, so it has to be reset before the log goes
  // out of scope.
  log::MemoryLog log;
  route_qt_messages(&log);
  Form f(toolkit, "F");
  PictureBox p(&f, "Picture1");
  // The exception must be caught before it gets back into Qt's event delivery. That the lines
  // after sendEvent run at all is part of the test.
  p.on_dbl_click = [] { throw std::runtime_error("the slide show is gone"); };
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(p.container_widget(), &e);
  qWarning("a warning of Qt's own");
  // A message of a category (as Qt's platform plugins write them) names it.
  const QLoggingCategory category("qt.qpa.zorvia");
  qCWarning(category, "could not connect to display :99");
  // Ends the routing while the log still exists. The warning that follows shows that nothing more
  // is written to it.
  route_qt_messages(nullptr);
  qWarning("after the log is gone");
  // Qt may add warnings of its own about the offscreen platform.
  EXPECT_TRUE(log.contains("failed: the slide show is gone", log::Level::warning));
  EXPECT_TRUE(log.contains("Qt: a warning of Qt's own", log::Level::warning));
  // A named category goes between "Qt" and the colon, while the plain warning above has "Qt: "
  // alone.
  EXPECT_TRUE(log.contains("Qt qt.qpa.zorvia: could not connect to display :99", log::Level::warning));
  EXPECT_FALSE(log.contains("after the log is gone"));
}

}  // namespace
}  // namespace platform::forms::test
