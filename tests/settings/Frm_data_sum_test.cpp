// The statistics page over the clock's run and slide records.
#include "settings/Frm_data_sum.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/zhucebiao.h"
#include "platform/forms/busy_cursor.h"
#include "platform/spreadsheet/import.h"
#include "tests/settings/pages_fixture.h"
#include "tests/support/unwritable_folder.h"

namespace settings::testing {
namespace {

using Fields = std::vector<std::string>;

class StatsTest : public PagesTest {
 protected:
  void add_run(const char* table, int id, const char* set, const char* use, const char* out, const char* pause,
               const std::string& file) {
    auto c = db();
    ASSERT_TRUE(c.append(table, {{"ID", id}, {"set_time", set}, {"use_time", use}, {"out_time", out},
                                 {"pause_time", pause}, {"filename", file}}));
  }
  void add_runs(const char* table, int n) {
    auto c = db();
    ASSERT_TRUE(c.execute("begin"));
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(c.append(table, {{"ID", i}, {"set_time", "00:10:00"}, {"use_time", "00:09:59"},
                                   {"out_time", "00:00:00"}, {"pause_time", "00:00:01"},
                                   {"filename", "talk" + std::to_string(i) + ".pptx"}}));
    }
    ASSERT_TRUE(c.execute("commit"));
  }
  int rows(const char* table) {
    auto r = db().query(std::string("select count(*) from ") + table);
    return r ? static_cast<int>(*(*r)[0][0].integer()) : -1;
  }
  std::vector<std::string> files(const char* table) {
    std::vector<std::string> out;
    auto r = db().query(std::string("select filename from ") + table + " order by ID_auto");
    if (r) {
      for (const auto& row : *r) out.push_back(row[0].text());
    }
    return out;
  }
  Frm_data_sum& page() { return open<Frm_data_sum>(6); }
  // The cells of sheet1 of the one workbook an export left in the install
  // folder.
  void read_the_one_export(platform::spreadsheet::SheetCells& cells) {
    std::vector<std::filesystem::path> written;
    for (const auto& e : std::filesystem::directory_iterator(s.install_folder())) {
      if (e.path().extension() == ".xlsx") written.push_back(e.path());
    }
    ASSERT_EQ(written.size(), 1u);
    ASSERT_TRUE(platform::spreadsheet::read_sheet(written[0], "sheet1", cells));
  }
  // Lets the steps of a fill run until the list is complete.
  void let_fill_run(Frm_data_sum& p) {
    for (int i = 0; i < 10000 && p.fill_timer.running(); ++i) s.advance(1);
    ASSERT_FALSE(p.fill_timer.running()) << "the fill never ended";
  }
  std::vector<std::string> listed_files(const Frm_data_sum& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.List1.list_count(); ++i) out.push_back(p.List1.item_data(i)[5]);
    return out;
  }
  std::string velmora(const char* name) {
    const auto v = s.registry().shell_read(std::string("HKCU\\Velmora\\") + name);
    return v ? common::value_text(*v) : "<missing>";
  }
};

TEST_F(StatsTest, ListsEveryRecordInOrderAsTheClockStoredIt) {
  add_run("timesum", 1, "00:05:30", "00:04:00", "00:05:30", "00:00:00", "a.pptx");
  add_run("timesum", 12, "03:00:00", "25:00:00", "24:30:00", "00:01:05", "汇报 稿.pptx");
  add_run("pagesum", 7, "00:00:30", "00:00:31", "00:00:01", "00:00:00", "slides.pptx");
  start();
  Frm_data_sum& p = page();
  ASSERT_EQ(p.List1.list_count(), 2);
  const auto& first = p.List1.item_data(0);
  EXPECT_EQ(Fields(first.begin(), first.begin() + 6), (Fields{"001", "00:05:30", "00:04:00", "0:05:30", "0:00:00", "a.pptx"}));
  // Times of 24 hours or more show as stored.
  const auto& second = p.List1.item_data(1);
  EXPECT_EQ(Fields(second.begin(), second.begin() + 6),
            (Fields{"012", "03:00:00", "25:00:00", "24:30:00", "0:01:05", "汇报 稿.pptx"}));
  const std::string& gap = p.column_gap();
  EXPECT_EQ(p.List1.list(0), "001" + gap + "00:05:30" + gap + "00:04:00" + gap + "0:05:30" + gap + "0:00:00" + gap + "a.pptx");
  ASSERT_GE(gap.size(), 1u);
  ASSERT_LE(gap.size(), 50u);

  // The other tab lists the slides.
  p.Label6[1].on_click();
  ASSERT_EQ(p.List1.list_count(), 1);
  EXPECT_EQ(p.List1.item_data(0)[0], "007");
  EXPECT_EQ(p.Check1.caption(), "单页计时统计");
  EXPECT_EQ(p.selected_tab(), 1);
}

