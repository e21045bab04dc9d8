// The list box: what runs Click, the focus row apart from the selection, a
// right-button press that changes nothing, records that follow their rows,
// text drawn at the tab stops, and rows wider than the list scrolled to.
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/list_rows.h"
#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

class Lists : public Form {
 public:
  explicit Lists(Toolkit& t) : Form(t, "Lists") {
    move(0, 0, 9000, 6000);
    List1.move(0, 0, 8000, 4000);
  }
  ListBox List1{this, "List1"};
};

class ListBoxTest : public FormsTest {
 protected:
  ListBoxTest() : f(toolkit) {
    f.load();
    f.show();
    for (int i = 0; i < 6; ++i) f.List1.add_item("row " + std::to_string(i), {std::to_string(i)});
    f.List1.on_click = [this] { ++clicks; };
    f.List1.on_mouse_down = [this](int button, int, double, double) { downs.push_back(button); };
  }

  QListView& view() { return *qobject_cast<QListView*>(f.List1.widget()); }
  QRect row_rect(int row) { return view().visualRect(view().model()->index(row, 0)); }

  void press(int row, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at = row_rect(row).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, view().viewport()->mapToGlobal(at), button, button, mods);
    QApplication::sendEvent(view().viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, view().viewport()->mapToGlobal(at), button, Qt::NoButton, mods);
    QApplication::sendEvent(view().viewport(), &up);
  }

  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&view(), &e);
  }

  std::vector<int> selection() {
    std::vector<int> rows;
    for (int i = 0; i < f.List1.list_count(); ++i) {
      if (f.List1.selected(i)) rows.push_back(i);
    }
    return rows;
  }

  Lists f;
  int clicks = 0;
  std::vector<int> downs;
};

TEST_F(ListBoxTest, CodeChangesRunClickOncePerRealChange) {
  EXPECT_EQ(f.List1.list_index(), -1);
  EXPECT_EQ(f.List1.sel_count(), 0);

  // The focus row moves without selecting anything.
  EXPECT_TRUE(f.List1.set_list_index(3));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(f.List1.sel_count(), 0);
  EXPECT_TRUE(f.List1.set_list_index(3));
  EXPECT_EQ(clicks, 1);

  // Selecting does not move the focus row.
  EXPECT_TRUE(f.List1.set_selected(1, true));
  EXPECT_TRUE(f.List1.set_selected(4, true));
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(f.List1.set_selected(4, true));
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(selection(), (std::vector<int>{1, 4}));
  EXPECT_EQ(f.List1.list_index(), 3);
  EXPECT_TRUE(f.List1.set_selected(1, false));
  EXPECT_EQ(clicks, 4);

  // Refused values change nothing and run nothing.
  EXPECT_FALSE(f.List1.set_list_index(6));
  EXPECT_FALSE(f.List1.set_list_index(-2));
  EXPECT_FALSE(f.List1.set_selected(6, true));
  EXPECT_FALSE(f.List1.set_selected(-1, true));
  EXPECT_EQ(f.List1.list_index(), 3);
  EXPECT_EQ(clicks, 4);

  EXPECT_TRUE(f.List1.set_list_index(-1));
  EXPECT_EQ(f.List1.list_index(), -1);
  EXPECT_EQ(clicks, 5);
}

