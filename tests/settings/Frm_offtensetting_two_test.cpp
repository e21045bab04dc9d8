// The preset library window on fake services with a real testData.db: its
// buttons drive the library, a double-click applies a preset to the
// settings page that opened it, and the lists stay in stored order.
#include "settings/Frm_offtensetting_two.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListView>
#include <QScrollBar>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/zhucebiao.h"
#include "pages_fixture.h"
#include "platform/services/fake_services.h"
#include "settings/Frm_about.h"
#include "settings/settings_entry.h"
#include "settings/Settings_Simple.h"
#include "settings/Settings_Standard.h"
#include "settings/preset_pages.h"
#include "tests/support/unwritable_folder.h"

namespace settings::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
namespace db = platform::database;

// Fixture for most tests here. SetUp starts the program and replaces the main window's
// show_preset_library callback with one that builds the library window into the window member and
// loads it. A test opens a settings page with open_library_from, which clicks through to that
// callback, and from then on drives the window's controls by hand. Results are checked on three
// sides: the window's controls, the page that opened it, and the rows in the database.
class LibraryWindowTest : public PagesTest {
 protected:
  void SetUp() override {
    // The clock is set before start() so that the date the window shows, and the one written into
    // stored rows, is the fixed 2026-12-14.
    s.vclock().set_local({2026, 12, 14, 9, 30, 0});
    start();
    // The numbers 2 and 3 are the entries that the tests pass to open_library_from; each must be
    // registered with the page type the test names as its template argument.
    main().set_page(2, [](Frm_set_center& m) { return std::make_unique<Settings_Standard>(m); });
    main().set_page(3, [](Frm_set_center& m) { return std::make_unique<Settings_Simple>(m); });
    // The program shows the window modal; here it is kept open to drive it.
    main().show_preset_library = [this] {
      // The window must be held by the fixture before load() runs, and calling the callback again
      // replaces the earlier window with a fresh one that reads its lists anew.
      window = preset_library_for(main());
      window->load();
    };
  }

  Frm_about& about() { return main().about(); }

  // The page's "特殊计时" opens the library over it.
  template <class Page>
  Page& open_library_from(int entry) {
    // The page has to be open before its Image1 is clicked, since that click is what runs the
    // replaced callback and fills window. EXPECT is used because an ASSERT macro can't return from
    // a function that yields a value.
    Page& page = open<Page>(entry);
    page.Image1.on_click();
    EXPECT_NE(window, nullptr);
    return page;
  }

  // Types a name and presses save, then reports whether the list grew by exactly one row. A name
  // the window turns down leaves the count as it was and gives false, so callers wrap this in
  // ASSERT_TRUE before relying on the row.
  bool store(const std::string& name) {
    const int before = window->List1.list_count();
    window->Text1[1].set_text(name);
    window->Cmd_save.press();
    return window->List1.list_count() == before + 1;
  }
  // The user clicks row i of a list (selecting it alone).
  void click_row(platform::forms::ListBox& list, int i) {
    // Rows other than i are switched off one by one because the list can hold several selected
    // rows at once; the current index is a separate property and is set afterwards.
    for (int k = 0; k < list.list_count(); ++k) list.set_selected(k, k == i);
    list.set_list_index(i);
  }
  // Calling the handler directly doesn't select anything, so the row is clicked first, as it would
  // be with a real mouse.
  void double_click_preset(int i) {
    click_row(window->List1, i);
    window->List1.on_dbl_click();
  }
  // The names the list shows, and the clock names in stored order.
  std::vector<std::string> shown() {
    // The names come from the library's own rows and not from the list control, so comparing with
    // stored() checks memory against the table. The control's text is checked separately through
    // List1.list(i).
    std::vector<std::string> out;
    for (const LibraryRow& r : window->library().List1.rows) out.push_back(r.name);
    return out;
  }
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    // Ordering by ID is what makes this comparable with shown(): a move that changed the rows in
    // memory but not their IDs would show up as a different order here.
    auto rows = db().query("select clockname from clocksetting order by ID");
    EXPECT_TRUE(rows.ok());
    for (const db::Row& r : *rows) out.push_back(r[0].text());
    return out;
  }
  std::string velmora(const std::string& name) {
    // A value that isn't there reads as "<missing>", which keeps it apart from one that is present
    // but empty.
    const auto v = s.registry().shell_read("HKCU\\Velmora\\" + name);
    return v ? common::value_text(*v) : "<missing>";
  }
  // A preset row written straight into the table.
  void insert_preset(const std::string& name, const std::string& timeall, const std::string& checkvalue,
                     const std::string& optvalue, const std::string& font, const std::string& fontselect,
                     const std::string& picture) {
    // The statement names no columns, so its values must follow the table's column order, and the
    // seven placeholders take their arguments in the order listed below. The doubled backslashes
    // are single ones in the stored text: the sound field holds three names that end up in
    // Text4[0] to Text4[2]. The row bypasses the window, so it has to be inserted before the
    // library is opened to be listed.
    auto r = db().execute(
        "insert into clocksetting values (99, ?, '2026-12-01', '', ?, 60, 30, 15, ?, ?, 1, '00:05:00', 7, 2, "
        "'tip.png', 5, 'a.wav\\b.wav\\c.wav', '进行中', '提醒', '时间到', ?, ?, ?, 40, '255', '65280')",
        {name, timeall, checkvalue, optvalue, font, fontselect, picture});
    ASSERT_TRUE(r.ok()) << r.message();
  }

  // Null until the callback runs. As a member of the derived fixture it is destroyed before the
  // base fixture's members.
  std::unique_ptr<Frm_offtensetting_two> window;
};

