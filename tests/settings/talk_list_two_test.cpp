// Drawing from an imported name list: the import of every kind of list,
// drawing each name once with each number once, and writing the results.
#include "settings/talk_list_two.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"
#include "tests/platform/spreadsheet/sheet_fixture.h"
#include "settings/list_export.h"
#include "tests/settings/pages_fixture.h"

namespace settings::testing {
namespace {

namespace sheet = platform::spreadsheet;
using Names = std::vector<std::string>;
using sheet::test::FixtureSheet;

class ListDraw : public PagesTest {
 protected:
  talk_list_two& page() { return open<talk_list_two>(1); }
  std::filesystem::path file(const std::string& name) { return s.install_folder() / "lists" / name; }
  void choose(const std::filesystem::path& p) { s.fake_dialogs().open_answers.push_back({p.string()}); }
  Names names(const platform::forms::ListBox& l) {
    Names out;
    for (int i = 0; i < l.list_count(); ++i) out.push_back(l.list(i));
    return out;
  }
  void put(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    sheet::test::put(p, bytes);
  }
  void workbook(const std::filesystem::path& p, const std::vector<FixtureSheet>& sheets) {
    std::filesystem::create_directories(p.parent_path());
    sheet::test::make_workbook(p, sheets);
  }
  // Draws until the round ends, one tick per pick, with the fixed-seed
  // random sequence.
  void draw_all(talk_list_two& p) {
    for (int guard = 0; guard < 1000 && p.List1.list_count() > 0; ++guard) {
      p.Comm_chouqian.press();
      s.advance(10);
      p.Com_next.press();
    }
  }
};

TEST_F(ListDraw, CsvListsInEveryEncodingImportTheSameNames) {
  const std::string utf8 = "姓名,部门\r\n张三,销售\r\n\"李,四\",研发\r\n\r\n王五\r\n张三\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t u : std::u16string(u"姓名,部门\r\n张三,销售\r\n\"李,四\",研发\r\n\r\n王五\r\n张三\r\n")) {
    utf16 += static_cast<char>(u & 0xFF);
    utf16 += static_cast<char>(u >> 8);
  }
  std::string utf16be = "\xFE\xFF";
  for (char16_t u : std::u16string(u"姓名,部门\r\n张三,销售\r\n\"李,四\",研发\r\n\r\n王五\r\n张三\r\n")) {
    utf16be += static_cast<char>(u >> 8);
    utf16be += static_cast<char>(u & 0xFF);
  }
  const std::string gb = *platform::profile::detail::utf8_to_gb18030(utf8);
  const std::vector<std::pair<const char*, std::string>> files = {{"utf8.csv", utf8},
                                                                  {"bom.csv", "\xEF\xBB\xBF" + utf8},
                                                                  {"utf16.csv", utf16},
                                                                  {"utf16be.csv", utf16be},
                                                                  {"gb18030.csv", gb}};
  start();
  for (const auto& [name, bytes] : files) {
    put(file(name), bytes);
    talk_list_two& p = page();
    choose(file(name));
    p.Com_select.press();
    EXPECT_EQ(names(p.List1), (Names{"张三", "李,四", "王五", "张三"})) << name;
    EXPECT_TRUE(p.Comm_chouqian.enabled()) << name;
    EXPECT_EQ(p.Text_path.caption(), file(name).string());
    EXPECT_EQ(p.Combo1.list_count(), 0);
  }
  EXPECT_TRUE(message_texts().empty());
}

