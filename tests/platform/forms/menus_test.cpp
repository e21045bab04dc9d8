// Menus: state the program reads back, pop-ups, item arrays.
#include <QAction>
#include <QMenu>

#include <memory>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

// Each test builds a Controller, a form whose top menu holds four items, one of them the parent of
// an item array. State is set through the Menu wrappers and mostly checked on the QAction or QMenu
// behind them. A choice made with trigger() is queued and runs its handler only in
// toolkit.do_events(), while click() runs it before returning.
class Controller : public Form {
 public:
  explicit Controller(Toolkit& t) : Form(t, "Frmclock") {}
  Menu ppt_time{this, "ppt_time", "隐藏Zorvia"};
  // The parent's address is passed to the constructor, so a menu must be declared after the one
  // that holds it.
  Menu hidetimes{&ppt_time, "hidetimes", "隐藏时钟"};
  Menu showtime{&ppt_time, "showtime", "隐藏时间"};
  Menu menu_set{&ppt_time, "menu_set", "常用时钟"};
  MenuArray menu_often{&menu_set, "menu_often", " "};
  Menu setclock{&ppt_time, "setclock", "计时设置"};
};

// Texts come in the menu's own order, so comparing the list checks each item's place as well as
// its presence.
QStringList texts(QMenu* m) {
  QStringList out;
  for (QAction* a : m->actions()) out << a->text();
  return out;
}

TEST_F(FormsTest, MenuItemsKeepTheirState) {
  Controller c(toolkit);
  c.hidetimes.set_caption("显示时钟");
  EXPECT_EQ(c.hidetimes.caption(), "显示时钟");
  EXPECT_EQ(c.hidetimes.action()->text(), QString::fromUtf8("显示时钟"));
  c.showtime.set_visible(false);
  EXPECT_FALSE(c.showtime.action()->isVisible());
  c.setclock.set_checked(true);
  EXPECT_TRUE(c.setclock.action()->isChecked());

  int clicks = 0;
  c.setclock.on_click = [&] { ++clicks; };
  // The user's choice runs the command without toggling the check mark,
  // from the event loop once the menu's own handler has returned.
  c.setclock.action()->trigger();
  EXPECT_EQ(clicks, 0);
  toolkit.do_events();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(c.setclock.checked());
  EXPECT_TRUE(c.setclock.action()->isChecked());
  c.setclock.set_enabled(false);
  // On a disabled item click() runs nothing, so the count stays at 1.
  c.setclock.click();
  EXPECT_EQ(clicks, 1);
  // The lookup by name ignores case: "SetClock" finds the item named "setclock".
  EXPECT_EQ(c.menu("SetClock"), &c.setclock);
}

TEST_F(FormsTest, MenuArrayGrowsAndShrinksInPlace) {
  Controller c(toolkit);
  std::vector<int> chosen;
  c.menu_often.on_click = [&](int i) { chosen.push_back(i); };
  c.menu_often[0].set_caption("clock A");
  ASSERT_NE(c.menu_often.load(1), nullptr);
  ASSERT_NE(c.menu_often.load(2), nullptr);
  // Loading an index that already exists gives null and leaves the element as it is.
  EXPECT_EQ(c.menu_often.load(2), nullptr);
  c.menu_often[1].set_caption("clock B");
  c.menu_often[2].set_caption("clock C");
  QMenu* sub = c.menu_set.popup_qmenu();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(texts(sub), (QStringList{"clock A", "clock B", "clock C"}));
  c.menu_often[2].action()->trigger();
  toolkit.do_events();
  c.menu_often[0].click();
  EXPECT_EQ(chosen, (std::vector<int>{2, 0}));
  EXPECT_EQ(c.menu("menu_often", 1), &c.menu_often[1]);

  EXPECT_TRUE(c.menu_often.unload(1));
  EXPECT_EQ(texts(sub), (QStringList{"clock A", "clock C"}));
  EXPECT_EQ(c.menu("menu_often", 1), nullptr);
  ASSERT_NE(c.menu_often.load(1), nullptr);  // back between 0 and 2
  // The reloaded element 1 carries the caption of element 0, not the "clock B" it had before it
  // was unloaded.
  EXPECT_EQ(texts(sub), (QStringList{"clock A", "clock A", "clock C"}));
  EXPECT_TRUE(c.menu_often.unload(2));
  EXPECT_TRUE(c.menu_often.unload(1));
  EXPECT_FALSE(c.menu_often.unload(0));  // the last one stays
  // The top menu lists its items in order; the separator caption works.
  c.showtime.set_caption("-");
  EXPECT_TRUE(c.showtime.action()->isSeparator());
  // The separator still counts as an item, and the array's elements do not, as they belong to
  // menu_set.
  EXPECT_EQ(c.ppt_time.items().size(), 4u);
}

// A choice whose item is gone before the event loop runs it is dropped.
TEST_F(FormsTest, AChosenCommandOfAnItemThatIsGoneIsDropped) {
  Controller c(toolkit);
  int clicks = 0;
  auto item = std::make_unique<Menu>(&c.ppt_time, "later", "稍后");
  item->on_click = [&] { ++clicks; };
  item->action()->trigger();
  // The item goes while its choice is still queued, so do_events() must not reach the deleted
  // Menu.
  item.reset();
  toolkit.do_events();
  EXPECT_EQ(clicks, 0);
}

TEST_F(FormsTest, PopupMenuOpensAtTheFormPosition) {
  Controller c(toolkit);
  class Face : public Form {
   public:
    explicit Face(Toolkit& t) : Form(t, "time_glass") { set_border_style(BorderStyle::None); }
  } face(toolkit);
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  face.move(1500, 3000, 3000, 1500);
  face.show();
  Menu* shown = nullptr;
  QPoint at;
  // The runner stands in for the real pop-up and picks an item with click(), so the handler has
  // run by the time popup_menu() returns.
  toolkit.set_popup_runner([&](Menu& m, QPoint p) {
    shown = &m;
    at = p;
    m.items()[0]->click();  // the user picks the first item
  });
  int hides = 0;
  c.hidetimes.on_click = [&] { ++hides; };
  face.popup_menu(c.ppt_time, 300, face.height());
  EXPECT_EQ(shown, &c.ppt_time);
  // Form positions are in twips, 15 to a pixel here: 300 / 15 = 20 across and the height 1500 / 15
  // = 100 down.
  EXPECT_EQ(at, face.window()->mapToGlobal(QPoint(20, 100)));
  EXPECT_EQ(hides, 1);
}

}  // namespace
}  // namespace platform::forms::test