TEST_F(LibraryWindowTest, OpensBesideTheMainWindowOnTheFirstTab) {
  open_library_from<Settings_Standard>(2);
  EXPECT_EQ(about().Lab_set.caption(), "Settings_Standard");
  EXPECT_EQ(window->caption(), "特殊计时");
  EXPECT_EQ(window->left(), main().left() + main().width());
  EXPECT_EQ(window->top(), main().top());
  EXPECT_EQ(window->height(), main().height());
  EXPECT_TRUE(window->Picture1[1].visible());
  EXPECT_FALSE(window->Picture1[2].visible());
  EXPECT_FALSE(window->List3.visible());
  // With no presets stored, the next number offered is 1.
  EXPECT_EQ(window->Text1[0].text(), "1");
  EXPECT_EQ(window->Text1[2].text(), "2026-12-14");
  // The save button stays disabled while the name box is empty; typing a name enables it.
  EXPECT_FALSE(window->Cmd_save.enabled());
  // The padding between number and name may be 1 to 50 characters long, so tests that match a
  // row's text build it from id_pad() and never from a fixed number of blanks.
  const std::string& pad = window->library().id_pad();
  EXPECT_GE(pad.size(), 1U);
  EXPECT_LE(pad.size(), 50U);
  EXPECT_THAT(window->List1.tab_stops(), ElementsAre(145, 230));
}

TEST_F(LibraryWindowTest, StoresTheStandardPageByTypedNameAndAppliesItBack) {
  Settings_Standard& page = open_library_from<Settings_Standard>(2);
  // Hours 0, minutes 20 and seconds 0 are stored as the single text "00:20:00", which the query
  // below reads back.
  page.Text2[1].set_text("0");
  page.Text2[2].set_text("20");
  page.Text2[3].set_text("0");

  window->Text1[1].set_text("Lecture45");
  EXPECT_TRUE(window->Cmd_save.enabled());
  window->Cmd_save.press();
  ASSERT_EQ(window->List1.list_count(), 1);
  // A row's text is the three-digit number, the padding, the name, a tab and the date.
  EXPECT_THAT(window->List1.list(0), StartsWith("001" + window->library().id_pad() + "Lecture45\t2026-12-14"));
  // Storing clears the name box and moves the number on from 1 to 2, ready for the next preset.
  EXPECT_EQ(window->Text1[1].text(), "");
  EXPECT_EQ(window->Text1[0].text(), "2");
  EXPECT_EQ(velmora("oftentime_change"), "True");
  auto row = db().query("select timeall from clocksetting where clockname = 'Lecture45'");
  ASSERT_TRUE(row.ok());
  ASSERT_EQ(row->size(), 1U);
  EXPECT_EQ((*row)[0][0].text(), "00:20:00");

  // The page changes; a double-click on the preset puts its values back.
  page.Text2[2].set_text("45");
  double_click_preset(0);
  EXPECT_EQ(page.Text2[1].text(), "0");
  EXPECT_EQ(page.Text2[2].text(), "20");
  EXPECT_EQ(page.Text2[3].text(), "0");
}