// An install folder nobody may write (immutable, which stops root too): the
// recorded runs and slides are listed all the same.
TEST_F(StatsTest, AnInstallFolderThatCannotBeWrittenListsTheRecords) {
  add_run("timesum", 1, "00:05:30", "00:04:00", "00:05:30", "00:00:00", "a.pptx");
  add_run("timesum", 2, "00:10:00", "00:09:00", "00:10:00", "00:00:00", "b.pptx");
  add_run("pagesum", 7, "00:00:30", "00:00:31", "00:00:01", "00:00:00", "slides.pptx");
  start();
  zorvia::test::UnwritableFolder frozen(s.install_folder());
  if (!frozen.ok()) GTEST_SKIP() << "no folder here can be made unwritable: " << frozen.why();
  s.fake_message_boxes().clear();
  Frm_data_sum& p = page();
  let_fill_run(p);
  EXPECT_EQ(listed_files(p), (std::vector<std::string>{"a.pptx", "b.pptx"}));
  p.Label6[1].on_click();
  let_fill_run(p);
  EXPECT_EQ(listed_files(p), std::vector<std::string>{"slides.pptx"});
  EXPECT_TRUE(message_texts().empty()) << message_texts().front();
}

// Every form a stored cell can take, read from the table as the clock or
// an older program left it (one without the guards on its number column),
// is shown in its column's form, the rows in the key's order.
TEST_F(StatsTest, EveryStoredFormOfACellShowsAsItsColumnShowsIt) {
  const struct {
    const char* values;  // ID_auto, ID, set_time, use_time, out_time, pause_time, filename
    Fields shown;        // the six shown fields, then ID_auto
  } cases[] = {
      {"5, 7, '00:05:30', '7:08:09', '09:05:03', '00:00:00', 'a.pptx'",
       {"007", "00:05:30", "07:08:09", "9:05:03", "0:00:00", "a.pptx", "5"}},
      {"9, 1234, '23:59:59', '10:00:59', '10:00:59', '7:08:09', '季度 汇报  终稿.pptx'",
       {"1234", "23:59:59", "10:00:59", "10:00:59", "7:08:09", "季度 汇报  终稿.pptx", "9"}},
      {"12, -5, '24:00:00', '25:00:00', '24:30:00', '99:99:99', ''",
       {"-005", "24:00:00", "25:00:00", "24:30:00", "99:99:99", "", "12"}},
      {"20, null, null, '', '12:3:45', 'later', null", {"", "", "", "12:3:45", "later", "", "20"}},
      {"21, 2.5, x'30303a30313a3032', 1234567, 12.5, ' 0:01:02', x'612e70707478'",
       {"003", "00:01:02", "1234567", "12.5", " 0:01:02", "a.pptx", "21"}},
      {"30, 'abc', '00:00:01', '00:00:01', '00:00:01', '00:00:01', 'b.pptx'",
       {"abc", "00:00:01", "00:00:01", "0:00:01", "0:00:01", "b.pptx", "30"}},
      {"31, 10000000000000000, '1:00:00', '1:00:00', '1:00:00', '1:00:00', 'c.pptx'",
       {"10000000000000000", "01:00:00", "01:00:00", "1:00:00", "1:00:00", "c.pptx", "31"}},
  };
  {
    auto c = db();
    ASSERT_TRUE(c.execute("drop trigger timesum_whole_numbers_insert"));
    // Stored last first: the list follows the key, not the order of storing.
    for (auto k = std::rbegin(cases); k != std::rend(cases); ++k) {
      ASSERT_TRUE(c.execute(std::string("insert into timesum (ID_auto, ID, set_time, use_time, out_time, pause_time, "
                                        "filename) values (") + k->values + ")"))
          << k->values;
    }
  }
  start();
  Frm_data_sum& p = page();
  let_fill_run(p);
  ASSERT_EQ(p.List1.list_count(), static_cast<int>(std::size(cases)));
  const std::string& gap = p.column_gap();
  for (int i = 0; i < p.List1.list_count(); ++i) {
    const Fields& shown = cases[i].shown;
    SCOPED_TRACE(cases[i].values);
    EXPECT_EQ(p.List1.item_data(i), shown);
    std::string text = shown[0];
    for (std::size_t f = 1; f < 6; ++f) text += gap + shown[f];
    EXPECT_EQ(p.List1.list(i), text);
  }
}