TEST_F(ListDraw, WorkbooksListTheirSheetsAndLoadTheFirst) {
  const std::vector<FixtureSheet> sheets = {
      {"二班", {{0, 0, std::string("姓名")}, {1, 0, std::string("赵六")}, {2, 0, 7.0}, {4, 0, std::string("钱七")}}},
      {"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("孙八")}, {2, 0, std::string("周九")}}},
      {"空", {}}};
  start();
  for (const char* name : {"list.xlsx", "list.xls"}) {
    workbook(file(name), sheets);
    talk_list_two& p = page();
    choose(file(name));
    p.Com_select.press();
    ASSERT_EQ(p.Combo1.list_count(), 3) << name;
    EXPECT_EQ(p.Combo1.list(0), "二班");
    EXPECT_EQ(p.Combo1.text(), "二班");
    EXPECT_EQ(names(p.List1), (Names{"赵六", "7", "钱七"})) << name;
    EXPECT_TRUE(p.Comm_chouqian.enabled());
    p.Combo1.set_list_index(1);
    EXPECT_EQ(names(p.List1), (Names{"孙八", "周九"})) << name;
    // An empty sheet says so and leaves drawing off.
    s.fake_message_boxes().clear();
    p.Combo1.set_list_index(2);
    EXPECT_TRUE(p.List1.list_count() == 0);
    EXPECT_EQ(message_texts(), (Names{"0 - (可能你打开的是空表)"}));
    EXPECT_FALSE(p.Comm_chouqian.enabled());
    s.fake_message_boxes().clear();
  }
}

TEST_F(ListDraw, TruncatedOrForeignFilesImportNothing) {
  start();
  workbook(file("good.xlsx"), {{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("张三")}}}});
  const std::string good = sheet::test::slurp(file("good.xlsx"));
  put(file("cut.xlsx"), good.substr(0, good.size() / 2));
  put(file("text.xls"), "not a workbook");
  put(file("names.txt"), "姓名\n张三\n");
  put(file("header-only.csv"), "姓名\r\n");
  put(file("cr-only.csv"), "姓名\r张三\r李四\r");
  for (const char* name : {"cut.xlsx", "text.xls", "names.txt", "header-only.csv", "cr-only.csv"}) {
    s.fake_message_boxes().clear();
    talk_list_two& p = page();
    choose(file(name));
    p.Com_select.press();
    EXPECT_EQ(p.List1.list_count(), 0) << name;
    EXPECT_FALSE(p.Comm_chouqian.enabled()) << name;
    EXPECT_EQ(message_texts(), (Names{"程序只能导入扩展名为.csv中数据"})) << name;
  }
  // The files are left as they were.
  EXPECT_EQ(sheet::test::slurp(file("cut.xlsx")), good.substr(0, good.size() / 2));
}

TEST_F(ListDraw, NoFileOrSeveralFilesChosen) {
  start();
  put(file("a.csv"), "name\na\n");
  put(file("b.csv"), "name\nb\n");
  talk_list_two& p = page();
  p.Com_select.press();
  EXPECT_EQ(message_texts(), (Names{"没有选择文件。"}));
  s.fake_message_boxes().clear();
  s.fake_dialogs().open_answers.push_back({file("a.csv").string(), file("b.csv").string()});
  p.Com_select.press();
  EXPECT_EQ(message_texts(), (Names{"只能选择一个excel文件"}));
  EXPECT_EQ(p.List1.list_count(), 0);
  EXPECT_EQ(p.Text_path.caption(), "");
}