TEST_F(LibraryWindowTest, AppliedValuesLandInTheStandardPageControls) {
  // Traced through the row: "01:30:05" splits into 1, 30 and 5; "10001" switches on Option1[0] and
  // Option1[4], the positions of its ones; the leading 2 of "220080" becomes the index of Combo3;
  // and the picture field splits at its backslash into the file name 01.gif and the back colour
  // -2147483643.
  insert_preset("讲课A", "01:30:05", "11110110011011111111111111", "10001", "DS-Digital", "220080",
                "01.gif\\-2147483643");
  Settings_Standard& page = open_library_from<Settings_Standard>(2);
  // Remembered before the preset is applied, because the check below is that this box keeps its
  // value, whatever it was. The simple page gets the same flag string in the next test and does
  // take it over.
  const int second_screen = page.Check1[3].value();
  // No picture on the page (and none for the digital face to put back):
  // hide time holds only when the preset's picture is written before it.
  page.Text1[5].set_text("");
  main().record.picturename.clear();
  double_click_preset(0);

  EXPECT_EQ(page.Text2[1].text(), "1");
  EXPECT_EQ(page.Text2[2].text(), "30");
  EXPECT_EQ(page.Text2[3].text(), "5");
  EXPECT_EQ(page.Text2[4].text(), "60");
  EXPECT_EQ(page.Text2[6].text(), "15");
  EXPECT_EQ(page.Check1[3].value(), second_screen) << "the second screen belongs to the machine";
  EXPECT_EQ(page.Check1[2].value(), 1);
  EXPECT_TRUE(page.Option1[0].value());
  EXPECT_TRUE(page.Option1[4].value());
  EXPECT_EQ(page.Combo1.list_index(), 1);
  EXPECT_EQ(page.Text1[2].text(), "");
  EXPECT_EQ(page.Text2[7].text(), "0");
  EXPECT_EQ(page.Combo2.list_index(), 2);
  EXPECT_EQ(page.Text1[3].text(), "tip.png");
  // The font stored as DS-Digital appears in the combo under its display name.
  EXPECT_EQ(page.Combo4.text(), "LCD数码");
  EXPECT_EQ(page.Combo3.list_index(), 2);
  EXPECT_EQ(page.Combo5.list_index(), 0);
  EXPECT_EQ(page.Combo6.list_index(), 8);
  EXPECT_EQ(page.Combo7.list_index(), 0);
  EXPECT_EQ(page.Text1[5].text(), "01.gif");
  EXPECT_EQ(page.Text1[5].back_color(), -2147483643);
  EXPECT_EQ(page.Check5.value(), 1) << "the picture came first, so hide time stays";
  EXPECT_EQ(page.Text1[6].text(), "40");
  EXPECT_EQ(page.Text1[7].back_color(), 255);
  EXPECT_EQ(page.Text1[8].back_color(), 65280);
  EXPECT_EQ(page.Text4[0].text(), "a.wav");
  EXPECT_EQ(page.Text4[2].text(), "c.wav");
  EXPECT_EQ(page.Text5[1].text(), "提醒");
  EXPECT_EQ(page.Text5[2].text(), "时间到");
}

TEST_F(LibraryWindowTest, AppliedValuesLandInTheSimplePageAndItsPanel) {
  // This picture field starts with the backslash, so the name part is empty and only the colour
  // 16711680 follows. The page must show an empty picture box and still take the colour.
  insert_preset("短会", "00:10:00", "11110110011011111111111111", "10010", "Arial", "120080", "\\16711680");
  Settings_Simple& page = open_library_from<Settings_Simple>(3);
  EXPECT_EQ(about().Lab_set.caption(), "Settings_Simple");
  double_click_preset(0);

  EXPECT_EQ(page.Text2[2].text(), "10");
  EXPECT_EQ(page.Check1[3].value(), 1) << "the simple page takes the second-screen flag";
  EXPECT_EQ(page.Combo3.list_index(), 1);
  EXPECT_EQ(page.Text1[5].text(), "");
  EXPECT_EQ(page.Text1[5].back_color(), 16711680);
  EXPECT_EQ(page.Check5[0].value(), 0);
  // simple_set copied the full controls into the panel.
  EXPECT_EQ(page.Check5[1].value(), page.Check4[1].value());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(page.Check7[i].value(), page.Check3[i].value()) << i;
}