// The shown fields of one record, cell by cell.
TEST(StatsFieldsTest, NumbersAndTimesShowInTheirColumnsForms) {
  using platform::database::Value;
  const struct {
    Value number;
    const char* time;
    std::string shown_number, two_digit_time, short_time;
  } cases[] = {
      {Value(7), "00:00:00", "007", "00:00:00", "0:00:00"},
      {Value(0), "09:05:03", "000", "09:05:03", "9:05:03"},
      {Value(1234), "10:00:59", "1234", "10:00:59", "10:00:59"},
      {Value(-5), "23:59:59", "-005", "23:59:59", "23:59:59"},
      {Value(2.5), "7:08:09", "003", "07:08:09", "7:08:09"},
      {Value(-0.3), "24:00:00", "000", "24:00:00", "24:00:00"},
      {Value(1e20), "", "100000000000000000000", "", ""},
      {Value("12"), "12:3:45", "012", "12:3:45", "12:3:45"},
      {Value(), "later", "", "later", "later"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shown_number);
    const platform::database::Row row(nullptr, {k.number, Value(k.time), Value(k.time), Value(k.time), Value(k.time),
                                                Value("a b.pptx"), Value(42)});
    EXPECT_EQ(stats_fields(row),
              (Fields{k.shown_number, k.two_digit_time, k.two_digit_time, k.short_time, k.short_time, "a b.pptx"}));
  }
}

TEST_F(StatsTest, ListsFortyThousandRows) {
  add_runs("pagesum", 40000);
  start();
  Frm_data_sum& p = page();
  p.Image1[1].on_click();
  let_fill_run(p);
  ASSERT_EQ(p.List1.list_count(), 40000);
  EXPECT_EQ(p.List1.item_data(39999)[5], "talk40000.pptx");
  EXPECT_EQ(p.List1.item_data(32767)[0], "32768");
  EXPECT_EQ(listed_files(p), files("pagesum"));
}