TEST_F(ListBoxTest, AddingRemovingAndClearingRowsRunNoClick) {
  f.List1.set_list_index(2);
  f.List1.set_selected(2, true);
  f.List1.set_selected(5, true);
  clicks = 0;

  // Rows above shift the focus row and the selection along with their rows.
  f.List1.add_item("top", {"t"}, 0);
  EXPECT_EQ(f.List1.list(3), "row 2");
  EXPECT_EQ(f.List1.list_index(), 3);
  EXPECT_EQ(selection(), (std::vector<int>{3, 6}));
  EXPECT_TRUE(f.List1.remove_item(0));
  EXPECT_EQ(f.List1.list_index(), 2);
  EXPECT_EQ(selection(), (std::vector<int>{2, 5}));
  // Removing the focus row and a selected row.
  EXPECT_TRUE(f.List1.remove_item(5));
  EXPECT_TRUE(f.List1.remove_item(2));
  EXPECT_FALSE(f.List1.remove_item(4));
  EXPECT_EQ(f.List1.sel_count(), 0);
  f.List1.clear();
  EXPECT_EQ(f.List1.list_count(), 0);
  EXPECT_EQ(f.List1.list_index(), -1);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListBoxTest, RowsAddedAtOnceComeAfterTheOthersWithTheirRecordsAndRunNoClick) {
  f.List1.set_list_index(2);
  f.List1.set_selected(2, true);
  f.List1.set_selected(5, true);
  clicks = 0;

  f.List1.add_items({{"六\tsix", {"6", "x"}}, {"", {}}, {"eight", {"8"}}});
  f.List1.add_items({});
  EXPECT_EQ(f.List1.list_count(), 9);
  EXPECT_EQ(f.List1.list(5), "row 5");
  EXPECT_EQ(f.List1.list(6), "六\tsix");
  EXPECT_EQ(f.List1.list(7), "");
  EXPECT_EQ(f.List1.list(8), "eight");
  EXPECT_EQ(f.List1.item_data(5), (ListBox::RowData{"5"}));
  EXPECT_EQ(f.List1.item_data(6), (ListBox::RowData{"6", "x"}));
  EXPECT_TRUE(f.List1.item_data(7).empty());
  EXPECT_EQ(f.List1.item_data(8), (ListBox::RowData{"8"}));
  EXPECT_EQ(f.List1.list_index(), 2);
  EXPECT_EQ(selection(), (std::vector<int>{2, 5}));
  EXPECT_EQ(clicks, 0);

  // The new rows are rows like any other: records stay with them, and a
  // click on one selects it.
  EXPECT_TRUE(f.List1.remove_item(6));
  EXPECT_EQ(f.List1.item_data(7), (ListBox::RowData{"8"}));
  press(7, Qt::LeftButton);
  EXPECT_EQ(selection(), (std::vector<int>{7}));
  EXPECT_EQ(f.List1.list_index(), 7);
  EXPECT_EQ(clicks, 1);

  // Into an empty list: no row gets the focus or the selection.
  f.List1.clear();
  clicks = 0;
  std::vector<ListBox::Item> many;
  for (int i = 0; i < 40000; ++i) many.push_back({std::to_string(i), {std::to_string(i)}});
  f.List1.add_items(std::move(many));
  EXPECT_EQ(f.List1.list_count(), 40000);
  EXPECT_EQ(f.List1.list(32768), "32768");
  EXPECT_EQ(f.List1.item_data(39999), (ListBox::RowData{"39999"}));
  EXPECT_EQ(f.List1.list_index(), -1);
  EXPECT_EQ(f.List1.sel_count(), 0);
  EXPECT_EQ(clicks, 0);
}