TEST_F(ListDraw, EveryNameIsDrawnOnceWithEveryNumberOnce) {
  start();
  put(file("class.csv"), "name\na\nb\nc\nb\nd\n");
  talk_list_two& p = page();
  choose(file("class.csv"));
  p.Com_select.press();
  draw_all(p);
  EXPECT_EQ(p.List1.list_count(), 0);
  const auto results = p.Listdata();
  ASSERT_TRUE(results.has_value());
  Names drawn;
  std::set<std::string> numbers;
  for (const auto& r : *results) {
    drawn.push_back(r.name);
    numbers.insert(r.number);
  }
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (Names{"a", "b", "b", "c", "d"}));
  EXPECT_EQ(numbers, (std::set<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_TRUE(p.output_excel.enabled());
  EXPECT_TRUE(p.Com_select.enabled());
  EXPECT_FALSE(p.Comm_chouqian.enabled());
}

TEST_F(ListDraw, ScriptedValuesPickNameAndNumberAndAnEarlyNextWaitsForAPass) {
  start();
  put(file("three.csv"), "name\nx\ny\nz\n");
  talk_list_two& p = page();
  choose(file("three.csv"));
  p.Com_select.press();
  p.Comm_chouqian.press();
  // Before any pair is shown "下一个" only asks for a record.
  p.Com_next.press();
  EXPECT_EQ(p.List2.list_count(), 0);
  // A pass has three steps; the pair of its last step is recorded.
  for (double r : {0.0, 0.0, 0.5, 0.5, 0.99, 0.4}) ASSERT_TRUE(s.fake_random().push(r));
  s.advance(10);
  EXPECT_EQ(p.Lab_name.caption(), "x");
  EXPECT_EQ(p.Lab_No.caption(), "1");
  s.advance(10);
  EXPECT_EQ(p.Lab_name.caption(), "y");
  EXPECT_EQ(p.Lab_No.caption(), "2");
  s.advance(10);
  ASSERT_EQ(p.List2.list_count(), 1);
  EXPECT_EQ(p.List2.list(0), "z\t2");
  EXPECT_EQ(names(p.List1), (Names{"x", "y"}));
  // Two left: numbers 1 and 3.
  p.Comm_chouqian.press();
  for (double r : {0.6, 0.6}) ASSERT_TRUE(s.fake_random().push(r));
  s.advance(10);
  p.Com_next.press();
  EXPECT_EQ(names(p.List2), (Names{"z\t2", "y\t3", "x\t1"}));
  EXPECT_TRUE(p.output_excel.enabled());

  // A click sorts the results by number once.
  p.List2.set_selected(1, true);
  EXPECT_EQ(names(p.List2), (Names{"x\t1", "z\t2", "y\t3"}));
  EXPECT_TRUE(p.List2.selected(2));
}

TEST_F(ListDraw, ResultsGoToANewWorkbookBesideTheImportedOne) {
  start();
  workbook(file("名单.xlsx"), {{"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("张三")}, {2, 0, std::string("李四")}}}});
  const std::string before = sheet::test::slurp(file("名单.xlsx"));
  s.vclock().set_local({2026, 6, 1, 8, 30, 0});
  s.fake_launcher().applications.insert(std::string(kWorkbookMime));
  talk_list_two& p = page();
  choose(file("名单.xlsx"));
  p.Com_select.press();
  draw_all(p);
  p.output_excel.press();
  EXPECT_EQ(sheet::test::slurp(file("名单.xlsx")), before);
  const std::filesystem::path written = file("名单_抽签结果-20260601-083000.xlsx");
  ASSERT_TRUE(std::filesystem::exists(written));
  EXPECT_EQ(s.fake_launcher().opens, (Names{written.string()}));
  sheet::SheetCells cells;
  ASSERT_TRUE(sheet::read_sheet(written, "一班", cells));
  const auto results = *p.Listdata();
  std::vector<sheet::CellText> expected = {{0, 0, "抽签人"}, {0, 1, "顺序号"}};
  for (std::uint32_t i = 0; i < results.size(); ++i) {
    expected.push_back({i + 1, 0, results[i].name});
    expected.push_back({i + 1, 1, results[i].number});
  }
  EXPECT_EQ(cells.cells, expected);
  // Again: another new file, the first one kept.
  p.output_excel.press();
  EXPECT_TRUE(std::filesystem::exists(file("名单_抽签结果-20260601-083000-2.xlsx")));
}

// What a user can do on the page, one click each.
enum class Step { good, cancelled, empty_sheet, one_name, header_only, foreign, draw, next };
constexpr const char* kStepIds[] = {"good",        "cancelled", "empty_sheet", "one_name",
                                    "header_only", "foreign",   "draw",        "next"};
constexpr const char* kStepNames[] = {"import a good list", "cancel the import", "import an empty sheet",
                                      "import one name", "import a header only", "import a foreign file",
                                      "抽签", "下一个"};

// Every order of at most two imports (of any kind), two draws and two
// "下一个" clicks.
void orders(std::vector<Step>& seq, int imports, int draws, int nexts, std::vector<std::vector<Step>>& out) {
  out.push_back(seq);
  auto go = [&](Step step, int i, int d, int n) {
    seq.push_back(step);
    orders(seq, i, d, n, out);
    seq.pop_back();
  };
  if (imports < 2) {
    for (Step kind : {Step::good, Step::cancelled, Step::empty_sheet, Step::one_name, Step::header_only, Step::foreign}) {
      go(kind, imports + 1, draws, nexts);
    }
  }
  if (draws < 2) go(Step::draw, imports, draws + 1, nexts);
  if (nexts < 2) go(Step::next, imports, draws, nexts + 1);
}

// No order of clicks leaves the page without a way out: after every step
// closing and importing work, "抽签" works exactly when two or more names
// are left to draw and no name rolls, "下一个" exactly while one rolls, the
// results can be written whenever there are some, and the keys are on the
// button of the next step; at the end "关闭" closes the page. One case per
// first step.
class ListDrawOrders : public ListDraw, public ::testing::WithParamInterface<Step> {};

TEST_P(ListDrawOrders, NoOrderOfClicksLeavesThePageWithoutAWayOut) {
  start();
  put(file("five.csv"), "姓名\r\n张三\r\n李四\r\n王五\r\n赵六\r\n钱七\r\n");
  put(file("one.csv"), "姓名\r\n张三\r\n");
  put(file("header.csv"), "姓名\r\n");
  put(file("names.txt"), "姓名\n张三\n李四\n");
  workbook(file("empty.xlsx"), {{"空", {}}});
  std::vector<std::vector<Step>> all;
  const Step first = GetParam();
  std::vector<Step> seq{first};
  const bool import = first != Step::draw && first != Step::next;
  orders(seq, import ? 1 : 0, first == Step::draw ? 1 : 0, first == Step::next ? 1 : 0, all);
  for (const std::vector<Step>& order : all) {
    s.fake_message_boxes().clear();
    talk_list_two& p = page();
    std::string done;
    for (Step step : order) {
      done += std::string(done.empty() ? "" : ", ") + kStepNames[static_cast<int>(step)];
      switch (step) {
        case Step::good: choose(file("five.csv")); break;
        case Step::empty_sheet: choose(file("empty.xlsx")); break;
        case Step::one_name: choose(file("one.csv")); break;
        case Step::header_only: choose(file("header.csv")); break;
        case Step::foreign: choose(file("names.txt")); break;
        default: break;
      }
      if (step == Step::draw) {
        p.Comm_chouqian.press();
      } else if (step == Step::next) {
        p.Com_next.press();
      } else {
        p.Com_select.press();
      }
      s.advance(30);
      const bool rolling = p.Timer1.running();
      const int left = p.List1.list_count();
      ASSERT_TRUE(p.Cmd_exit.enabled()) << done;
      ASSERT_TRUE(p.Com_select.enabled()) << done;
      ASSERT_EQ(p.Comm_chouqian.enabled(), !rolling && left >= 2) << done;
      ASSERT_EQ(p.Com_next.enabled(), rolling) << done;
      ASSERT_EQ(p.output_excel.enabled(), p.List2.list_count() > 0) << done;
      if (rolling) {
        ASSERT_GE(left, 2) << done;
        ASSERT_TRUE(p.Com_next.has_focus()) << done;
      } else if (left >= 2) {
        ASSERT_TRUE(p.Comm_chouqian.has_focus()) << done;
      }
    }
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    p.Cmd_exit.press();
    ASSERT_FALSE(p.loaded()) << done << ", 关闭";
  }
}

INSTANTIATE_TEST_SUITE_P(FirstStep, ListDrawOrders,
                         ::testing::Values(Step::good, Step::cancelled, Step::empty_sheet, Step::one_name,
                                           Step::header_only, Step::foreign, Step::draw, Step::next),
                         [](const auto& info) { return std::string(kStepIds[static_cast<int>(info.param)]); });

// A list of one name is its whole result at once: shown, listed with
// number 1, and ready to be written out.
TEST_F(ListDraw, OneNameIsDrawnAtOnce) {
  start();
  put(file("one.csv"), "姓名\r\n张三\r\n");
  workbook(file("one.xlsx"), {{"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("李四")}}}});
  for (const auto& [name, drawn] : {std::pair{"one.csv", "张三"}, std::pair{"one.xlsx", "李四"}}) {
    talk_list_two& p = page();
    choose(file(name));
    p.Com_select.press();
    EXPECT_EQ(p.List1.list_count(), 0) << name;
    EXPECT_EQ(names(p.List2), (Names{std::string(drawn) + "\t1"})) << name;
    EXPECT_EQ(p.Lab_name.caption(), drawn) << name;
    EXPECT_EQ(p.Lab_No.caption(), "1") << name;
    EXPECT_FALSE(p.Comm_chouqian.enabled()) << name;
    EXPECT_TRUE(p.output_excel.enabled()) << name;
  }
  EXPECT_TRUE(message_texts().empty());
}

// The results of a CSV list go back into that file through "导回excel",
// which is then opened; a list from a workbook never gets CSV.
TEST_F(ListDraw, ResultsOfACsvListReplaceItThroughThePage) {
  start();
  s.fake_launcher().applications.insert(std::string(kCsvMime));
  put(file("class.csv"), "姓名\r\n张三\r\n=cmd\r\n王五\r\n");
  talk_list_two& p = page();
  choose(file("class.csv"));
  p.Com_select.press();
  draw_all(p);
  p.output_excel.press();
  const auto results = *p.Listdata();
  const std::string text = sheet::decode_csv_text(sheet::test::slurp(file("class.csv")));
  std::string expected = "抽签人,顺序号\r\n";
  for (const DrawResult& r : results) expected += (r.name == "=cmd" ? "'=cmd" : r.name) + "," + r.number + "\r\n";
  EXPECT_EQ(text, expected + "\r\n");
  EXPECT_EQ(s.fake_launcher().opens, (Names{file("class.csv").string()}));
  for (const auto& entry : std::filesystem::directory_iterator(file("class.csv").parent_path())) {
    EXPECT_EQ(entry.path().extension(), ".csv") << entry.path();
  }
}

// When the list's folder is gone, the results go to a new file of the
// install folder.
TEST_F(ListDraw, ResultsOfAListWhoseFolderIsGoneGoToTheInstallFolder) {
  start();
  put(file("gone/class.csv"), "姓名\r\n张三\r\n李四\r\n");
  s.vclock().set_local({2026, 6, 1, 8, 30, 0});
  talk_list_two& p = page();
  choose(file("gone/class.csv"));
  p.Com_select.press();
  draw_all(p);
  // A file where the folder was: neither the list nor a file beside it can
  // be written.
  std::filesystem::remove_all(file("gone"));
  put(file("gone"), "");
  p.output_excel.press();
  const auto written = s.install_folder() / "class_抽签结果-20260601-083000.csv";
  ASSERT_TRUE(std::filesystem::exists(written));
  EXPECT_EQ(sheet::csv_names(sheet::decode_csv_text(sheet::test::slurp(written))).size(), 2u);
  // Without an application for CSV files a short message names the file.
  EXPECT_EQ(message_texts(), (Names{"已导出：" + written.string()}));
}

TEST_F(ListDraw, CsvResultsReplaceOnlyTheImportedCsvAndReadBackExactly) {
  start();
  const std::vector<DrawResult> results = {{"a,b", "2"}, {"say \"hi\"", "1"}, {"=cmd", "3"}, {"张三", "4"}};
  put(file("names.csv"), "name\nold\n");
  const auto csv = write_results_csv(s, file("names.csv"), results);
  ASSERT_TRUE(csv.has_value());
  EXPECT_EQ(*csv, file("names.csv"));
  const std::string text = sheet::decode_csv_text(sheet::test::slurp(*csv));
  EXPECT_EQ(sheet::csv_names(text), (Names{"a,b", "say \"hi\"", "=cmd", "张三"}));
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "抽签人,顺序号");

  s.vclock().set_local({2026, 6, 1, 8, 30, 0});
  put(file("names.xls"), "the user's workbook");
  const auto beside = write_results_csv(s, file("names.xls"), results);
  ASSERT_TRUE(beside.has_value());
  EXPECT_EQ(*beside, file("names_抽签结果-20260601-083000.csv"));
  EXPECT_EQ(sheet::test::slurp(file("names.xls")), "the user's workbook");
}

}  // namespace
}  // namespace settings::testing