// The records of a long list are kept as read and a row's texts made when
// the list shows it: the last row, scrolled to, shows its own record, and
// still does once rows above it are deleted.
TEST_F(StatsTest, TheLastRowOfALongListShowsItsOwnRecordWhenScrolledTo) {
  const int total = 2 * Frm_data_sum::kFillStep + 7;
  add_runs("timesum", total);
  start();
  Frm_data_sum& p = page();
  let_fill_run(p);
  ASSERT_EQ(p.List1.list_count(), total);
  auto* view = qobject_cast<QAbstractItemView*>(p.List1.widget());
  ASSERT_NE(view, nullptr);
  const std::string& gap = p.column_gap();
  const auto row_of = [&](int n) {
    return Fields{std::to_string(n), "00:10:00", "00:09:59", "0:00:00", "0:00:01", "talk" + std::to_string(n) + ".pptx"};
  };
  const auto text_of = [&](const Fields& f) {
    std::string text = f[0];
    for (std::size_t k = 1; k < f.size(); ++k) text += gap + f[k];
    return text;
  };
  for (const int deleted : {0, 2}) {
    SCOPED_TRACE(deleted);
    view->scrollToBottom();
    QCoreApplication::processEvents();
    const int last = p.List1.list_count() - 1;
    const QModelIndex bottom = view->indexAt(QPoint(1, view->viewport()->height() - 1));
    ASSERT_EQ(bottom.row(), last);
    EXPECT_EQ(bottom.data().toString().toStdString(), text_of(row_of(total)));
    EXPECT_EQ(p.List1.list(last), text_of(row_of(total)));
    Fields record = row_of(total);
    record.push_back(std::to_string(total));  // ID_auto
    EXPECT_EQ(p.List1.item_data(last), record);
    EXPECT_EQ(p.List1.list(last - 1), text_of(row_of(total - 1 - deleted)));
    // Two rows just above the last go.
    p.List1.set_selected(last - 1, true);
    p.List1.set_selected(last - 2, true);
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    p.Command3.press();
    ASSERT_EQ(p.List1.list_count(), total - deleted - 2);
  }
  EXPECT_EQ(rows("timesum"), total - 4);
}

// A long table is listed a step at a time, the window answering in
// between with the working cursor; a tab chosen meanwhile lists its own
// table alone.
TEST_F(StatsTest, ALongTableIsListedInStepsThatATabClickStops) {
  const int total = 2 * Frm_data_sum::kFillStep + 1;
  add_runs("timesum", total);
  add_runs("pagesum", 3);
  start();
  Frm_data_sum& p = page();
  EXPECT_EQ(p.List1.list_count(), Frm_data_sum::kFillStep);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  let_fill_run(p);
  EXPECT_EQ(p.List1.list_count(), total);
  EXPECT_EQ(listed_files(p), files("timesum"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  p.Image1[0].on_click();
  ASSERT_TRUE(p.fill_timer.running());
  p.Image1[1].on_click();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  s.advance(100);
  EXPECT_EQ(listed_files(p), files("pagesum"));

  // Closing the page in the middle of a fill ends it.
  p.Image1[0].on_click();
  p.Command2.press();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(p.fill_timer.running());
}

// Deleting while a fill goes on deletes the chosen rows and the fill goes
// on after them; an export meanwhile holds every row of the table.
TEST_F(StatsTest, DeleteAndExportDuringAFill) {
  const int total = Frm_data_sum::kFillStep + 20;
  add_runs("timesum", total);
  start();
  Frm_data_sum& p = page();
  ASSERT_TRUE(p.fill_timer.running());
  for (int r = 100; r < 110; ++r) p.List1.set_selected(r, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Command3.press();
  EXPECT_EQ(rows("timesum"), total - 10);
  let_fill_run(p);
  EXPECT_EQ(listed_files(p), files("timesum"));

  p.Image1[0].on_click();
  ASSERT_TRUE(p.fill_timer.running());
  p.Command1.press();
  EXPECT_FALSE(p.fill_timer.running());
  EXPECT_EQ(p.List1.list_count(), total - 10);
  platform::spreadsheet::SheetCells cells;
  ASSERT_NO_FATAL_FAILURE(read_the_one_export(cells));
  ASSERT_EQ(cells.cells.size(), static_cast<std::size_t>(total - 10 + 1) * 6);
  EXPECT_EQ(cells.cells.back().text, "talk" + std::to_string(total) + ".pptx");
}

// After a delete far down a long list, the row selected in its place is
// in sight.
TEST_F(StatsTest, TheRowSelectedAfterADeleteIsShown) {
  add_runs("timesum", 400);
  start();
  Frm_data_sum& p = page();
  auto* view = qobject_cast<QAbstractItemView*>(p.List1.widget());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  for (int r = 350; r <= 360; ++r) p.List1.set_selected(r, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Command3.press();
  ASSERT_EQ(p.List1.selected_rows(), std::vector<int>{349});
  EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->model()->index(349, 0))));
}

// Counts the paints of a widget that come while `during` holds.
class PaintsDuring : public QObject {
 public:
  PaintsDuring(QWidget* w, std::function<bool()> during) : w_(w), during_(std::move(during)) {
    w_->installEventFilter(this);
  }
  ~PaintsDuring() override { w_->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == w_ && e->type() == QEvent::Paint && during_()) ++count;
    return false;
  }

 private:
  QWidget* w_;
  std::function<bool()> during_;
};

