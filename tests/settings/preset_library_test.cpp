/*
 * Drives the preset library through its button and list handlers and compares three things after a
 * step: the rows in testData.db, the rows the window lists, and the messages shown. The fixture
 * opens one library on fake services, and its helpers read the database over connections of their
 * own, so a check sees what was stored and not what the window remembers. Several tests change
 * tables with plain SQL behind the window; such rows show only after a reload, by Form_Load or by
 * a search. The registry value oftentime_change tells the clock to reload, so tests also check
 * that it is raised after a change and left alone after a refusal.
 */
#include "settings/preset_library.h"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "settings/settings_entry.h"

namespace settings {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
namespace db = platform::database;

// A preset library on a real testData.db in a temporary install folder.
class PresetLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The date is set before anything is stored, because the tests expect 2026-12-14 as the date
    // of each preset they add.
    s.vclock().set_local({2026, 12, 14, 9, 30, 0});
    lib.Form_Load();
  }

  db::Connection connect() {
    auto c = s.open_database(s.connection_text());
    EXPECT_TRUE(c.ok()) << c.message();
    return std::move(c).value();
  }
  // Goes around the library: the lists in the window keep their old rows until they are filled
  // again.
  void exec(const std::string& sql, const db::Params& p = {}) {
    auto r = connect().execute(sql, p);
    ASSERT_TRUE(r.ok()) << sql << ": " << r.message();
  }
  // (name, ID) of a table in stored order.
  std::vector<std::pair<std::string, long long>> stored(const std::string& table, const std::string& name_col) {
    // Table and column names are joined into the text because SQL parameters can only stand for
    // values. Rows with equal IDs come in rowid order, which keeps the result definite even for a
    // table that holds duplicates.
    std::vector<std::pair<std::string, long long>> out;
    auto rows = connect().query("select " + name_col + ", ID from " + table + " order by ID, rowid");
    EXPECT_TRUE(rows.ok());
    for (const db::Row& r : *rows) out.emplace_back(r[0].text(), *r[1].integer());
    return out;
  }
  // The same as the list shows it.
  static std::vector<std::pair<std::string, long long>> shown(const LibraryList& l) {
    // LibraryRow keeps its number as a floating-point value; the cast gives the same pair type as
    // stored(), so the two can be compared directly.
    std::vector<std::pair<std::string, long long>> out;
    for (const LibraryRow& r : l.rows) out.emplace_back(r.name, static_cast<long long>(r.number));
    return out;
  }
  // Types a name and remark and presses the save button with a capture that succeeds with the
  // default settings. The result is true only if the list grew by exactly one row, so a refusal
  // shows as false. The number box is not touched: the library has to keep it at the next free
  // number.
  bool store_preset(const std::string& name, const std::string& remark = "") {
    lib.Text1[1] = name;
    lib.Text1[3] = remark;
    const std::size_t before = lib.List1.size();
    lib.Cmd_save_Click([](common::ClockSettings& v) {
      v = common::default_clock_settings();
      return Capture::captured;
    });
    return lib.List1.size() == before + 1;
  }
  std::string flieall() { return common::ini_access(s, "readpart", common::kTimeData, "flieall", "file", "<none>"); }
  std::string velmora(const std::string& name) {
    auto v = s.registry().shell_read("HKCU\\Velmora\\" + name);
    // An absent value reads as a word of its own, so a test can delete the flag first and then
    // tell whether a step raised it again.
    return v ? common::value_text(*v) : "<missing>";
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }
  // Marks the rows and then clicks the first of them, which is how the library learns its current
  // list and row. The name must be that of the list passed in, and the rows must not be empty,
  // since the first one is read unconditionally.
  void select(LibraryList& l, std::initializer_list<int> rows, const char* name) {
    l.selected.assign(l.size(), false);
    for (int r : rows) l.selected[static_cast<std::size_t>(r)] = true;
    lib.list_click(name, *rows.begin());
  }

  // The library holds on to these services, so they are declared first and destroyed last.
  platform::FakeServices s;
  PresetLibrary lib{s, "   "};
};

// Names that go wrong when pasted into SQL, used as a LIKE pattern or split at a separator:
// quotes, percent and underscore, a comma, and a tab, which also parts the columns of a list line.
// The name of two spaces counts as a filled-in name and has to keep both.
const std::vector<std::string> kAwkwardNames = {
    "讲课A", "it's \"quoted\"", "100%", "a_b", "x,y", "两   个空", "  ", "Tab\tcut"};

TEST_F(PresetLibraryTest, StoredPresetsRoundTripWithUniqueIdsInListOrder) {
  for (const std::string& name : kAwkwardNames) ASSERT_TRUE(store_preset(name, "备注," + name)) << name;
  // Eight presets are stored, so the box for the next number shows 9.
  EXPECT_EQ(lib.Text1[0], std::to_string(kAwkwardNames.size() + 1));
  EXPECT_EQ(velmora("oftentime_change"), "True");

  // A fresh window lists them back exactly, numbered as stored.
  PresetLibrary again(s, "   ");
  again.Form_Load();
  ASSERT_EQ(again.List1.size(), kAwkwardNames.size());
  for (std::size_t i = 0; i < kAwkwardNames.size(); ++i) {
    const LibraryRow& r = again.List1.rows[i];
    EXPECT_EQ(r.number, static_cast<double>(i + 1));
    EXPECT_EQ(r.name, kAwkwardNames[i]);
    EXPECT_EQ(r.second, "2026-12-14");
    EXPECT_EQ(r.third, "备注," + kAwkwardNames[i]);
    // A stored name is reported as taken, including those with pattern characters.
    EXPECT_EQ(again.clocknotexist(kAwkwardNames[i]), false);
  }
  // A list line is the number padded to three digits, three spaces and the name, then the date and
  // the remark, each after a tab.
  EXPECT_EQ(again.List1.rows[0].text, "001   讲课A\t2026-12-14\t备注,讲课A");
  EXPECT_EQ(stored("clocksetting", "clockname"), shown(again.List1));
  // The stored row carries the captured settings in column order.
  auto row = connect().query("select * from clocksetting where clockname = ?", {"a_b"});
  ASSERT_TRUE(row.ok());
  // The query names no columns, so this pins their count and order: the total time is the fifth
  // one, at index 4. The lookup by name below checks that the label goes with the captured value.
  ASSERT_EQ((*row)[0].size(), 26u);
  EXPECT_EQ((*row)[0][4].text(), "00:15:00");
  EXPECT_EQ((*row)[0]["Fontselect"].text(), common::default_clock_settings().Fontselect);
}