TEST_F(LibraryWindowTest, OtherTabsTakeThePresetNameAndLeaveThePageAlone) {
  Settings_Standard& page = open_library_from<Settings_Standard>(2);
  ASSERT_TRUE(store("早会"));
  // 33 differs from the stored minutes, so a double-click that wrongly applied the preset to the
  // page would overwrite it and be noticed.
  page.Text2[2].set_text("33");

  // The argument counts tabs from 0 while the panels count from 1: clicking 1 shows Picture1[2].
  // On this tab and the next, a double-click copies the preset's name into the tab's own box.
  window->Image1_Click(1);
  EXPECT_TRUE(window->Picture1[2].visible());
  EXPECT_EQ(window->Text2[0].text(), "1");
  double_click_preset(0);
  EXPECT_EQ(window->Text2[2].text(), "早会");
  EXPECT_EQ(page.Text2[2].text(), "33");

  window->Image1_Click(2);
  EXPECT_TRUE(window->List3.visible());
  EXPECT_FALSE(window->List2.visible());
  EXPECT_EQ(window->Text5[0].text(), "1");
  EXPECT_EQ(window->Text5[2].text(), "");
  double_click_preset(0);
  EXPECT_EQ(window->Text5[2].text(), "早会");
  EXPECT_EQ(page.Text2[2].text(), "33");
}

TEST_F(LibraryWindowTest, SecondTimingsAreEnteredForASlideOrEveryPresentation) {
  open_library_from<Settings_Standard>(2);
  ASSERT_TRUE(store("早会"));
  window->Image1_Click(2);
  // A missing end mode shows and stores 0.
  EXPECT_EQ(window->Combo1.list_count(), 3);
  EXPECT_EQ(window->Combo1.list_index(), 0);
  EXPECT_EQ(velmora("second_Record"), "0");

  // 1000 is just past the upper limit of 999, so the box falls back to 1 and the range message
  // appears.
  window->Text5[0].set_text("1000");
  EXPECT_EQ(window->Text5[0].text(), "1");
  EXPECT_THAT(message_texts(), ::testing::Contains("取值范围1-999之间"));
  window->Text5[0].set_text("7");
  // The scroll bar runs opposite to the number: its value is 1000 minus the slide, so 7 gives 993.
  EXPECT_EQ(window->VScrol1.value(), 993);

  double_click_preset(0);
  // A preset alone isn't enough to enter a timing. Ticking Check2 stands in for the file name: the
  // file box is disabled, the button becomes enabled, and the row is stored with an empty
  // filename.
  EXPECT_FALSE(window->Command1[1].enabled());
  window->Check2.set_value(1);
  EXPECT_FALSE(window->Text5[1].enabled());
  EXPECT_TRUE(window->Command1[1].enabled());
  window->Command1[1].press();
  ASSERT_EQ(window->List3.list_count(), 1);
  EXPECT_THAT(window->List3.list(0), StartsWith("007"));
  auto rows = db().query("select ID, filename, clockname from twoclock");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 1U);
  EXPECT_EQ((*rows)[0][0].text(), "7");
  EXPECT_EQ((*rows)[0][1].text(), "");
  EXPECT_EQ((*rows)[0][2].text(), "早会");
}