// A delete of many rows and an export of a long list keep the list
// painted while they run: a paint the window asked for is done before
// they end.
TEST_F(StatsTest, TheListIsPaintedWhileALongDeleteAndExportRun) {
  const int total = 2 * Frm_data_sum::kSheetPart + 1;
  add_runs("timesum", total);
  start();
  Frm_data_sum& p = page();
  let_fill_run(p);
  auto* view = qobject_cast<QAbstractItemView*>(p.List1.widget());
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  QCoreApplication::processEvents();

  // The delete: from the answered question until the list is shortened.
  for (int r = 0; r < 1200; ++r) p.List1.set_selected(r, true);
  bool asked = false;
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  s.fake_message_boxes().while_shown = [&](const auto&) {
    asked = true;
    view->viewport()->update();
  };
  {
    PaintsDuring painted(view->viewport(), [&] { return asked && p.List1.list_count() == total; });
    p.Command3.press();
    EXPECT_GT(painted.count, 0) << "no paint while the rows were deleted";
  }
  s.fake_message_boxes().while_shown = nullptr;
  EXPECT_EQ(rows("timesum"), total - 1200);
  ASSERT_EQ(p.List1.list_count(), total - 1200);
  EXPECT_EQ(listed_files(p), files("timesum"));

  // The export: while "导出" is handled.
  QCoreApplication::processEvents();
  bool exporting = true;
  view->viewport()->update();
  {
    PaintsDuring painted(view->viewport(), [&] { return exporting; });
    p.Command1.press();
    exporting = false;
    EXPECT_GT(painted.count, 0) << "no paint while the list was exported";
  }
  platform::spreadsheet::SheetCells cells;
  ASSERT_NO_FATAL_FAILURE(read_the_one_export(cells));
  ASSERT_EQ(cells.cells.size(), static_cast<std::size_t>(total - 1200 + 1) * 6);
  EXPECT_EQ(cells.cells[6].text, "1201");
  EXPECT_EQ(cells.cells.back().text, "talk" + std::to_string(total) + ".pptx");
}

struct DeleteCase {
  const char* what;
  std::vector<int> select;
  int remaining;
  int selected_after;  // -1: nothing selected
};