TEST_F(PresetLibraryTest, RefusedStoresLeaveTableListAndInputRow) {
  ASSERT_TRUE(store_preset("ABC"));
  s.fake_message_boxes().clear();

  struct Case {
    const char* name;
    const char* number;
    Capture capture;
    const char* message;  // nullptr: the capture refused with its own boxes
  };
  // The stored name is ABC, so abc is refused as a duplicate regardless of case. An empty number,
  // a number with letters and a failed capture all end in the same general message. A refused
  // capture adds no box here, because the capture has already told the user why.
  const Case cases[] = {
      {"", "2", Capture::captured, "没有填写名称，请添加"},
      {"abc", "2", Capture::captured, "名称abc已录入，时钟名称不能重复"},
      {"new", "", Capture::captured, "受限制或操作系统是精简版本，不支持本功能"},
      {"new", "x7", Capture::captured, "受限制或操作系统是精简版本，不支持本功能"},
      {"new", "2", Capture::failed, "受限制或操作系统是精简版本，不支持本功能"},
      {"new", "2", Capture::refused, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name + std::string("/") + k.number);
    s.fake_message_boxes().clear();
    // The number and name are set anew for each case, so that what one refusal leaves in the boxes
    // cannot decide the next.
    lib.Text1[0] = k.number;
    lib.Text1[1] = k.name;
    // The record is filled even where the outcome is failed or refused: the library has to go by
    // the outcome and must not store a record just because it holds values.
    lib.Cmd_save_Click([&](common::ClockSettings& v) {
      v = common::default_clock_settings();
      return k.capture;
    });
    EXPECT_EQ(lib.List1.size(), 1u);
    // The typed name stays after a refusal, so the user can correct it and press save again.
    EXPECT_EQ(lib.Text1[1], k.name);
    if (k.message) {
      EXPECT_THAT(messages(), ElementsAre(k.message));
    } else {
      EXPECT_TRUE(messages().empty());
    }
  }
  EXPECT_EQ(stored("clocksetting", "clockname").size(), 1u);
}

TEST_F(PresetLibraryTest, LongNamesOnlyGetAdvice) {
  // Twelve Chinese characters bring the advice, while the eleven Latin letters below do not,
  // although both are longer than ten. The measure is therefore not a plain count of characters.
  // The preset is stored in both cases.
  ASSERT_TRUE(store_preset("十一个中文字符的时钟名称"));
  EXPECT_THAT(messages(), ElementsAre("建议时钟名称控制在10个字符以内"));
  s.fake_message_boxes().clear();
  ASSERT_TRUE(store_preset("abcdefghijk"));
  EXPECT_TRUE(messages().empty());
}