TEST_F(LibraryWindowTest, TheFocusGoesToTheBoxOfTheNextEntry) {
  open_library_from<Settings_Standard>(2);
  // After a store and after a taken name, the next name is typed into the
  // name box, never into the list.
  const char* const names[] = {"早会", "早会"};
  for (const char* name : names) {
    // The focus is put on the list first, so the check can't pass merely because the name box
    // still had it.
    window->List1.set_focus();
    window->Text1[1].set_text(name);
    window->Cmd_save.press();
    EXPECT_TRUE(window->Text1[1].has_focus()) << "after storing '" << name << "'";
  }
  ASSERT_EQ(window->List1.list_count(), 1);

  // A second timing for a file that has a special timing goes back to the
  // file name.
  window->Image1_Click(1);
  double_click_preset(0);
  // The answer has to be queued before the picker button is pressed. Command1[0] then records
  // a.pptx as a special-timing file, which is what makes the second timing below collide with it.
  s.fake_dialogs().open_answers.push_back({"/talks/a.pptx"});
  window->Command8[0].press();
  window->Command1[0].press();
  window->Image1_Click(2);
  double_click_preset(0);
  window->Text5[1].set_text("a.pptx");
  window->List1.set_focus();
  window->Command1[1].press();
  EXPECT_THAT(message_texts(), ::testing::Contains("【a.pptx】已录入特殊计时文件"));
  EXPECT_TRUE(window->Text5[1].has_focus());
}

TEST_F(LibraryWindowTest, PickedNamesHoldingABackslashAreRefused) {
  open_library_from<Settings_Standard>(2);
  window->Image1_Click(1);
  // Several picked names are joined with a backslash into one text, so a name that contains one
  // would read back as two files. One such name refuses the whole pick: a.pptx isn't taken either.
  s.fake_dialogs().open_answers.push_back({"/talks/a.pptx", "/talks/x\\y.pptx"});
  window->Command8[0].press();
  EXPECT_EQ(window->Text2[1].text(), "");
  EXPECT_EQ(message_texts().back(), kNoBackslashInName);
}

TEST_F(LibraryWindowTest, MovesAndDeletesKeepTheListInStoredOrder) {
  open_library_from<Settings_Standard>(2);
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(store(name)) << name;

  click_row(window->List1, 2);
  // The order goes a b c d, then a c b d. The next up gives c a b d, and the two downs bring back
  // a c b d and then a b c d. The selection travels with the moved row, which is why the presses
  // need no new click between them.
  window->Cmd_up.press();
  EXPECT_THAT(shown(), ElementsAre("a", "c", "b", "d"));
  EXPECT_EQ(stored(), shown());
  EXPECT_TRUE(window->List1.selected(1));
  EXPECT_EQ(window->List1.list_index(), 1);
  window->Cmd_up.press();
  window->Cmd_down.press();
  window->Cmd_down.press();
  EXPECT_THAT(shown(), ElementsAre("a", "b", "c", "d"));
  EXPECT_EQ(stored(), shown());

  // Rows 0 and 2 selected, "确定删除数据吗？" answered Yes.
  click_row(window->List1, 0);
  // This adds row 2 to the selection without clearing row 0, so a and c are deleted together.
  window->List1.set_selected(2, true);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  window->Cmd_del.press();
  EXPECT_THAT(shown(), ElementsAre("b", "d"));
  EXPECT_EQ(stored(), shown());
  // The remaining rows are renumbered without gaps: b becomes 001 and d, formerly 004, becomes
  // 002.
  EXPECT_THAT(window->List1.list(0), StartsWith("001"));
  EXPECT_THAT(window->List1.list(1), StartsWith("002"));
  EXPECT_TRUE(window->List1.selected(0));

  // A preset a special-timing file uses stays, and its user is named.
  ASSERT_TRUE(db().execute("insert into file_list values (1, 'talk.pptx', 'd', '')").ok());
  click_row(window->List1, 1);
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  window->Cmd_del.press();
  EXPECT_THAT(shown(), ElementsAre("b", "d"));
  EXPECT_EQ(stored(), shown());
  EXPECT_THAT(message_texts(), ::testing::Contains(::testing::HasSubstr("特殊计时文件【talk.pptx】")));
}