class StatsDelete : public StatsTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(StatsDelete, DeletesTheSelectedRowsOnlyAndSelectsTheRowAbove) {
  add_runs("timesum", 10);
  start();
  Frm_data_sum& p = page();
  for (int r : GetParam().select) p.List1.set_selected(r, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Command3.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"确定删除数据吗？"});
  ASSERT_EQ(p.List1.list_count(), GetParam().remaining);
  EXPECT_EQ(rows("timesum"), GetParam().remaining);
  // The list and the table still hold the same records, in order.
  std::vector<std::string> listed;
  for (int i = 0; i < p.List1.list_count(); ++i) listed.push_back(p.List1.item_data(i)[5]);
  EXPECT_EQ(listed, files("timesum"));
  for (int r : GetParam().select) {
    const std::string gone = "talk" + std::to_string(r + 1) + ".pptx";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), gone), 0) << gone;
  }
  std::vector<int> selected;
  for (int i = 0; i < p.List1.list_count(); ++i) {
    if (p.List1.selected(i)) selected.push_back(i);
  }
  EXPECT_EQ(selected, GetParam().selected_after < 0 ? std::vector<int>{} : std::vector<int>{GetParam().selected_after});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatsDelete,
    ::testing::Values(DeleteCase{"rows 2 and 5", {2, 5}, 8, 3}, DeleteCase{"row 0", {0}, 9, 0},
                      DeleteCase{"every row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, -1},
                      DeleteCase{"the last row", {9}, 9, 8}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

struct FailedDeleteCase {
  const char* what;
  int total;
  std::vector<int> select;
};

void PrintTo(const FailedDeleteCase& c, std::ostream* os) { *os << c.what; }

class StatsFailedDelete : public StatsTest, public ::testing::WithParamInterface<FailedDeleteCase> {};

// The selected rows go all together or not at all: a row that the table
// refuses to delete (record 5, row 4) keeps every row, in the table and in
// the list, also those of batches deleted before it, and the wait cursor is
// gone before the message says so.
TEST_P(StatsFailedDelete, KeepsEveryRow) {
  add_runs("timesum", GetParam().total);
  ASSERT_TRUE(db().execute(
      "create trigger keep_five before delete on timesum when old.ID = 5 begin select raise(abort, 'kept'); end"));
  start();
  Frm_data_sum& p = page();
  let_fill_run(p);
  for (int r : GetParam().select) p.List1.set_selected(r, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  std::vector<bool> busy_while_shown;
  s.fake_message_boxes().while_shown = [&](const auto&) {
    busy_while_shown.push_back(QGuiApplication::overrideCursor() != nullptr);
  };
  p.Command3.press();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{"确定删除数据吗？", "请使用最新版本的程序"}));
  EXPECT_EQ(busy_while_shown, (std::vector<bool>{false, false}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(rows("timesum"), GetParam().total);
  EXPECT_EQ(p.List1.list_count(), GetParam().total);
  EXPECT_EQ(p.List1.selected_rows(), GetParam().select);
}

std::vector<int> first_rows(int n) {
  std::vector<int> rows(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = r;
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StatsFailedDelete,
    ::testing::Values(FailedDeleteCase{"three rows", 10, {2, 4, 7}},
                      // The keys go from the last row up, 500 to a batch:
                      // record 5 is in the third batch.
                      FailedDeleteCase{"three batches", 1300, first_rows(1200)}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

TEST(BusyCursor, ShowsTheWaitCursorWhileInScopeAndNests) {
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    platform::forms::BusyCursor outer;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      platform::forms::BusyCursor inner;
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(StatsTest, DeleteAsksAndExplainsFirst) {
  start();
  Frm_data_sum& p = page();
  p.Command3.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"没有记录可删除"});
  p.Command2.press();

  add_runs("timesum", 3);
  s.fake_message_boxes().clear();
  Frm_data_sum& again = page();
  ASSERT_EQ(again.List1.list_count(), 3);
  again.Command3.press();  // nothing selected
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].ms, 5000);
  again.List1.set_selected(1, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerNo);
  again.Command3.press();
  EXPECT_EQ(again.List1.list_count(), 3);
  EXPECT_EQ(rows("timesum"), 3);
}

// A testData.db made read-only by its owner (the tests run as root, whom the
// system would let write): the delete is refused with the page's message
// and the file named, one line goes to the log, and every row stays.
TEST_F(StatsTest, ADeleteFromAReadOnlyDatabaseNamesTheFile) {
  add_runs("timesum", 3);
  start();
  Frm_data_sum& p = page();
  let_fill_run(p);
  const std::filesystem::path file = s.install_file("testData.db");
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  s.fake_message_boxes().clear();
  s.fake_log().clear();
  p.List1.set_selected(1, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  p.Command3.press();
  EXPECT_EQ(message_texts(), (std::vector<std::string>{
                                 "确定删除数据吗？",
                                 "请使用最新版本的程序\r\r文件不能写入，本次修改没有保存：\r\r" + file.string()}));
  EXPECT_EQ(s.fake_log().lines().size(), 1u);
  EXPECT_TRUE(s.fake_log().contains(file.string()));
  EXPECT_EQ(rows("timesum"), 3);
  EXPECT_EQ(p.List1.list_count(), 3);
}

TEST_F(StatsTest, ExportsEveryRowAsANewWorkbook) {
  add_run("timesum", 1, "00:05:30", "00:04:00", "00:00:00", "00:00:00", "name" + std::string(60, ' ') + "with blanks.pptx");
  add_run("timesum", 2, "00:10:00", "00:09:00", "00:00:00", "00:00:00", "b.pptx");
  start();
  Frm_data_sum& p = page();
  const auto sheet = p.Listdata(0);
  ASSERT_TRUE(sheet.has_value());
  ASSERT_EQ(sheet->rows(), 3u);
  EXPECT_EQ(std::get<double>(sheet->at(1, 0)), 1.0);
  // A file name holding a run of blanks as long as the gap is kept whole.
  EXPECT_EQ(std::get<std::string>(sheet->at(1, 5)), "name" + std::string(60, ' ') + "with blanks.pptx");
  EXPECT_FALSE(p.Listdata(2).has_value());

  p.Command1.press();
  platform::spreadsheet::SheetCells cells;
  ASSERT_NO_FATAL_FAILURE(read_the_one_export(cells));
  EXPECT_EQ(cells.cells.size(), 18u);
  EXPECT_EQ(cells.cells[0].text, "页码");
  EXPECT_EQ(cells.cells[12].text, "2");
  EXPECT_EQ(cells.cells[17].text, "b.pptx");
}

TEST_F(StatsTest, ExportOfAnEmptyListSaysSo) {
  start();
  page().Command1.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"没有记录导出"});
}

TEST_F(StatsTest, RecordingSwitchesFollowTheBoxAndLoadingWritesNothing) {
  ASSERT_TRUE(s.registry().shell_write("HKCU\\Velmora\\Time_Record", platform::registry::Value(1), "REG_DWORD"));
  start();
  Frm_data_sum& p = page();
  EXPECT_TRUE(p.Check1.enabled());
  EXPECT_EQ(p.Check1.value(), 1);
  EXPECT_FALSE(p.Text1.visible());
  EXPECT_EQ(velmora("Page_Record"), "<missing>");

  // The slide tab's switch is absent: the box clears and writes 0 there.
  p.Image1[1].on_click();
  EXPECT_EQ(p.Check1.value(), 0);
  EXPECT_EQ(velmora("Page_Record"), "0");
  EXPECT_EQ(velmora("Time_Record"), "1");
  EXPECT_TRUE(p.Text1.visible());
  EXPECT_NE(p.Text1.caption().find("单页计时统计未启用"), std::string::npos);
  // The hint goes after three seconds.
  s.advance(3000);
  EXPECT_FALSE(p.Text1.visible());

  p.Check1.set_value(1);
  EXPECT_EQ(velmora("Page_Record"), "1");
  EXPECT_FALSE(p.Text1.visible());
  p.Image1[0].on_click();
  p.Check1.set_value(0);
  EXPECT_EQ(velmora("Time_Record"), "0");

  // A switch that cannot be written is logged.
  s.registry().set_writes_failing(true);
  p.Check1.set_value(1);
  EXPECT_TRUE(s.fake_log().contains("registry write failed: HKEY_CURRENT_USER\\Velmora\\Time_Record"));
}

TEST_F(StatsTest, WithoutTheDatabaseTheBoxStaysDisabled) {
  std::filesystem::remove(s.install_file("testData.db"));
  start();
  Frm_data_sum& p = page();
  EXPECT_FALSE(p.Check1.enabled());
  EXPECT_EQ(p.List1.list_count(), 0);
  p.Command1.press();
  EXPECT_TRUE(message_texts().empty());
}

}  // namespace
}  // namespace settings::testing