// Many rows out at once: the rows left keep their records, their
// selection and the focus row; a focus row that went leaves none.
TEST_F(ListBoxTest, RowsRemovedAtOnceKeepTheOthersSelectionAndFocus) {
  const struct {
    const char* what;
    std::vector<int> remove;
    std::vector<std::string> left;
    std::vector<int> selected_after;
    int focus_after;
  } cases[] = {
      {"rows around the selection", {0, 3, 9, -1}, {"1", "2", "4", "5"}, {0, 1}, 1},
      {"the focus row and a selected one", {2, 4, 5}, {"0", "1", "3"}, {1, 2}, -1},
      {"nothing in the list", {6, -2}, {"0", "1", "2", "3", "4", "5"}, {1, 2, 3}, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    f.List1.clear();
    for (int i = 0; i < 6; ++i) f.List1.add_item("row " + std::to_string(i), {std::to_string(i)});
    for (int r : {1, 2, 3}) f.List1.set_selected(r, true);
    f.List1.set_selected(5, true);
    f.List1.set_selected(5, false);
    f.List1.set_list_index(2);
    clicks = 0;
    f.List1.remove_items(k.remove);
    std::vector<std::string> left;
    for (int i = 0; i < f.List1.list_count(); ++i) {
      ASSERT_EQ(f.List1.list(i), "row " + f.List1.item_data(i).at(0));
      left.push_back(f.List1.item_data(i)[0]);
    }
    EXPECT_EQ(left, k.left);
    EXPECT_EQ(selection(), k.selected_after);
    EXPECT_EQ(f.List1.selected_rows(), k.selected_after);
    EXPECT_EQ(f.List1.list_index(), k.focus_after);
    EXPECT_EQ(clicks, 0);
  }
}

// Moving the focus row by code brings it into sight.
TEST_F(ListBoxTest, TheFocusRowSetByCodeIsShown) {
  f.List1.clear();
  for (int i = 0; i < 2000; ++i) f.List1.add_item(std::to_string(i));
  for (int row : {1500, 3, 1999}) {
    ASSERT_TRUE(f.List1.set_list_index(row));
    EXPECT_TRUE(view().viewport()->rect().contains(row_rect(row))) << row;
  }
}

TEST_F(ListBoxTest, RecordsFollowTheirRows) {
  f.List1.add_item("middle", {"m", "two  blanks"}, 3);
  EXPECT_EQ(f.List1.item_data(3), (ListBox::RowData{"m", "two  blanks"}));
  EXPECT_EQ(f.List1.item_data(4), (ListBox::RowData{"3"}));
  f.List1.remove_item(0);
  EXPECT_EQ(f.List1.item_data(0), (ListBox::RowData{"1"}));
  EXPECT_EQ(f.List1.item_data(2), (ListBox::RowData{"m", "two  blanks"}));
  EXPECT_TRUE(f.List1.set_item_data(2, {"changed"}));
  EXPECT_EQ(f.List1.item_data(2), (ListBox::RowData{"changed"}));
  EXPECT_FALSE(f.List1.set_item_data(6, {"x"}));
  EXPECT_TRUE(f.List1.item_data(6).empty());
  EXPECT_TRUE(f.List1.item_data(-1).empty());
  EXPECT_EQ(f.List1.list(6), "");
}

// A row given a new text keeps its record, its selection and the focus
// row, runs no Click, and the list scrolls sideways as far as its widest
// row, before and after the change.
TEST_F(ListBoxTest, ARowGivenANewTextKeepsItsRecordSelectionAndFocus) {
  f.List1.set_selected(2, true);
  f.List1.set_list_index(2);
  clicks = 0;
  QScrollBar& bar = *view().horizontalScrollBar();
  const std::string wide(200, 'W');
  const struct {
    const char* what;
    int row;
    std::string text;
    bool scrolls;  // sideways, afterwards
  } cases[] = {
      {"the focus row made wider than the list", 2, wide, true},
      {"the widest row made narrow again", 2, "two", false},
      {"another row made wide", 4, wide, true},
      {"that row made narrow", 4, "four", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(f.List1.set_list(c.row, c.text)) << c.what;
    QApplication::processEvents();
    EXPECT_EQ(f.List1.list(c.row), c.text) << c.what;
    EXPECT_EQ(f.List1.item_data(c.row), (ListBox::RowData{std::to_string(c.row)})) << c.what;
    EXPECT_EQ(selection(), (std::vector<int>{2})) << c.what;
    EXPECT_EQ(f.List1.list_index(), 2) << c.what;
    EXPECT_EQ(bar.maximum() > 0, c.scrolls) << c.what;
  }
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(f.List1.list_count(), 6);
  for (int row : {-1, 6}) EXPECT_FALSE(f.List1.set_list(row, "x")) << row;
  EXPECT_EQ(f.List1.list_count(), 6);
}

TEST_F(ListBoxTest, UserClicksSelectExtendedAndRunClickOncePerPress) {
  press(1, Qt::LeftButton);
  EXPECT_EQ(selection(), (std::vector<int>{1}));
  EXPECT_EQ(f.List1.list_index(), 1);
  EXPECT_EQ(clicks, 1);

  press(3, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(selection(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f.List1.list_index(), 3);
  EXPECT_EQ(clicks, 2);

  press(2, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(selection(), (std::vector<int>{1, 3}));
  EXPECT_EQ(clicks, 3);

  press(5, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(selection(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(f.List1.list_index(), 5);
  EXPECT_EQ(clicks, 4);

  // A plain click on a row of the selection keeps that row alone.
  press(3, Qt::LeftButton);
  EXPECT_EQ(selection(), (std::vector<int>{3}));
  EXPECT_EQ(clicks, 5);
  EXPECT_EQ(downs, (std::vector<int>{kLeftButton, kLeftButton, kLeftButton, kLeftButton, kLeftButton}));
}

TEST_F(ListBoxTest, RightButtonPressChangesNeitherSelectionNorFocusRow) {
  press(1, Qt::LeftButton);
  press(2, Qt::LeftButton, Qt::ControlModifier);
  clicks = 0;
  downs.clear();
  // On an unselected row and on a selected one alike.
  press(4, Qt::RightButton);
  press(1, Qt::RightButton);
  EXPECT_EQ(selection(), (std::vector<int>{1, 2}));
  EXPECT_EQ(f.List1.list_index(), 2);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(downs, (std::vector<int>{kRightButton, kRightButton}));
}

TEST_F(ListBoxTest, KeysMoveFocusAndSelectionWithOneClick) {
  press(1, Qt::LeftButton);
  clicks = 0;
  key(Qt::Key_Down);
  EXPECT_EQ(f.List1.list_index(), 2);
  EXPECT_EQ(selection(), (std::vector<int>{2}));
  EXPECT_EQ(clicks, 1);
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selection(), (std::vector<int>{2, 3}));
  EXPECT_EQ(clicks, 2);
  // A key that changes nothing runs nothing.
  key(Qt::Key_F9);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ListBoxTest, LongListsKeepRowsBeyondSixteenBits) {
  f.List1.clear();
  for (int i = 0; i < 40000; ++i) f.List1.add_item(std::to_string(i), {std::to_string(i)});
  EXPECT_EQ(f.List1.list_count(), 40000);
  EXPECT_TRUE(f.List1.set_list_index(39999));
  EXPECT_TRUE(f.List1.set_selected(32768, true));
  EXPECT_TRUE(f.List1.selected(32768));
  EXPECT_EQ(f.List1.list(39999), "39999");
  EXPECT_EQ(f.List1.item_data(32768), (ListBox::RowData{"32768"}));
}

// The first column (from the left) that holds a dark pixel in the row's band.
int first_ink(const QImage& img, const QRect& row) {
  for (int x = row.left(); x <= row.right(); ++x) {
    for (int y = row.top(); y <= row.bottom(); ++y) {
      if (qGray(img.pixel(x, y)) < 128) return x;
    }
  }
  return -1;
}

TEST_F(ListBoxTest, TextAfterATabStartsAtTheTabStop) {
  f.List1.clear();
  f.List1.add_item("\tX");
  f.List1.set_tab_stops({160});
  const std::vector<double> px = f.List1.tab_stop_pixels();
  ASSERT_EQ(px.size(), 1u);
  const double letters = QFontMetricsF(f.List1.qfont()).horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_DOUBLE_EQ(px[0], 160 * letters / 52 / 4);

  const QRect row = row_rect(0);
  const QImage shot = view().viewport()->grab().toImage();
  const int ink = first_ink(shot, row);
  ASSERT_GE(ink, 0) << "the row shows no text";
  // The text starts at the stop (plus the item's own margin).
  EXPECT_GE(ink, row.left() + static_cast<int>(px[0]));
  EXPECT_LE(ink, row.left() + static_cast<int>(px[0]) + 16);

  f.List1.set_tab_stops({40});
  const int nearer = first_ink(view().viewport()->grab().toImage(), row);
  EXPECT_LT(nearer, ink);
}

// A row wider than the list, wherever it stands and whatever its tabs,
// can be scrolled to its end; once it is gone the list no longer scrolls.
// Rows kept by their owner as numbers, each text made when the list asks
// for it; what is asked for is counted.
class NumberRows final : public RowSource {
 public:
  std::size_t size() const override { return keys.size(); }
  std::string_view text(std::size_t i, std::string& spare) const override {
    ++texts_made;
    spare = "row " + std::to_string(keys.at(i));
    return spare;
  }
  Record record(std::size_t i) const override { return {std::to_string(keys.at(i))}; }
  void erase_marked(const std::vector<bool>& gone) override {
    std::vector<int> kept;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (i >= gone.size() || !gone[i]) kept.push_back(keys[i]);
    }
    keys = std::move(kept);
  }
  std::vector<int> keys;
  mutable int texts_made = 0;
};

// A source's rows are listed, measured once as they come and otherwise
// made only for the rows painted; they are selected and removed like the
// list's own rows, and the list's own rows come back after a clear.
TEST_F(ListBoxTest, ASourcesRowsAreMadeOnlyToMeasureAndPaintThem) {
  auto made = std::make_unique<NumberRows>();
  NumberRows& rows = *made;
  for (int i = 0; i < 10000; ++i) rows.keys.push_back(i);
  f.List1.show_source(std::move(made));
  EXPECT_EQ(f.List1.source(), &rows);
  ASSERT_EQ(f.List1.list_count(), 10000);
  EXPECT_GE(rows.texts_made, 10000);
  EXPECT_LE(rows.texts_made, 10010);  // not one text kept or made again per row
  QApplication::processEvents();  // the layout
  rows.texts_made = 0;
  (void)view().viewport()->grab();  // painted
  EXPECT_GT(rows.texts_made, 0);
  EXPECT_LT(rows.texts_made, 100);

  for (int i = 10000; i < 10500; ++i) rows.keys.push_back(i);
  f.List1.source_grew();
  ASSERT_EQ(f.List1.list_count(), 10500);
  ASSERT_TRUE(f.List1.set_list_index(10499));
  EXPECT_TRUE(view().viewport()->rect().contains(row_rect(10499)));
  EXPECT_EQ(view().model()->index(10499, 0).data().toString(), QStringLiteral("row 10499"));
  EXPECT_EQ(f.List1.item_data(10499), std::vector<std::string>{"10499"});

  // The list's own rows cannot be added to or changed meanwhile.
  f.List1.add_item("own");
  f.List1.add_items({{"own", {}}});
  EXPECT_EQ(f.List1.list_count(), 10500);
  EXPECT_FALSE(f.List1.set_list(0, "changed"));
  EXPECT_FALSE(f.List1.set_item_data(0, {"changed"}));
  EXPECT_EQ(f.List1.list(0), "row 0");

  f.List1.set_selected(5, true);
  clicks = 0;
  f.List1.remove_items({0, 1, 10499});
  ASSERT_TRUE(f.List1.remove_item(0));
  EXPECT_EQ(rows.keys.size(), 10496u);
  EXPECT_EQ(f.List1.list(0), "row 3");
  EXPECT_EQ(f.List1.selected_rows(), std::vector<int>{2});
  EXPECT_EQ(f.List1.list(f.List1.list_count() - 1), "row 10498");
  EXPECT_EQ(clicks, 0);

  f.List1.clear();
  EXPECT_EQ(f.List1.source(), nullptr);
  EXPECT_EQ(f.List1.list_count(), 0);
  f.List1.add_item("own", {"o"});
  EXPECT_EQ(f.List1.list(0), "own");
}

TEST_F(ListBoxTest, RowsWiderThanTheListScrollSideways) {
  const std::string wide(200, 'W');
  const QFontMetricsF fm(f.List1.qfont());
  f.List1.set_tab_stops({160});
  const double stop = f.List1.tab_stop_pixels()[0];
  const struct {
    const char* what;
    std::string row;
    double needed;  // px to the end of the row's text
  } cases[] = {
      {"a wide row after narrow ones", wide, fm.horizontalAdvance(QString::fromStdString(wide))},
      {"a wide row after a tab stop", "a\t" + wide, stop + fm.horizontalAdvance(QString::fromStdString(wide))},
  };
  for (const auto& c : cases) {
    f.List1.add_item(c.row, {}, 3);
    QApplication::processEvents();
    QScrollBar& bar = *view().horizontalScrollBar();
    EXPECT_GE(bar.maximum() + view().viewport()->width(), static_cast<int>(c.needed)) << c.what;
    ASSERT_TRUE(f.List1.remove_item(3));
    QApplication::processEvents();
    EXPECT_EQ(bar.maximum(), 0) << c.what;
  }
}

}  // namespace
}  // namespace platform::forms::test