// An install folder nobody may write (immutable, which stops root too): the
// stored presets are listed all the same, and a move is refused with the
// file named, the list staying in stored order.
TEST_F(LibraryWindowTest, AnInstallFolderThatCannotBeWrittenListsThePresetsAndRefusesAMove) {
  open_library_from<Settings_Standard>(2);
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(store(name)) << name;
  // The presets are stored and the window dropped while the folder can still be written; the
  // window opened afterwards must read its list with the folder frozen.
  window.reset();
  zorvia::test::UnwritableFolder frozen(s.install_folder());
  if (!frozen.ok()) GTEST_SKIP() << "no folder here can be made unwritable: " << frozen.why();
  // Earlier messages are cleared so that the checks below see only what opening and moving
  // produce.
  s.fake_message_boxes().clear();
  main().show_preset_library();
  ASSERT_NE(window, nullptr);
  EXPECT_THAT(shown(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(window->List1.list_count(), 3);
  EXPECT_TRUE(message_texts().empty()) << message_texts().front();

  click_row(window->List1, 1);
  window->Cmd_up.press();
  // The rows in memory must stay unchanged too, not just the table; otherwise the list would show
  // an order that was never stored.
  EXPECT_THAT(shown(), ElementsAre("a", "b", "c"));
  EXPECT_EQ(stored(), shown());
  EXPECT_THAT(message_texts(),
              ElementsAre("文件不能写入，本次修改没有保存：\r\r" + s.install_file("testData.db").string()));
}

// A move in a list longer than the window shows the two rows moved and
// leaves the list scrolled where the user had it.
TEST_F(LibraryWindowTest, AMoveLeavesTheListWhereTheUserScrolledIt) {
  open_library_from<Settings_Standard>(2);
  constexpr int kPresets = 80;
  for (int i = 0; i < kPresets; ++i) ASSERT_TRUE(store("p" + std::to_string(i)));
  // The scroll bar has a usable range only once the view is laid out, so the window is shown and
  // pending events are processed before its value is read.
  window->show();
  auto& view = *qobject_cast<QListView*>(window->List1.widget());
  click_row(window->List1, 40);
  view.scrollTo(view.model()->index(40, 0), QAbstractItemView::PositionAtCenter);
  QCoreApplication::processEvents();
  const int scrolled = view.verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0) << "the list must be longer than the window";

  window->Cmd_down.press();
  QCoreApplication::processEvents();
  EXPECT_EQ(shown()[40], "p41");
  EXPECT_EQ(shown()[41], "p40");
  // Compares the control's text with the library's row for the whole list, so a redraw that
  // touched the wrong rows is caught as well as the two that moved.
  for (int i = 0; i < kPresets; ++i) {
    EXPECT_EQ(window->List1.list(i), window->library().List1.rows[static_cast<std::size_t>(i)].text) << i;
  }
  EXPECT_EQ(window->List1.list_index(), 41);
  EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(LibraryWindowTest, SearchFiltersTheCurrentListAndUntickingBringsAllBack) {
  open_library_from<Settings_Standard>(2);
  for (const char* name : {"早会", "晚会", "100%"}) ASSERT_TRUE(store(name)) << name;
  window->Check1.set_value(1);
  EXPECT_TRUE(window->Text4.visible());
  click_row(window->List1, 0);
  window->Text4.set_text("晚");
  ASSERT_EQ(window->List1.list_count(), 1);
  // The filtered row keeps its stored number 002 and isn't renumbered to its place in the result.
  EXPECT_THAT(window->List1.list(0), StartsWith("002"));
  // Unticking hides the search box, empties it and lists the three presets again.
  window->Check1.set_value(0);
  EXPECT_FALSE(window->Text4.visible());
  EXPECT_EQ(window->Text4.text(), "");
  EXPECT_EQ(window->List1.list_count(), 3);
}

TEST_F(LibraryWindowTest, ExportsTheCurrentTableIntoANewWorkbook) {
  open_library_from<Settings_Standard>(2);
  // current_list decides which table is exported. List3 has no rows yet, so this first call ends
  // in a message.
  window->library().current_list = "List3";
  window->out_Click();
  EXPECT_THAT(message_texts(), ::testing::Contains("没有记录可导出"));

  ASSERT_TRUE(store("早会"));
  window->library().current_list = "List1";
  window->out_Click();
  int workbooks = 0;
  for (const auto& e : std::filesystem::directory_iterator(s.install_folder())) {
    if (e.path().extension() == ".xlsx") ++workbooks;
  }
  // Exactly one workbook also shows that the refused export before it left none behind.
  EXPECT_EQ(workbooks, 1);
}

TEST_F(LibraryWindowTest, PickersTakeFileNamesWithoutTheirFolder) {
  open_library_from<Settings_Standard>(2);
  auto& answers = s.fake_dialogs().open_answers;
  window->Image1_Click(1);
  answers.push_back({"/talks/Quarterly review.pptx"});
  window->Command8[0].press();
  EXPECT_EQ(window->Text2[1].text(), "Quarterly review.pptx");
  EXPECT_TRUE(window->Text2[1].locked());
  answers.push_back(std::vector<std::string>{"/talks/a.pptx", "/talks/b.ppsx"});
  window->Command8[0].press();
  EXPECT_EQ(window->Text2[1].text(), "a.pptx\\b.ppsx");
  // No answer is queued for this press, which acts as a cancelled dialog: the box is unlocked
  // again for typing.
  window->Command8[0].press();  // cancelled
  EXPECT_FALSE(window->Text2[1].locked());
  EXPECT_EQ(message_texts().back(), "没有选择文件。");

  window->Image1_Click(2);
  // The same two files that the special-timing tab accepts are refused here, because a second
  // timing belongs to a single file; the box stays empty.
  answers.push_back(std::vector<std::string>{"/talks/a.pptx", "/talks/b.ppsx"});
  window->Command8[1].press();
  EXPECT_EQ(window->Text5[1].text(), "");
  EXPECT_EQ(message_texts().back(), "二次计时请只选择一个文件");
  answers.push_back({"/talks/b.ppsx"});
  window->Command8[1].press();
  EXPECT_EQ(window->Text5[1].text(), "b.ppsx");
}

TEST_F(LibraryWindowTest, HelpOpensTheTopicOfTheTabOnShow) {
  const auto page = s.install_folder() / "Zorvia.chm" / "4.6、特殊计时.htm";
  std::filesystem::create_directories(page.parent_path());
  std::ofstream(page) << "<html></html>";
  open_library_from<Settings_Standard>(2);
  // The launcher is told that an application for text/html exists before the help label is
  // clicked.
  s.fake_launcher().applications.insert("text/html");
  window->Lab_help.on_click();
  window->Image1_Click(2);
  window->Lab_help.on_click();
  const auto& opens = s.fake_launcher().opens;
  ASSERT_EQ(opens.size(), 2U);
  EXPECT_EQ(opens[0], page.string());
  // The first tab opens the topic by its plain path, the third adds a fragment for its section.
  // Parsing the second as a URL allows path and fragment to be compared separately, whatever
  // escaping the text uses.
  const QUrl second(QString::fromStdString(opens[1]));
  EXPECT_EQ(second.toLocalFile().toStdString(), page.string());
  EXPECT_EQ(second.fragment().toStdString(), "_4.6.3、二次计时");
}

// Runs without the fixture, since the services must be created with false before the program
// starts. Startup still reaches the shown state; the window's load() then reports the missing
// database and leaves an empty list, with the numbers on both tabs at 1.
TEST(LibraryWindowMissingDatabase, OpensEmptyAfterItsMessage) {
  platform::FakeServices s{false};
  Program program;
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  Frm_offtensetting_two w(*program.window);
  w.load();
  ASSERT_FALSE(s.fake_message_boxes().calls().empty());
  EXPECT_EQ(s.fake_message_boxes().calls().back().text, "testData.db文件不存在，请保存程序的完整性");
  EXPECT_EQ(w.List1.list_count(), 0);
  EXPECT_EQ(w.Text1[0].text(), "1");
  EXPECT_EQ(w.Text2[0].text(), "1");
}

TEST(LibraryTabStops, FollowTheScreenResolution) {
  struct Case {
    int ppi;
    std::array<int, 2> stops;
  };
  // 96 and 144 ppi share one pair of stops and 120 has its own. Other values, whether below (72)
  // or above (168, 192), give zeros.
  for (const Case& c : {Case{96, {145, 230}}, Case{120, {140, 216}}, Case{144, {145, 230}}, Case{168, {0, 0}},
                        Case{192, {0, 0}}, Case{72, {0, 0}}}) {
    EXPECT_EQ(library_tab_stops(c.ppi), c.stops) << c.ppi;
  }
}

}  // namespace
}  // namespace settings::testing