TEST_F(PresetLibraryTest, MovesExchangeNumbersWithAndWithoutSearch) {
  // Each store raises the reload flag, which is why it is deleted before the move: only then does
  // finding it afterwards prove that the move raised it.
  for (const char* n : {"p1", "p2", "p3", "p4", "p5"}) ASSERT_TRUE(store_preset(n));
  (void)s.registry().shell_delete("HKCU\\Velmora\\oftentime_change");

  // The third row up: the list and the table agree, the clock is told.
  select(lib.List1, {2}, "List1");
  // p3 goes from row 2 to row 1 by trading IDs with p2: p3 takes 2 and p2 takes 3. The selection
  // and current_row follow the moved preset, so pressing the button again carries the same one
  // further.
  lib.Cmd_up_Click();
  EXPECT_EQ(lib.List1.rows[1].text, "002   p3\t2026-12-14\t");
  EXPECT_EQ(lib.current_row, "1");
  EXPECT_THAT(lib.List1.selected, ElementsAre(false, true, false, false, false));
  EXPECT_EQ(stored("clocksetting", "clockname"), shown(lib.List1));
  EXPECT_THAT(shown(lib.List1), ElementsAre(std::pair<std::string, long long>{"p1", 1}, std::pair{std::string("p3"), 2LL},
                                            std::pair{std::string("p2"), 3LL}, std::pair{std::string("p4"), 4LL},
                                            std::pair{std::string("p5"), 5LL}));
  EXPECT_EQ(velmora("oftentime_change"), "True");
  // This second press brings p3 to the top; the third, after the boxes are cleared, has no row
  // above it and is refused.
  lib.Cmd_up_Click();
  s.fake_message_boxes().clear();
  lib.Cmd_up_Click();
  EXPECT_THAT(messages(), ElementsAre("已经是第一行了"));

  // In a search result the numbers have gaps; the two rows exchange theirs,
  // so the rows the search hides keep their own.
  lib.Check1_Click(true);
  lib.list_click("List1", 0);
  lib.Text4_Change("p");
  ASSERT_EQ(lib.List1.size(), 5u);
  lib.Text4_Change("4");
  ASSERT_EQ(lib.List1.size(), 1u);
  // Renaming p2 takes it out of the search for p while it keeps ID 3, so the rows still shown are
  // numbered 1, 2, 4 and 5.
  exec("update clocksetting set clockname = 'q2' where clockname = 'p2'");
  lib.Text4_Change("p");  // p3 (1), p1 (2), p4 (4), p5 (5)
  ASSERT_EQ(lib.List1.size(), 4u);
  select(lib.List1, {2}, "List1");
  // p4 moves above p1 and they trade 4 and 2. Numbering the visible rows 1 to 4 instead would give
  // p4 the 3 that the hidden q2 holds.
  lib.Cmd_up_Click();
  EXPECT_EQ(shown(lib.List1)[1], (std::pair<std::string, long long>{"p4", 2}));
  EXPECT_EQ(shown(lib.List1)[2], (std::pair<std::string, long long>{"p1", 4}));
  auto all = stored("clocksetting", "clockname");
  EXPECT_THAT(all, ElementsAre(std::pair<std::string, long long>{"p3", 1}, std::pair{std::string("p4"), 2LL},
                               std::pair{std::string("q2"), 3LL}, std::pair{std::string("p1"), 4LL},
                               std::pair{std::string("p5"), 5LL}));

  // Refusals change nothing.
  struct Refusal {
    const char* list;
    std::vector<int> selected;
    int focus;
    bool up;
    const char* message;
  };
  // Ending the search fills the lists from their tables again, so List1 has all five rows for the
  // refusals below.
  lib.Check1_Click(false);
  // With nothing selected the focused row counts: focus 4 is the last of five rows, so moving down
  // is refused. Two selected rows are refused whatever the focus is. List2 is empty here, and its
  // message depends on the direction, not on the list alone.
  const Refusal refusals[] = {
      {"List3", {}, 0, true, "二次计时文件不支持上下移动"},
      {"", {}, 0, true, "请先选中要移动的数据行"},
      {"List1", {0, 1}, 1, true, "上下移动请只选中一行数据"},
      {"List1", {}, 4, false, "已经是最后一行了"},
      {"List2", {}, -1, true, "没有录入特殊文件名称"},
      {"List2", {}, -1, false, "没有录入时钟名称"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    s.fake_message_boxes().clear();
    lib.current_list = r.list;
    lib.List1.selected.assign(lib.List1.size(), false);
    for (int i : r.selected) lib.List1.selected[static_cast<std::size_t>(i)] = true;
    lib.List1.focus = r.focus;
    r.up ? lib.Cmd_up_Click() : lib.Cmd_down_Click();
    EXPECT_THAT(messages(), ElementsAre(r.message));
    EXPECT_EQ(stored("clocksetting", "clockname"), all);
  }
}

// IDs with gaps (an older program, an interrupted store): the lists are
// numbered 1 to n as stored, so a new preset and a move keep the IDs unique
// and the order that was shown; the special-timing files likewise.
TEST_F(PresetLibraryTest, StoredIdsWithGapsAreClosedUpSoNewRowsAndMovesKeepTheOrder) {
  for (const char* n : {"p1", "p2", "p3", "p4"}) ASSERT_TRUE(store_preset(n));
  // Lifts p2, p3 and p4 from 2, 3 and 4 to 4, 5 and 6, so that 2 and 3 are free.
  exec("update clocksetting set ID = ID + 2 where ID > 1");
  exec("update clocksetting set ID = 4 where clockname = 'p2'");  // 1, 4, 5, 6
  exec("insert into file_list values (2, 'a.pptx', 'p1', ''), (7, 'b.pptx', 'p1', ''), (7, 'c.pptx', 'p1', '')");
  PresetLibrary again(s, "   ");
  // Loading closes the gaps in the tables too, not just in the window. Without that the next
  // preset, numbered as the count plus one, would get 5, which p3 already holds. The two files
  // that share ID 7 become 2 and 3 in the order they were inserted.
  again.Form_Load();
  using Ids = std::vector<std::pair<std::string, long long>>;
  EXPECT_EQ(shown(again.List1), (Ids{{"p1", 1}, {"p2", 2}, {"p3", 3}, {"p4", 4}}));
  EXPECT_EQ(stored("clocksetting", "clockname"), shown(again.List1));
  EXPECT_EQ(stored("file_list", "fliename"), (Ids{{"a.pptx", 1}, {"b.pptx", 2}, {"c.pptx", 3}}));

  again.Text1[1] = "p5";
  again.Cmd_save_Click([](common::ClockSettings& v) {
    v = common::default_clock_settings();
    return Capture::captured;
  });
  again.List1.selected.assign(again.List1.size(), false);
  again.List1.selected[2] = true;
  again.list_click("List1", 2);
  // p3 and p2 trade 3 and 2. The library opened afterwards shows the same order, so the move rests
  // on the table and not on the memory of this window.
  again.Cmd_up_Click();
  const Ids order{{"p1", 1}, {"p3", 2}, {"p2", 3}, {"p4", 4}, {"p5", 5}};
  EXPECT_EQ(shown(again.List1), order);
  EXPECT_EQ(stored("clocksetting", "clockname"), order);
  PresetLibrary reopened(s, "   ");
  reopened.Form_Load();
  EXPECT_EQ(shown(reopened.List1), order);
}

TEST_F(PresetLibraryTest, RenumberingIsAllOrNothing) {
  for (const char* n : {"a", "b", "c"}) ASSERT_TRUE(store_preset(n));
  // Another program removes the row the window still shows as b.
  exec("delete from clocksetting where clockname = 'b'");
  (void)s.registry().shell_delete("HKCU\\Velmora\\oftentime_change");
  // The window still lists b with ID 2, so the move needs two updates, and the one for b finds no
  // row. The update for c must not remain on its own: c keeps 3, and the clock is not told to
  // reload.
  select(lib.List1, {2}, "List1");
  lib.Cmd_up_Click();  // c would take 2 and b 3
  EXPECT_THAT(messages(), ElementsAre("找不到该记录"));
  EXPECT_THAT(stored("clocksetting", "clockname"),
              ElementsAre(std::pair<std::string, long long>{"a", 1}, std::pair{std::string("c"), 3LL}));
  EXPECT_EQ(velmora("oftentime_change"), "<missing>");
}

// Names that differ only in letter case (another program or a hand edit
// stored them; the name columns compare without case): each row is its own
// preset, so deleting, moving or applying one never touches the other.
TEST_F(PresetLibraryTest, NamesDifferingOnlyInCaseAreSeparatePresets) {
  using Ids = std::vector<std::pair<std::string, long long>>;
  // Uses SQL because the save button refuses a name that is already stored in another case. The
  // remarks r1 to r3 mark the rows, so a swap of settings between Talk and talk can be seen later.
  const auto fresh = [&] {
    exec("delete from clocksetting");
    exec("insert into clocksetting (ID, clockname, remark) values (1, 'Talk', 'r1'), (2, 'Other', 'r2'),"
         " (3, 'talk', 'r3')");
    lib.Form_Load();
    s.fake_message_boxes().clear();
  };
  enum class Step { del, up, down };
  struct Case {
    Step step;
    int row;
    Ids after;
  };
  // Row 0 is Talk, row 1 Other and row 2 talk. Deleting row 0 must leave talk, which a delete by
  // name without regard to case would also remove. Moving Other up and moving Talk down end in the
  // same order.
  const Case cases[] = {
      {Step::del, 0, {{"Other", 1}, {"talk", 2}}},
      {Step::del, 1, {{"Talk", 1}, {"talk", 2}}},
      {Step::del, 2, {{"Talk", 1}, {"Other", 2}}},
      {Step::up, 1, {{"Other", 1}, {"Talk", 2}, {"talk", 3}}},
      {Step::up, 2, {{"Talk", 1}, {"talk", 2}, {"Other", 3}}},
      {Step::down, 0, {{"Other", 1}, {"Talk", 2}, {"talk", 3}}},
      {Step::down, 1, {{"Talk", 1}, {"talk", 2}, {"Other", 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.step)) + " of row " + std::to_string(k.row));
    fresh();
    select(lib.List1, {k.row}, "List1");
    if (k.step == Step::del) {
      s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
      lib.Cmd_del_Click();
      EXPECT_THAT(messages(), ElementsAre("确定删除数据吗？"));
    } else {
      k.step == Step::up ? lib.Cmd_up_Click() : lib.Cmd_down_Click();
      EXPECT_THAT(messages(), ElementsAre());
    }
    EXPECT_EQ(stored("clocksetting", "clockname"), k.after);
    EXPECT_EQ(shown(lib.List1), k.after);
    PresetLibrary reopened(s, "   ");
    reopened.Form_Load();
    EXPECT_EQ(shown(reopened.List1), k.after);
    // Every row still carries its own settings.
    for (std::size_t i = 0; i < reopened.List1.size(); ++i) {
      // Loads each row by itself and compares its name and remark. A lookup that ignored case
      // could return the settings of Talk for talk, and the remark would then be r1 where r3 is
      // expected.
      reopened.List1.select_only(static_cast<int>(i));
      const auto row = reopened.Cmd_load_Click(0);
      ASSERT_TRUE(row) << i;
      EXPECT_EQ((*row)[1].text(), reopened.List1.rows[i].name);
      EXPECT_EQ((*row)[3].text(), std::string("r") + (reopened.List1.rows[i].name == "Talk"    ? "1"
                                                     : reopened.List1.rows[i].name == "Other" ? "2"
                                                                                               : "3"));
    }
  }

  // 录入 still refuses a name stored in any case.
  fresh();
  // The separate treatment applies to rows already in the table; a new name is still compared
  // without case.
  EXPECT_FALSE(store_preset("TALK"));
  EXPECT_THAT(messages(), ElementsAre("名称TALK已录入，时钟名称不能重复"));
}

// Presets whose names differ only in letter case: a file uses the preset
// its name picks (the exact case, else the first of another case), and
// only that one is kept as in use.
TEST_F(PresetLibraryTest, APresetIsInUseOnlyWhereAFileNamePicksIt) {
  struct Case {
    std::string label;
    std::string users;  // rows added to file_list and twoclock
    int row;            // of Talk, talk, TALK
    std::vector<std::string> told;
    std::vector<std::string> kept;
  };
  const std::string in_use = "时钟名称【TALK】被特殊计时文件【deck.txt】调用\r\r删除对应特殊计时文件后才能删除【TALK】";
  // A file that names TALK holds only the third preset, so Talk can go. The name tALK matches no
  // preset exactly and falls to the first that differs in case, which is Talk: that one is kept,
  // while talk can be deleted. An empty file name in twoclock stands for all presentations and is
  // shown with a text of its own.
  const Case cases[] = {
      {"another case's file", "insert into file_list values (1, 'deck.txt', 'TALK', '')", 0, {}, {"talk", "TALK"}},
      {"its own file", "insert into file_list values (1, 'deck.txt', 'TALK', '')", 2, {in_use},
       {"Talk", "talk", "TALK"}},
      {"another case's second timing", "insert into twoclock values (1, 'deck.txt', 'talk', '')", 2, {},
       {"Talk", "talk"}},
      {"a case no preset has picks the first", "insert into twoclock values (1, '', 'tALK', '')", 0,
       {"时钟名称【Talk】被二次计时文件【全部PPT二次计时】调用\r\r删除对应二次计时文件后才能删除【Talk】"},
       {"Talk", "talk", "TALK"}},
      {"and not the others", "insert into twoclock values (1, '', 'tALK', '')", 1, {}, {"Talk", "TALK"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    // All three tables are emptied, because the rows and users of the previous case would
    // otherwise decide what is in use in this one.
    exec("delete from clocksetting");
    exec("delete from file_list");
    exec("delete from twoclock");
    exec("insert into clocksetting (ID, clockname) values (1, 'Talk'), (2, 'talk'), (3, 'TALK')");
    exec(k.users);
    lib.Form_Load();
    s.fake_message_boxes().clear();
    select(lib.List1, {k.row}, "List1");
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    lib.Cmd_del_Click();
    // The question whether to delete comes before the check for users, so it heads the messages of
    // each case.
    std::vector<std::string> told = {"确定删除数据吗？"};
    told.insert(told.end(), k.told.begin(), k.told.end());
    EXPECT_EQ(messages(), told);
    std::vector<std::string> kept;
    for (const auto& [name, id] : stored("clocksetting", "clockname")) kept.push_back(name);
    EXPECT_EQ(kept, k.kept);
  }
}

TEST_F(PresetLibraryTest, PresetInUseIsKeptAndItsFirstUserNamed) {
  for (const char* n : {"free", "byfile", "byall", "both"}) ASSERT_TRUE(store_preset(n));
  exec("insert into file_list values (1, 'first.pptx', 'byfile', ''), (2, 'second.pptx', 'byfile', ''),"
       " (3, 'b.pptx', 'both', '')");
  exec("insert into twoclock values (3, '', 'byall', ''), (5, 'c.pptx', 'both', '')");
  lib.Form_Load();
  // The rows are handled from the last to the first, hence both, byall and byfile in the messages.
  // A preset with users in both tables gets one box for each table, but only the first of the two
  // files is named for byfile. Only free has no user; once it is gone, the others close up from 2,
  // 3 and 4 to 1, 2 and 3.
  select(lib.List1, {0, 1, 2, 3}, "List1");
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  lib.Cmd_del_Click();
  EXPECT_THAT(messages(),
              ElementsAre("确定删除数据吗？",
                          "时钟名称【both】被特殊计时文件【b.pptx】调用\r\r删除对应特殊计时文件后才能删除【both】",
                          "时钟名称【both】被二次计时文件【c.pptx】调用\r\r删除对应二次计时文件后才能删除【both】",
                          "时钟名称【byall】被二次计时文件【全部PPT二次计时】调用\r\r删除对应二次计时文件后才能删除【byall】",
                          "时钟名称【byfile】被特殊计时文件【first.pptx】调用\r\r删除对应特殊计时文件后才能删除【byfile】"));
  EXPECT_THAT(stored("clocksetting", "clockname"),
              ElementsAre(std::pair<std::string, long long>{"byfile", 1}, std::pair{std::string("byall"), 2LL},
                          std::pair{std::string("both"), 3LL}));
  EXPECT_EQ(stored("clocksetting", "clockname"), shown(lib.List1));
  // The kept row nearest the end stays selected.
  EXPECT_THAT(lib.List1.selected, ElementsAre(false, false, true));
}

// A testData.db made read-only by its owner (the tests run as root, whom the
// system would let write): every change of the library is refused, the
// window shows what is stored, the message names the file, and the log
// gets one line for the step.
TEST_F(PresetLibraryTest, AReadOnlyDatabaseRefusesEveryStepAndTheWindowShowsWhatIsStored) {
  for (const char* n : {"P1", "P2", "P3"}) ASSERT_TRUE(store_preset(n));
  exec("insert into file_list values (1, 'a.pptx', 'P1', ''), (2, 'b.pptx', 'P1', '')");
  // The files were added by SQL, so the window needs this load before the steps can select rows in
  // List2.
  lib.Form_Load();
  const auto presets = stored("clocksetting", "clockname");
  const auto files = stored("file_list", "fliename");
  const std::filesystem::path file = s.install_file("testData.db");
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  (void)s.registry().shell_delete("HKCU\\Velmora\\oftentime_change");
  const std::string refusal = "文件不能写入，本次修改没有保存：\r\r" + file.string();
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The steps run one after another on the same window without being reset. That works only
  // because each refusal has to leave the tables and lists as they were, and so a change that
  // slips through also shows up in the steps that follow.
  const Step steps[] = {
      {"上移 of P2",
       [&] {
         select(lib.List1, {1}, "List1");
         lib.Cmd_up_Click();
       }},
      {"下移 of P2",
       [&] {
         select(lib.List1, {1}, "List1");
         lib.Cmd_down_Click();
       }},
      {"上移 of a file",
       [&] {
         select(lib.List2, {1}, "List2");
         lib.Cmd_up_Click();
       }},
      {"删除 of P2 and P3",
       [&] {
         select(lib.List1, {1, 2}, "List1");
         s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
         lib.Cmd_del_Click();
       }},
      {"删除 of a file",
       [&] {
         select(lib.List2, {0}, "List2");
         s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
         lib.Cmd_del_Click();
       }},
      {"录入 of P4", [&] { EXPECT_FALSE(store_preset("P4")); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.fake_message_boxes().clear();
    s.fake_log().clear();
    step.run();
    // Only the last message is compared, since the delete steps ask their question first.
    EXPECT_EQ(messages().back(), refusal);
    EXPECT_EQ(stored("clocksetting", "clockname"), presets);
    EXPECT_EQ(stored("file_list", "fliename"), files);
    EXPECT_EQ(shown(lib.List1), presets);
    EXPECT_EQ(shown(lib.List2), files);
    EXPECT_EQ(s.fake_log().lines().size(), 1u);
    EXPECT_TRUE(s.fake_log().contains(file.string()));
    // No step changed anything, so the clock must not be told to reload.
    EXPECT_EQ(velmora("oftentime_change"), "<missing>");
  }
}

TEST_F(PresetLibraryTest, FailedLookupDeletesNothing) {
  for (const char* n : {"a", "b"}) ASSERT_TRUE(store_preset(n));
  // The query for second timings can no longer find its column. As the library then cannot tell
  // whether a preset is in use, it has to keep both rows and not take the failed query for an
  // empty answer.
  exec("alter table twoclock rename column clockname to preset");
  select(lib.List1, {0, 1}, "List1");
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  lib.Cmd_del_Click();
  EXPECT_THAT(messages(), ElementsAre("确定删除数据吗？", "请使用最新版本的程序"));
  EXPECT_EQ(stored("clocksetting", "clockname").size(), 2u);
  EXPECT_EQ(lib.List1.size(), 2u);
}

TEST_F(PresetLibraryTest, DeletingInASearchRenumbersTheWholeTable) {
  for (const char* n : {"x1", "y2", "x3", "y4", "x5"}) ASSERT_TRUE(store_preset(n));
  // A search filters the current list, so one has to be clicked before any text is typed.
  lib.list_click("List1", 0);
  lib.Check1_Click(true);
  lib.Text4_Change("x");
  ASSERT_EQ(lib.List1.size(), 3u);
  // The search shows x1, x3 and x5, so row 1 is x3, which has ID 3 in the table. After the delete
  // the search is off, the list shows the whole table, and y4 and x5 have moved from 4 and 5 to 3
  // and 4, though the search had hidden y4.
  select(lib.List1, {1}, "List1");  // x3
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  lib.Cmd_del_Click();
  EXPECT_FALSE(lib.Check1);
  EXPECT_THAT(stored("clocksetting", "clockname"),
              ElementsAre(std::pair<std::string, long long>{"x1", 1}, std::pair{std::string("y2"), 2LL},
                          std::pair{std::string("y4"), 3LL}, std::pair{std::string("x5"), 4LL}));
  EXPECT_EQ(stored("clocksetting", "clockname"), shown(lib.List1));
  EXPECT_THAT(lib.List1.selected, ElementsAre(true, false, false, false));
}

TEST_F(PresetLibraryTest, TheNameBoxTakesTheFocusAfterEachPresetStep) {
  using Focus = PresetLibrary::EntryFocus;
  const struct Case {
    const char* name;
    bool stored;
  } cases[] = {{"", false}, {"早会", true}, {"早会", false}};
  for (const Case& c : cases) {
    // Reset before each press, so that the focus set by the previous case cannot pass for the
    // result of this one. The three cases are an empty name, a new name and a duplicate.
    lib.entry_focus = Focus::unchanged;
    EXPECT_EQ(store_preset(c.name), c.stored) << c.name;
    EXPECT_EQ(lib.entry_focus, Focus::preset_name) << c.name;
  }
}

TEST_F(PresetLibraryTest, WritesThatFailSaySoAndRaiseNoFlag) {
  // TimeData.db cannot be replaced, for root too: a folder stands in its way.
  const auto timedata = s.install_file("TimeData.db");
  std::filesystem::remove(timedata);
  // The folder is given a folder inside it because an empty one could still be removed or
  // replaced; with content it blocks the write whatever rights the user has.
  std::filesystem::create_directories(timedata / "held");
  ASSERT_TRUE(store_preset("讲课"));
  s.fake_message_boxes().clear();
  lib.Text2[1] = "a.pptx";
  lib.Text2[2] = "讲课";
  lib.Command1_Click(0);
  EXPECT_EQ(messages(), std::vector<std::string>{kSaveFailed}) << "the list of timed files was not rebuilt";

  s.fake_message_boxes().clear();
  // Both kinds of registry failure are switched on, so the choice cannot be saved by one way when
  // the other fails.
  s.registry().set_shell_failing(true);
  s.registry().set_writes_failing(true);
  lib.Combo1_Click(2);
  EXPECT_EQ(messages(), std::vector<std::string>{kSaveFailed});
  EXPECT_EQ(velmora("second_Record"), "<missing>");
}

TEST_F(PresetLibraryTest, SpecialFilesAndSecondTimingsKeepTheirRulesAndFlieall) {
  ASSERT_TRUE(store_preset("讲课"));
  // Several files in one entry; an empty part is a name of its own.
  lib.Text2[1] = "a.pptx\\it's 100%_x,y.pptx\\演示.pptx";
  lib.Text2[2] = "讲课";
  lib.Text2[3] = "r";
  lib.Command1_Click(0);
  EXPECT_EQ(flieall(), "a.pptx,it's 100%_x,y.pptx,演示.pptx");
  EXPECT_EQ(lib.Text2[0], "4");

  // A second timing for one file and for every presentation.
  lib.Text5[0] = "3";
  lib.Text5[1] = "c.pptx";
  lib.Text5[2] = "讲课";
  lib.Command1_Click(1);
  // With this box ticked the timing is for every presentation and is stored without a file name.
  // That empty name comes last in the list of timed files, which is why the text ends in a comma.
  lib.Check2 = true;
  lib.Text5[2] = "讲课";
  lib.Command1_Click(1);
  EXPECT_EQ(flieall(), "a.pptx,it's 100%_x,y.pptx,演示.pptx,c.pptx,");
  EXPECT_EQ(lib.List3.size(), 2u);

  s.fake_message_boxes().clear();
  struct Refusal {
    int button;
    std::string files, slide;
    bool every;
    std::string message;
  };
  // A file may be in one of the two lists only, so a.pptx is refused as a second timing and c.pptx
  // as a special file. Names are compared without case, as A.PPTX shows. Slide 3 is taken once for
  // c.pptx and once for all presentations, and each has its own message. An empty or non-numeric
  // slide gets the general one.
  const Refusal refusals[] = {
      {0, "A.PPTX", "", false, "文件【A.PPTX】已录入"},
      {0, "c.pptx", "", false, "文件【c.pptx】二次计时已录入"},
      {1, "", "5", false, "【a.pptx】已录入特殊计时文件"},
      {1, "", "3", true, "【不按名称二次计时】第3页已录入"},
      {1, "", "3", false, "二次计时文件【c.pptx】第3页已录入"},
      {1, "", "", false, "受限制或操作系统是精简版本，不支持本功能"},
      {1, "", "x", false, "受限制或操作系统是精简版本，不支持本功能"},
  };
  int i = 0;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    s.fake_message_boxes().clear();
    lib.Check2 = r.every;
    if (r.button == 0) {
      lib.Text2[1] = r.files;
      lib.Text2[2] = "讲课";
    } else {
      lib.Text5[0] = r.slide;
      // Case 2 needs a file from the special list and case 4 the one that already has slide 3. The
      // others get d.pptx, which is in neither list, so their refusal cannot come from the name.
      lib.Text5[1] = i == 2 ? "a.pptx" : i == 4 ? "c.pptx" : "d.pptx";
      lib.Text5[2] = "讲课";
    }
    ++i;
    lib.Command1_Click(r.button);
    EXPECT_THAT(messages(), ::testing::Contains(r.message));
  }
  EXPECT_EQ(stored("file_list", "fliename").size(), 3u);
  EXPECT_EQ(stored("twoclock", "filename").size(), 2u);
  EXPECT_EQ(stored("file_list", "fliename"), shown(lib.List2));

  // Deleting the middle file renumbers and rebuilds the list of files.
  select(lib.List2, {1}, "List2");
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  lib.Cmd_del_Click();
  EXPECT_THAT(stored("file_list", "fliename"),
              ElementsAre(std::pair<std::string, long long>{"a.pptx", 1}, std::pair{std::string("演示.pptx"), 2LL}));
  EXPECT_EQ(stored("file_list", "fliename"), shown(lib.List2));
  EXPECT_EQ(flieall(), "a.pptx,演示.pptx,c.pptx,");
}

TEST_F(PresetLibraryTest, FlieallSurvivesAFailedRebuild) {
  std::string list;
  // Rows added by SQL do not reach the list of timed files; the call with the word write builds it
  // from the tables.
  exec("insert into file_list values (1, 'a.pptx', 'p', '')");
  lib.getTimeData("write", list);
  EXPECT_EQ(flieall(), "a.pptx");
  // The rebuild now fails at the second timings. The old text must stay, because a list made from
  // only half of the tables would leave out timed files.
  exec("alter table twoclock rename column filename to other");
  lib.getTimeData("del", list);
  EXPECT_EQ(flieall(), "a.pptx");
  EXPECT_THAT(messages(), ElementsAre("受限制或操作系统是精简版本，不支持本功能"));
  // Other mode words write nothing.
  exec("alter table twoclock rename column other to filename");
  exec("delete from file_list");
  lib.getTimeData("read", list);
  EXPECT_EQ(list, "");
  EXPECT_EQ(flieall(), "a.pptx");
  lib.getTimeData("write", list);
  // Written empty: the key stands with nothing after "=".
  auto file = s.files().read_file(s.install_file("TimeData.db"));
  ASSERT_TRUE(file);
  EXPECT_THAT(*file, ::testing::ContainsRegex("\\[flieall\\]\r?\nfile=\r?\n"));
}

TEST_F(PresetLibraryTest, SecondTimingEndModeReadsOutOfRangeAsJump) {
  // With no stored value the mode is 0, the same as for a stored 0. Choices outside the range, 7
  // and -1, come back as 1, while 2 stays 2.
  const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 0}, {7, 1}, {-1, 1}, {2, 2}, {0, 0}};
  for (const auto& [stored, shown] : cases) {
    (void)s.registry().shell_delete("HKCU\\Velmora\\second_Record");
    if (stored) lib.Combo1_Click(*stored);
    EXPECT_EQ(lib.second_record(), shown);
  }
  EXPECT_EQ(velmora("second_Record"), "0");
}

TEST_F(PresetLibraryTest, ChosenPresetIsAppliedOrNamedByTab) {
  ASSERT_TRUE(store_preset("讲课"));
  struct Case {
    int tab;
    bool selected;
    bool row;  // a 26-column row comes back
    std::vector<std::string> messages;
  };
  // On tab 0 the chosen preset comes back as a row to apply, and a selection is required. On tabs
  // 1 and 2 no row is returned; the name goes into the entry boxes checked after the loop.
  const Case cases[] = {
      {0, false, false, {"请选择待加载时钟名称"}},
      {0, true, true, {}},
      {1, true, false, {}},
      {2, true, false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tab);
    s.fake_message_boxes().clear();
    lib.List1.selected.assign(1, k.selected);
    auto row = lib.Cmd_load_Click(k.tab);
    EXPECT_EQ(row.has_value(), k.row);
    if (row) {
      EXPECT_EQ((*row)[1].text(), "讲课");
    }
    EXPECT_EQ(messages(), k.messages);
  }
  EXPECT_EQ(lib.Text2[2], "讲课");
  EXPECT_EQ(lib.Text5[2], "讲课");
  // A name the table no longer holds cannot be applied; its name is still
  // taken on the other tabs.
  exec("delete from clocksetting");
  s.fake_message_boxes().clear();
  // The window still lists the preset, but its row is gone from the table, so the load reports
  // that and returns nothing. An empty list, tried next, has a different message from a list with
  // nothing selected.
  EXPECT_FALSE(lib.Cmd_load_Click(0));
  EXPECT_THAT(messages(), ElementsAre("请保持文件的完整性，使用新版本的全部文件"));
  lib.List1.clear();
  s.fake_message_boxes().clear();
  EXPECT_FALSE(lib.Cmd_load_Click(0));
  EXPECT_THAT(messages(), ElementsAre("没有录入时钟名称"));
}

TEST_F(PresetLibraryTest, WithoutTheDatabaseNothingIsWritten) {
  std::filesystem::remove(s.install_file("testData.db"));
  const std::string missing = "testData.db文件不存在，请保存程序的完整性";
  lib.Text1[1] = "x";
  lib.Cmd_save_Click([](common::ClockSettings&) { return Capture::captured; });
  lib.Text2[1] = "a.pptx";
  lib.Text2[2] = "x";
  lib.Command1_Click(0);
  lib.current_list = "List1";
  // No answer is queued, and the expected messages hold no question: the delete notices the absent
  // database before it asks the user.
  lib.Cmd_del_Click();
  EXPECT_THAT(messages(), ElementsAre(missing, missing, missing));
  // Opening the database for a step must not create an empty one in its place, which would hide
  // the loss from the next start.
  EXPECT_FALSE(std::filesystem::exists(s.install_file("testData.db")));
  PresetLibrary fresh(s);
  s.fake_message_boxes().clear();
  fresh.Form_Load();
  EXPECT_THAT(messages(), ElementsAre(missing));
  // With no table to count, the number boxes begin at 1.
  EXPECT_EQ(fresh.Text1[0], "1");
  EXPECT_EQ(fresh.Text2[0], "1");
}

TEST_F(PresetLibraryTest, SearchNeedsACurrentListAndClickingMovesTheSelection) {
  for (const char* n : {"a", "b"}) ASSERT_TRUE(store_preset(n));
  exec("insert into file_list values (1, 'f.pptx', 'a', '')");
  lib.Form_Load();
  lib.Check1_Click(true);
  // No list has been clicked yet, so there is nothing to search: the text is cleared and List1
  // keeps both rows.
  lib.Text4_Change("a");
  EXPECT_THAT(messages(), ElementsAre("请先选中【时钟名称/特殊计时/二次计时】文件列表"));
  EXPECT_EQ(lib.Text4, "");
  EXPECT_EQ(lib.List1.size(), 2u);

  // A click in another list clears what the current list shows selected.
  lib.List1.selected = {true, true};
  // The click makes List1 current; the click in List2 below then clears both of its marks. Without
  // that, rows would stay marked in a list that the buttons no longer act on.
  lib.list_click("List1", 1);
  lib.List2.selected = {true};
  lib.list_click("List2", 0);
  EXPECT_THAT(lib.List1.selected, ElementsAre(false, false));
  EXPECT_EQ(lib.current_list, "List2");
  EXPECT_EQ(lib.current_row, "0");

  // Turning the search off fills every list again from its table.
  lib.Text4_Change("zzz");
  EXPECT_EQ(lib.List2.size(), 0u);
  lib.Check1_Click(false);
  EXPECT_EQ(lib.List2.size(), 1u);
  EXPECT_EQ(lib.List2.rows[0].text, "001   f.pptx\ta\t");
}

TEST_F(PresetLibraryTest, ExportRowsCoverTheWholeTableInItsOrder) {
  for (const char* n : {"a", "b"}) ASSERT_TRUE(store_preset(n));
  // The first column of twoclock is the slide number, so loading does not close it up to 1 and 2
  // as it does for presets and files. The export keeps 2 and 9 and sorts by them, although 9 was
  // inserted first.
  exec("insert into twoclock values (9, 'z.pptx', 'a', ''), (2, 'y.pptx', 'b', 'r')");
  lib.Form_Load();
  // Without a current list there is nothing to export, and the result is empty instead of a lone
  // heading row.
  EXPECT_FALSE(lib.export_rows());
  lib.current_list = "List3";
  auto rows = lib.export_rows();
  ASSERT_TRUE(rows);
  EXPECT_THAT(*rows, ElementsAre(ElementsAre("页码", "文件名称", "时钟名称", "备注"),
                                 ElementsAre("2", "y.pptx", "b", "r"), ElementsAre("9", "z.pptx", "a", "")));
  lib.current_list = "List1";
  rows = lib.export_rows();
  ASSERT_TRUE(rows);
  // One heading row and two presets. A preset line has the number, name, total time, the three
  // alarms and the remark, not all 26 columns of the table.
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_THAT((*rows)[1], ElementsAre("1", "a", "00:15:00", "60", "30", "5", ""));
}

}  // namespace
}  // namespace settings
