// Drawing from an imported name list: the import of every kind of list,
// drawing each name once with each number once, and writing the results.
#include "settings/talk_list_two.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/iniset.h"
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
  // A copy of a workbook whose worksheet part (the first sheet's unless
  // named) is cut off halfway or left out, as a copy broken off leaves it;
  // or whose workbook part lists no worksheets.
  enum class Damage { cut, missing, no_sheets };
  void damage(const std::filesystem::path& from, const std::filesystem::path& to, Damage how,
              const std::string& part = "xl/worksheets/sheet1.xml") {
    const char* script =
        "import re, sys, zipfile\n"
        "src, dst, how, part = sys.argv[1:]\n"
        "with zipfile.ZipFile(src) as a, zipfile.ZipFile(dst, \"w\") as b:\n"
        "    for i in a.infolist():\n"
        "        data = a.read(i)\n"
        "        if how == \"no_sheets\" and i.filename == \"xl/workbook.xml\":\n"
        "            data = re.sub(rb\"<sheets>.*</sheets>\", b\"<sheets></sheets>\", data, flags=re.S)\n"
        "        elif i.filename == part:\n"
        "            if how == \"missing\":\n"
        "                continue\n"
        "            data = data[: len(data) // 2]\n"
        "        b.writestr(i, data)\n";
    const char* how_name = how == Damage::cut ? " cut " : how == Damage::missing ? " missing " : " no_sheets ";
    sheet::test::run(sheet::test::python() + " -c '" + script + "' " + sheet::test::quoted(from) + " " +
                     sheet::test::quoted(to) + how_name + part);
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

// Two sheets of names and an empty one.
const std::vector<FixtureSheet>& three_sheets() {
  static const std::vector<FixtureSheet> sheets = {
      {"二班", {{0, 0, std::string("姓名")}, {1, 0, std::string("赵六")}, {2, 0, 7.0}, {4, 0, std::string("钱七")}}},
      {"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("孙八")}, {2, 0, std::string("周九")}}},
      {"空", {}}};
  return sheets;
}

TEST_F(ListDraw, WorkbooksListTheirSheetsAndLoadTheFirst) {
  const std::vector<FixtureSheet>& sheets = three_sheets();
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
    // An empty sheet says so and leaves the names of the sheet before, and
    // the list names that sheet again.
    s.fake_message_boxes().clear();
    p.Combo1.set_list_index(2);
    EXPECT_EQ(names(p.List1), (Names{"孙八", "周九"})) << name;
    EXPECT_EQ(p.Combo1.text(), "一班") << name;
    EXPECT_EQ(message_texts(), (Names{"0 - (可能你打开的是空表)"}));
    EXPECT_TRUE(p.Comm_chouqian.enabled());
    s.fake_message_boxes().clear();
  }
}

// An .xls workbook is read in a process of its own, whatever the other
// threads of this one hold at the moment it starts: with threads taking and
// giving back the allocator's locks and the log's lock in tight loops, every
// read gives the workbook's names. A reader forked from this process that
// runs its code before a new program meets a held lock within the first
// reads under the sanitizers.
TEST_F(ListDraw, XlsWorkbooksReadWhileOtherThreadsHoldTheirLocks) {
  start();
  workbook(file("list.xls"), three_sheets());
  struct Busy {
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    ~Busy() {
      done = true;
      for (std::thread& t : threads) t.join();
    }
  } busy;
  for (int i = 0; i < 3; ++i) {
    busy.threads.emplace_back([&done = busy.done] {
      // Blocks of 16 bytes to 32 KiB, so every size the reader takes is in use.
      std::vector<std::unique_ptr<char[]>> held(64);
      for (std::size_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
        held[n % held.size()] = std::make_unique<char[]>(std::size_t{16} << (n % 12));
      }
    });
  }
  busy.threads.emplace_back([&done = busy.done, &log = s.fake_log()] {
    for (std::size_t n = 1; !done.load(std::memory_order_relaxed); ++n) {
      log.info("busy");
      if (n % 1024 == 0) log.clear();
    }
  });
  talk_list_two& p = page();
  for (int read = 0; read < 50; ++read) {
    s.fake_message_boxes().clear();
    choose(file("list.xls"));
    p.Com_select.press();
    ASSERT_EQ(names(p.List1), (Names{"赵六", "7", "钱七"})) << "read " << read << ": " << ::testing::PrintToString(message_texts());
    ASSERT_EQ(p.Combo1.list_count(), 3) << "read " << read;
  }
}

// A reader stopped on a workbook is named for what stopped it, on the page
// and in the log, and the page keeps what it had.
TEST_F(ListDraw, AStoppedXlsReaderIsNamedOnThePageAndInTheLog) {
  start();
  workbook(file("list.xls"), three_sheets());
  put(file("names.csv"), "姓名\n张三\n李四\n");
  talk_list_two& p = page();
  choose(file("names.csv"));
  p.Com_select.press();
  const std::filesystem::path crashing = s.install_folder() / "crashing-reader";
  put(crashing, "#!/bin/sh\nkill -SEGV $$\n");
  std::filesystem::permissions(crashing, std::filesystem::perms::owner_all);
  struct Restore {
    std::filesystem::path saved = sheet::xls_reader();
    ~Restore() { sheet::set_xls_reader(saved); }
  } restore;
  sheet::set_xls_reader(crashing);
  s.fake_message_boxes().clear();
  choose(file("list.xls"));
  p.Com_select.press();
  const std::string says = "4 - 无法读取的 .xls 工作簿：读取程序崩溃（信号 11";
  ASSERT_EQ(message_texts().size(), 1u);
  EXPECT_EQ(message_texts()[0].rfind(says, 0), 0u) << message_texts()[0];
  EXPECT_TRUE(s.fake_log().contains("读取程序崩溃（信号 11", platform::log::Level::warning));
  EXPECT_TRUE(s.fake_log().contains(file("list.xls").string()));
  EXPECT_EQ(names(p.List1), (Names{"张三", "李四"}));
  EXPECT_EQ(p.Text_path.caption(), file("names.csv").string());
}

TEST_F(ListDraw, TruncatedOrForeignFilesImportNothing) {
  start();
  workbook(file("good.xlsx"), {{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("张三")}}}});
  const std::string good = sheet::test::slurp(file("good.xlsx"));
  put(file("cut.xlsx"), good.substr(0, good.size() / 2));
  put(file("text.xls"), "not a workbook");
  put(file("names.txt"), "姓名\n张三\n");
  put(file("header-only.csv"), "姓名\r\n");
  put(file("empty.csv"), "");
  put(file("cr-only.csv"), "姓名\r张三\r李四\r");
  const std::string no_list = "程序只能导入扩展名为.csv中数据";
  const std::string empty = "0 - (可能你打开的是空表)";
  const struct {
    const char* name;
    const std::string& says;
  } cases[] = {{"cut.xlsx", no_list},       {"text.xls", no_list}, {"names.txt", no_list},
               {"header-only.csv", empty}, {"empty.csv", empty},  {"cr-only.csv", no_list}};
  for (const auto& c : cases) {
    s.fake_message_boxes().clear();
    talk_list_two& p = page();
    choose(file(c.name));
    p.Com_select.press();
    EXPECT_EQ(p.List1.list_count(), 0) << c.name;
    EXPECT_FALSE(p.Comm_chouqian.enabled()) << c.name;
    EXPECT_EQ(message_texts(), (Names{c.says})) << c.name;
  }
  // The files are left as they were.
  EXPECT_EQ(sheet::test::slurp(file("cut.xlsx")), good.substr(0, good.size() / 2));
}

// UTF-16 by hand, without a mark.
std::string utf16(const std::u16string& text, bool little_endian) {
  std::string out;
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

// Whether a label shows `name` whole, or its start cut with "…", on at
// most two lines that fit inside the label at 12 pt or more.
::testing::AssertionResult shows_inside(platform::forms::Label& label, const std::string& name) {
  std::string caption = label.caption();
  const auto& fonts = label.form().toolkit().fonts();
  const auto extent = fonts.drawn_extent(label.font(), caption);
  const double width = label.width() / platform::forms::Toolkit::twips_per_pixel_x();
  const double height = label.height() / platform::forms::Toolkit::twips_per_pixel_y();
  if (extent.width > width || extent.height > height || label.font().size < kSmallestDrawnSize) {
    return ::testing::AssertionFailure() << "\"" << caption << "\" at " << label.font().size << " pt takes "
                                         << extent.width << " x " << extent.height << " px of " << width << " x "
                                         << height;
  }
  if (std::count(caption.begin(), caption.end(), '\n') > 1) return ::testing::AssertionFailure() << caption;
  const std::string ellipsis = "…";
  const bool cut = caption.ends_with(ellipsis);
  if (cut) caption.resize(caption.size() - ellipsis.size());
  // The second line goes on where the first ends, or after a blank.
  const std::size_t br = caption.find('\n');
  std::vector<std::string> readings{caption};
  if (br != std::string::npos) {
    readings = {caption.substr(0, br) + caption.substr(br + 1), caption.substr(0, br) + " " + caption.substr(br + 1)};
  }
  for (const std::string& r : readings) {
    if (cut ? name.starts_with(r) && !r.empty() : r == name) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "shows \"" << label.caption() << "\" for \"" << name << "\"";
}

// Name lists as users bring them. A list is read one record per line, in
// whatever encoding it comes; a file that is no text list is refused and
// leaves the list imported before, its path and the file itself as they
// were. The first name is drawn: shown inside its label and recorded whole.
TEST_F(ListDraw, NameListsAsUsersBringThem) {
  const std::u16string chinese = u"姓名\r\n张三\r\n李四\r\n王五\r\n欧阳娜娜\r\n";
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1F\xF3\xFF\x61", 33);
  const std::string forty =
      "欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜欧阳娜娜";
  const std::string forty_latin = "Maximiliane Wilhelmina Fitzgerald-Smythe";
  struct Case {
    const char* what;
    std::string bytes;
    Names names;  // none: refused
  };
  const Case cases[] = {
      {"UTF-16LE without a mark, Chinese header", utf16(chinese, true), {"张三", "李四", "王五", "欧阳娜娜"}},
      {"UTF-16BE without a mark, Chinese header", utf16(chinese, false), {"张三", "李四", "王五", "欧阳娜娜"}},
      {"a stray quote", "姓名\r\n\"张三\r\n李四\r\n屏幕15\"\r\n赵六\r\n", {"\"张三", "李四", "屏幕15\"", "赵六"}},
      {"a name of 40 Chinese characters", "姓名\r\n" + forty + "\r\n李四\r\n", {forty, "李四"}},
      {"a name of 40 Latin letters", "name\n" + forty_latin + "\nBo\n", {forty_latin, "Bo"}},
      {"a PNG picture named .csv", png, {}},
  };
  start();
  put(file("before.csv"), "姓名\r\n甲\r\n乙\r\n");
  for (const Case& c : cases) {
    talk_list_two& p = page();
    choose(file("before.csv"));
    p.Com_select.press();
    put(file("list.csv"), c.bytes);
    s.fake_message_boxes().clear();
    choose(file("list.csv"));
    p.Com_select.press();
    EXPECT_EQ(sheet::test::slurp(file("list.csv")), c.bytes) << c.what;
    if (c.names.empty()) {
      EXPECT_EQ(message_texts(), (Names{"程序只能导入扩展名为.csv中数据"})) << c.what;
      EXPECT_EQ(names(p.List1), (Names{"甲", "乙"})) << c.what;
      EXPECT_EQ(p.Text_path.caption(), file("before.csv").string()) << c.what;
      EXPECT_TRUE(p.Comm_chouqian.enabled()) << c.what;
      p.Cmd_exit.press();
      continue;
    }
    EXPECT_TRUE(message_texts().empty()) << c.what;
    EXPECT_EQ(names(p.List1), c.names) << c.what;
    EXPECT_EQ(p.Text_path.caption(), file("list.csv").string()) << c.what;
    // The last step of the pass picks the first name.
    p.Comm_chouqian.press();
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      for (double r : {0.5, 0.5}) ASSERT_TRUE(s.fake_random().push(i + 1 < c.names.size() ? r : 0.0));
    }
    s.advance(10);
    EXPECT_TRUE(shows_inside(p.Lab_name, c.names.front())) << c.what;
    p.Com_next.press();
    ASSERT_GE(p.List2.list_count(), 1) << c.what;
    EXPECT_EQ(p.Listdata()->front().name, c.names.front()) << c.what;
    p.Cmd_exit.press();  // "抽签没有完成": yes, close
    ASSERT_FALSE(p.loaded()) << c.what;
  }
}

// A list of more than 10,000 names is added under the wait cursor, and the
// window paints while it is added; the cursor comes back after.
TEST_F(ListDraw, ALongListIsImportedUnderTheWaitCursorWithTheWindowPainted) {
  class PaintWatch : public QObject {
   public:
    bool painted_busy = false;
    bool eventFilter(QObject*, QEvent* e) override {
      const QCursor* c = QGuiApplication::overrideCursor();
      if ((e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint) && c && c->shape() == Qt::WaitCursor) {
        painted_busy = true;
      }
      return false;
    }
  };
  start();
  std::string list = "姓名\n";
  for (std::size_t i = 0; i <= kLongNameList; ++i) list += "n" + std::to_string(i) + "\n";
  put(file("long.csv"), list);
  talk_list_two& p = page();
  PaintWatch watch;
  QCoreApplication::instance()->installEventFilter(&watch);
  choose(file("long.csv"));
  p.Com_select.press();
  QCoreApplication::instance()->removeEventFilter(&watch);
  EXPECT_EQ(p.List1.list_count(), static_cast<int>(kLongNameList) + 1);
  EXPECT_TRUE(watch.painted_busy);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The page opens with the keyboard on "选择", also when it comes back
// after another page, and keeps it through a cancelled import.
TEST_F(ListDraw, ThePageOpensWithTheFocusOnSelect) {
  start();
  talk_list_two& p = page();
  EXPECT_TRUE(p.Com_select.has_focus());
  open<talk_number>(0);
  EXPECT_FALSE(p.Com_select.has_focus());
  EXPECT_EQ(&page(), &p);
  EXPECT_TRUE(p.Com_select.has_focus());
  p.Com_select.press();  // no file chosen
  EXPECT_TRUE(p.Com_select.has_focus());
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
  // A pass has three steps, run in one tick; the pair of its last step is
  // shown and, asked for, recorded.
  for (double r : {0.0, 0.0, 0.5, 0.5, 0.99, 0.4}) ASSERT_TRUE(s.fake_random().push(r));
  s.advance(10);
  ASSERT_EQ(p.List2.list_count(), 1);
  EXPECT_EQ(p.List2.list(0), "z\t2");
  EXPECT_EQ(names(p.List1), (Names{"x", "y"}));
  // Two left: numbers 1 and 3.
  p.Comm_chouqian.press();
  for (double r : {0.1, 0.1, 0.6, 0.6}) ASSERT_TRUE(s.fake_random().push(r));
  s.advance(10);
  EXPECT_EQ(p.Lab_name.caption(), "y");
  EXPECT_EQ(p.Lab_No.caption(), "3");
  p.Com_next.press();
  EXPECT_EQ(names(p.List2), (Names{"z\t2", "y\t3", "x\t1"}));
  EXPECT_TRUE(p.output_excel.enabled());

  // A click sorts the results by number once.
  p.List2.set_selected(1, true);
  EXPECT_EQ(names(p.List2), (Names{"x\t1", "z\t2", "y\t3"}));
  EXPECT_TRUE(p.List2.selected(2));
}

// A "下一个" pressed before the first pair is shown is carried out at the
// end of the pass it falls in, however many names the pass runs through.
TEST_F(ListDraw, AnEarlyNextIsCarriedOutAtTheEndOfItsPassWithTwentyThousandNames) {
  start();
  std::string list = "姓名\r\n";
  for (int i = 0; i < 20000; ++i) list += "name" + std::to_string(i) + "\r\n";
  put(file("big.csv"), list);
  talk_list_two& p = page();
  choose(file("big.csv"));
  p.Com_select.press();
  ASSERT_EQ(p.List1.list_count(), 20000);
  p.Comm_chouqian.press();
  p.Com_next.press();
  EXPECT_EQ(p.List2.list_count(), 0);
  s.advance(10);
  ASSERT_EQ(p.List2.list_count(), 1);
  EXPECT_EQ(p.List1.list_count(), 19999);
  EXPECT_FALSE(p.Timer1.running());
  EXPECT_TRUE(p.Comm_chouqian.enabled());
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

// The walk through the page: what a user can click, and the buttons that
// the state of the round gives.
enum class Step { good, cancelled, foreign, damaged, no_sheets, header_only, draw, next, output };
constexpr const char* kStepIds[] = {"good",        "cancelled", "foreign", "damaged", "nosheets",
                                    "headeronly", "draw",      "next",    "output"};
constexpr const char* kStepNames[] = {"import the list",
                                      "cancel the import",
                                      "import a picture named .csv",
                                      "import a workbook whose sheet is cut off",
                                      "import a workbook that lists no worksheets",
                                      "import a workbook of a header only",
                                      "抽签",
                                      "下一个",
                                      "导回excel"};

enum class Round { empty, names_loaded, rolling, stopped, over };
struct Buttons {
  bool select, draw, next, output, close;
  friend bool operator==(const Buttons&, const Buttons&) = default;
};
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
  return out << "选择 " << b.select << ", 抽签 " << b.draw << ", 下一个 " << b.next << ", 导回excel " << b.output
             << ", 关闭 " << b.close;
}
// The page's state table.
Buttons buttons_of(Round r) {
  switch (r) {
    case Round::empty: return {true, false, false, false, true};
    case Round::names_loaded: return {true, true, false, false, true};
    case Round::rolling: return {false, false, true, false, false};
    case Round::stopped: return {false, true, false, false, true};
    case Round::over: return {true, false, false, true, true};
  }
  return {};
}

// What the page should hold after each step, kept apart from the page.
struct Expected {
  int left = 0;      // names not drawn
  int drawn = 0;     // results
  bool rolling = false;
  std::string path;  // Text_path
  Round round() const {
    if (rolling) return Round::rolling;
    if (left == 0) return drawn > 0 ? Round::over : Round::empty;
    return drawn > 0 ? Round::stopped : Round::names_loaded;
  }
};

// The kinds of step counted in a walk: imports (of any outcome), "抽签",
// "下一个" and "导回excel".
std::size_t kind_of(Step step) {
  return step == Step::draw ? 1 : step == Step::next ? 2 : step == Step::output ? 3 : 0;
}

// Every order of two imports (of any outcome), two "抽签", two "下一个" and
// one "导回excel"; every shorter order is the start of one of these.
void orders(std::vector<Step>& seq, std::array<int, 4> left, std::vector<std::vector<Step>>& out) {
  if (left == std::array<int, 4>{0, 0, 0, 0}) {
    out.push_back(seq);
    return;
  }
  auto go = [&](Step step, std::size_t kind) {
    if (left[kind] == 0) return;
    --left[kind];
    seq.push_back(step);
    orders(seq, left, out);
    seq.pop_back();
    ++left[kind];
  };
  for (Step step : {Step::good, Step::cancelled, Step::foreign, Step::damaged, Step::no_sheets, Step::header_only,
                    Step::draw, Step::next, Step::output}) {
    go(step, kind_of(step));
  }
}

// After every step the buttons are as the state table says, nothing drawn
// or listed is lost, and the list file on disk stays as it was until its
// round is over and the results are written back; the picture and the
// workbooks that give no names (damaged, without worksheets, a header only)
// are never written, and importing any of them changes nothing on the page. One case per first two steps (a walk of its own on each
// shard).
struct FirstSteps {
  Step first, second;
};
class ListDrawOrders : public ListDraw, public ::testing::WithParamInterface<FirstSteps> {};

TEST_P(ListDrawOrders, ButtonsFollowTheRoundAndTheListFileIsWrittenOnlyOnceTheRoundIsOver) {
  start();
  const std::string list = "姓名\r\n张三\r\n李四\r\n王五\r\n";
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1F\xF3\xFF\x61", 33);
  workbook(file("book.xlsx"), {{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("赵六")}}}});
  damage(file("book.xlsx"), file("damaged.xlsx"), Damage::cut);
  damage(file("book.xlsx"), file("no-sheets.xlsx"), Damage::no_sheets);
  workbook(file("header-only.xlsx"), {{"名单", {{0, 0, std::string("姓名")}}}});
  const std::string damaged = sheet::test::slurp(file("damaged.xlsx"));
  const std::string no_sheets = sheet::test::slurp(file("no-sheets.xlsx"));
  const std::string header_only = sheet::test::slurp(file("header-only.xlsx"));
  const FirstSteps steps = GetParam();
  std::vector<Step> seq{steps.first, steps.second};
  std::array<int, 4> counts{2, 2, 2, 1};
  for (Step step : seq) --counts[kind_of(step)];
  std::vector<std::vector<Step>> all;
  orders(seq, counts, all);
  ASSERT_FALSE(all.empty());
  for (const std::vector<Step>& order : all) {
    put(file("list.csv"), list);
    put(file("x.csv"), png);
    std::string on_disk = list;
    s.fake_message_boxes().clear();
    talk_list_two& p = page();
    Expected want;
    std::string done;
    for (Step step : order) {
      done += std::string(done.empty() ? "" : ", ") + kStepNames[static_cast<int>(step)];
      const Buttons allowed = buttons_of(want.round());
      switch (step) {
        case Step::good:
        case Step::cancelled:
        case Step::foreign:
        case Step::damaged:
        case Step::no_sheets:
        case Step::header_only:
          if (allowed.select && step != Step::cancelled) {
            const char* chosen = step == Step::good        ? "list.csv"
                                 : step == Step::foreign   ? "x.csv"
                                 : step == Step::damaged   ? "damaged.xlsx"
                                 : step == Step::no_sheets ? "no-sheets.xlsx"
                                                           : "header-only.xlsx";
            choose(file(chosen));
          }
          p.Com_select.press();
          if (allowed.select && step == Step::good) want = {3, 0, false, file("list.csv").string()};
          break;
        case Step::draw:
          p.Comm_chouqian.press();
          if (allowed.draw) want.rolling = true;
          break;
        case Step::next:
          p.Com_next.press();
          if (allowed.next) {
            want.rolling = false;
            --want.left;
            ++want.drawn;
            if (want.left == 1) want = {0, want.drawn + 1, false, want.path};
          }
          break;
        case Step::output:
          p.output_excel.press();
          if (allowed.output) {
            on_disk = "\xEF\xBB\xBF抽签人,顺序号\r\n";
            const std::vector<DrawResult> results = *p.Listdata();
            for (const DrawResult& r : results) on_disk += r.name + "," + r.number + "\r\n";
          }
          break;
      }
      s.advance(30);
      const Buttons shown{p.Com_select.enabled(), p.Comm_chouqian.enabled(), p.Com_next.enabled(),
                          p.output_excel.enabled(), p.Cmd_exit.enabled()};
      ASSERT_EQ(shown, buttons_of(want.round())) << done;
      ASSERT_EQ(p.Timer1.running(), want.rolling) << done;
      ASSERT_EQ(p.List1.list_count(), want.left) << done;
      ASSERT_EQ(p.List2.list_count(), want.drawn) << done;
      ASSERT_EQ(p.Text_path.caption(), want.path) << done;
      ASSERT_EQ(sheet::test::slurp(file("list.csv")), on_disk) << done;
      ASSERT_EQ(sheet::test::slurp(file("x.csv")), png) << done;
      ASSERT_EQ(sheet::test::slurp(file("damaged.xlsx")), damaged) << done;
      ASSERT_EQ(sheet::test::slurp(file("no-sheets.xlsx")), no_sheets) << done;
      ASSERT_EQ(sheet::test::slurp(file("header-only.xlsx")), header_only) << done;
    }
    if (p.Timer1.running()) p.Com_next.press();
    p.Cmd_exit.press();  // "抽签没有完成": yes, close
    ASSERT_FALSE(p.loaded()) << done << ", 关闭";
  }
}

// Every first two steps the walk can take: all but 导回excel twice.
std::vector<FirstSteps> first_steps() {
  const Step all[] = {Step::good,        Step::cancelled, Step::foreign, Step::damaged, Step::no_sheets,
                      Step::header_only, Step::draw,      Step::next,    Step::output};
  std::vector<FirstSteps> out;
  for (Step first : all) {
    for (Step second : all) {
      if (first != Step::output || second != Step::output) out.push_back({first, second});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(FirstSteps, ListDrawOrders, ::testing::ValuesIn(first_steps()), [](const auto& param_info) {
  return std::string(kStepIds[static_cast<int>(param_info.param.first)]) + "_" +
         kStepIds[static_cast<int>(param_info.param.second)];
});

// What the page shows of a list and its round.
struct PageState {
  Names left, drawn;
  std::string path, sheet, name, number;
  Buttons buttons;
  friend bool operator==(const PageState&, const PageState&) = default;
};
std::ostream& operator<<(std::ostream& out, const PageState& p) {
  out << p.left.size() << " left, " << p.drawn.size() << " drawn, path " << p.path << ", sheet " << p.sheet << ", "
      << p.name << " " << p.number << ", " << p.buttons;
  return out;
}
PageState page_state(const talk_list_two& p) {
  const auto rows = [](const platform::forms::ListBox& l) {
    Names out;
    for (int i = 0; i < l.list_count(); ++i) out.push_back(l.list(i));
    return out;
  };
  return PageState{rows(p.List1), rows(p.List2), p.Text_path.caption(), p.Combo1.text(), p.Lab_name.caption(),
                   p.Lab_No.caption(),
                   Buttons{p.Com_select.enabled(), p.Comm_chouqian.enabled(), p.Com_next.enabled(),
                           p.output_excel.enabled(), p.Cmd_exit.enabled()}};
}

// A workbook found damaged once its sheet names were read, and a file that
// gives no names (a workbook that lists no worksheets, a header-only
// workbook or list), change nothing: not a finished round that was not
// written out yet, nor a loaded list, nor the names of a sheet when another
// sheet of the workbook is chosen. The reason is shown.
TEST_F(ListDraw, ADamagedWorkbookOrAnEmptyListChangesNothing) {
  start();
  std::string list = "姓名\r\n";
  for (int i = 0; i < 10; ++i) list += "P" + std::to_string(i) + "\r\n";
  put(file("names.csv"), list);
  const std::vector<FixtureSheet> sheets = {
      {"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("赵六")}, {2, 0, std::string("钱七")}}},
      {"二班", {{0, 0, std::string("姓名")}, {1, 0, std::string("孙八")}}}};
  workbook(file("book.xlsx"), sheets);
  damage(file("book.xlsx"), file("cut.xlsx"), Damage::cut);
  damage(file("book.xlsx"), file("missing.xlsx"), Damage::missing);
  damage(file("book.xlsx"), file("second-cut.xlsx"), Damage::cut, "xl/worksheets/sheet2.xml");
  damage(file("book.xlsx"), file("no-sheets.xlsx"), Damage::no_sheets);
  workbook(file("header-only.xlsx"), {{"一班", {{0, 0, std::string("姓名")}}}});
  put(file("header-only.csv"), "姓名\r\n");
  // No sheet of these gives a name.
  for (const char* both_empty : {"two-empty.xlsx", "two-empty.xls"}) {
    workbook(file(both_empty), {{"空", {}}, {"表头", {{0, 0, std::string("姓名")}}}});
  }
  const struct {
    const char* list;
    bool draw;
  } befores[] = {{"names.csv", true}, {"names.csv", false}, {"second-cut.xlsx", true}, {"second-cut.xlsx", false}};
  for (const auto& before : befores) {
    for (const char* damaged : {"cut.xlsx", "missing.xlsx", "no-sheets.xlsx", "header-only.xlsx", "header-only.csv",
                                "two-empty.xlsx", "two-empty.xls"}) {
      const std::string what = std::string(before.list) + (before.draw ? " drawn" : " loaded") + ", then " + damaged;
      talk_list_two& p = page();
      choose(file(before.list));
      p.Com_select.press();
      if (before.draw) draw_all(p);
      ASSERT_EQ(p.List1.list_count() + p.List2.list_count(), before.list == std::string("names.csv") ? 10 : 2) << what;
      const PageState kept = page_state(p);
      s.fake_message_boxes().clear();
      choose(file(damaged));
      p.Com_select.press();
      EXPECT_EQ(page_state(p), kept) << what;
      const Names said = message_texts();
      ASSERT_EQ(said.size(), 1u) << what;
      if (std::string(damaged).find("cut") != std::string::npos || std::string(damaged).starts_with("missing")) {
        EXPECT_TRUE(said[0].starts_with("1 - ")) << said[0];
        EXPECT_TRUE(said[0].ends_with("(可能你打开的是空表)")) << said[0];
      } else {
        EXPECT_EQ(said[0], "0 - (可能你打开的是空表)") << what;
      }
      p.Cmd_exit.press();  // "抽签没有完成": yes, close
    }
  }
  // The second sheet cannot be read: the first sheet's names stay, and the
  // list of sheets names the first again.
  talk_list_two& p = page();
  choose(file("second-cut.xlsx"));
  p.Com_select.press();
  const PageState first = page_state(p);
  ASSERT_EQ(first.left, (Names{"赵六", "钱七"}));
  s.fake_message_boxes().clear();
  p.Combo1.set_list_index(1);
  EXPECT_EQ(page_state(p), first);
  EXPECT_EQ(p.Combo1.list_index(), 0);
  EXPECT_EQ(message_texts().size(), 1u);
  // The files are as they were.
  EXPECT_EQ(sheet::test::slurp(file("names.csv")), list);
}

// A workbook whose first sheet gives no names (empty, a header only, or
// names that end before they begin) opens when a later sheet holds names:
// its sheets are listed and the first is chosen and says it is empty. Until
// a sheet that gives names is chosen, what the page held stays: a round
// drawn to its end and not written out yet can still be written out, to
// the list it was drawn from, whatever else is done meanwhile (an empty
// sheet chosen, another page, a 选择 given up). The sheet of names then
// loads as any import does.
TEST_F(ListDraw, AWorkbookOpeningOnAnEmptySheetKeepsTheRoundUntilASheetOfNamesIsChosen) {
  const FixtureSheet listed{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("甲")}, {2, 0, std::string("乙")},
                                     {3, 0, std::string("丙")}}};
  const FixtureSheet empty{"空", {}};
  const FixtureSheet header_only{"表头", {{0, 0, std::string("姓名")}}};
  const FixtureSheet broken{"断行", {{0, 0, std::string("姓名")}, {1, 0, std::string("\n甲")}}};
  const struct {
    const char* file;
    std::vector<FixtureSheet> sheets;
    int with_names;
  } cases[] = {
      {"second.xlsx", {empty, listed}, 1},
      {"second.xls", {empty, listed}, 1},
      {"third.xlsx", {header_only, broken, listed}, 2},
      {"third.xls", {header_only, empty, listed}, 2},
  };
  start();
  s.fake_launcher().applications.insert(std::string(kCsvMime));
  s.fake_launcher().applications.insert(std::string(kWorkbookMime));
  workbook(file("before.xlsx"), {{"一班", {{0, 0, std::string("姓名")}, {1, 0, std::string("子")}, {2, 0, std::string("丑")}}}});
  for (const auto& c : cases) workbook(file(c.file), c.sheets);
  // The results written out, as the file that was opened shows them.
  const auto written = [this](const std::string& sheet_name) {
    std::pair<std::filesystem::path, Names> none;
    if (s.fake_launcher().opens.empty()) {
      ADD_FAILURE() << "no results written";
      return none;
    }
    const std::filesystem::path opened = s.fake_launcher().opens.back();
    Names rows;
    if (opened.extension() == ".csv") {
      rows = sheet::csv_names(sheet::decode_csv_text(sheet::test::slurp(opened)).value_or(""));
    } else {
      sheet::SheetCells cells;
      EXPECT_TRUE(sheet::read_sheet(opened, sheet_name, cells)) << opened;
      for (const auto& cell : cells.cells) {
        if (cell.column == 0 && cell.row > 0) rows.emplace_back(cell.text.view());
      }
    }
    return std::pair{opened, rows};
  };
  for (const char* before : {"before.csv", "before.xlsx"}) {
    for (const auto& c : cases) {
      const std::string what = std::string(before) + ", then " + c.file;
      put(file("before.csv"), "姓名\r\n子\r\n丑\r\n");
      talk_list_two& p = page();
      choose(file(before));
      p.Com_select.press();
      draw_all(p);
      ASSERT_TRUE(p.output_excel.enabled()) << what;
      const PageState round = page_state(p);
      s.fake_message_boxes().clear();
      choose(file(c.file));
      p.Com_select.press();
      EXPECT_EQ(message_texts(), (Names{"0 - (可能你打开的是空表)"})) << what;
      ASSERT_EQ(p.Combo1.list_count(), static_cast<int>(c.sheets.size())) << what;
      EXPECT_TRUE(p.Combo1.visible()) << what;
      PageState kept = round;
      kept.sheet = c.sheets.front().name;
      EXPECT_EQ(page_state(p), kept) << what;
      // An empty sheet chosen says so and changes nothing.
      for (int i = 1; i < c.with_names; ++i) {
        s.fake_message_boxes().clear();
        p.Combo1.set_list_index(i);
        EXPECT_EQ(message_texts(), (Names{"0 - (可能你打开的是空表)"})) << what;
        EXPECT_EQ(page_state(p), kept) << what;
      }
      // Another page, and a 选择 given up.
      open<talk_number>(0);
      EXPECT_EQ(&page(), &p);
      p.Com_select.press();
      EXPECT_EQ(page_state(p), kept) << what;
      // The round goes to the list it was drawn from.
      s.fake_launcher().opens.clear();
      p.output_excel.press();
      const auto [opened, rows] = written("一班");
      EXPECT_EQ(opened.parent_path(), file(before).parent_path()) << what;
      EXPECT_TRUE(opened.filename().string().starts_with(file(before).stem().string())) << what << ": " << opened;
      const auto results = p.Listdata();
      ASSERT_TRUE(results) << what;
      Names drawn;
      for (const DrawResult& r : *results) drawn.push_back(r.name);
      EXPECT_EQ(rows, drawn) << what;
      EXPECT_EQ(page_state(p), kept) << what;
      // The sheet of names loads as an import: the results go, the path is
      // the workbook's, and its round is written out to it.
      s.fake_message_boxes().clear();
      p.Combo1.set_list_index(c.with_names);
      EXPECT_TRUE(message_texts().empty()) << what;
      EXPECT_EQ(page_state(p), (PageState{{"甲", "乙", "丙"}, {}, file(c.file).string(), "名单", "", "",
                                          Buttons{true, true, false, false, true}}))
          << what;
      draw_all(p);
      s.fake_launcher().opens.clear();
      p.output_excel.press();
      const auto [new_opened, new_rows] = written("名单");
      EXPECT_TRUE(new_opened.filename().string().starts_with(file(c.file).stem().string())) << what << ": " << new_opened;
      EXPECT_EQ(new_rows.size(), 3u) << what;
    }
  }
}

// A list beyond what a name list holds is refused with the reader's
// reason, and the list loaded before stays as it was.
TEST_F(ListDraw, AListBeyondTheLimitsIsRefusedWithItsReasonAndChangesNothing) {
  start();
  std::string loaded = "姓名\r\n";
  for (int i = 0; i < 10; ++i) loaded += "P" + std::to_string(i) + "\r\n";
  put(file("names.csv"), loaded);
  std::string long_name;
  for (int i = 0; i < 1001; ++i) long_name += "名";
  put(file("long.csv"), "姓名\r\na\r\n" + long_name + "\r\n");
  std::string many = "姓名\r\n";
  for (int i = 0; i <= 1048576; ++i) many += "n\r\n";
  put(file("many.csv"), many);
  workbook(file("long.xlsx"), {{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("a")}, {2, 0, long_name}}}});
  // A few KB whose sheet's dimensions span 65,536 rows by 256 columns.
  workbook(file("span.xls"), {{"名单", {{0, 0, std::string("姓名")}, {1, 0, std::string("a")}, {65535, 255, 1.5}}}});
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"long.csv", "5 - 第 3 行的姓名超过 1000 个字符(可能你打开的是空表)"},
      {"many.csv", "5 - 名单超过 1048576 个姓名(可能你打开的是空表)"},
      {"long.xlsx", "5 - 第 3 行的姓名超过 1000 个字符(可能你打开的是空表)"},
      {"span.xls", "5 - 无法读取的 .xls 工作簿：工作表超过 2097152 个单元格(可能你打开的是空表)"},
  };
  for (const auto& c : cases) {
    talk_list_two& p = page();
    choose(file("names.csv"));
    p.Com_select.press();
    ASSERT_EQ(p.List1.list_count(), 10) << c.file;
    const std::string path = p.Text_path.caption();
    s.fake_message_boxes().clear();
    choose(file(c.file));
    p.Com_select.press();
    EXPECT_EQ(message_texts(), (Names{c.says})) << c.file;
    EXPECT_EQ(p.List1.list_count(), 10) << c.file;
    EXPECT_EQ(p.Text_path.caption(), path) << c.file;
    EXPECT_TRUE(p.Comm_chouqian.enabled()) << c.file;
  }
}

// A name ends at a line break, in every format: a carriage return inside a
// line of a list, or in a cell, ends it as a line feed does, so the name
// listed is the name drawn and recorded. A name that is blank then is
// skipped.
TEST_F(ListDraw, ANameEndsAtALineBreakInEveryFormat) {
  start();
  put(file("cr.csv"), "姓名\r\n张三\r(主讲),销售\r\n\r李四\r\n王五\r\n");
  workbook(file("breaks.xlsx"), {{"一班",
                                  {{0, 0, std::string("姓名")},
                                   {1, 0, std::string("张三\r(主讲)")},
                                   {2, 0, std::string("\n李四")},
                                   {3, 0, std::string("王五\n赵六")}}}});
  const struct {
    const char* file;
    Names listed;
  } cases[] = {{"cr.csv", {"张三", "王五"}}, {"breaks.xlsx", {"张三", "王五"}}};
  for (const auto& c : cases) {
    talk_list_two& p = page();
    choose(file(c.file));
    p.Com_select.press();
    EXPECT_EQ(names(p.List1), c.listed) << c.file;
    draw_all(p);
    const auto results = p.Listdata();
    ASSERT_TRUE(results.has_value()) << c.file;
    Names drawn;
    for (const DrawResult& r : *results) drawn.push_back(r.name);
    std::sort(drawn.begin(), drawn.end());
    Names want = c.listed;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn, want) << c.file;
  }
  EXPECT_TRUE(message_texts().empty());
}

// A list file or an .xls workbook over 64 MiB is refused before it is
// read, naming the limit, and the list loaded before stays. Read, the list
// would give two names, and the .xls would be no workbook.
TEST_F(ListDraw, AFileOverTheSizeOfAListIsRefusedUnread) {
  start();
  put(file("names.csv"), "姓名\r\n甲\r\n乙\r\n丙\r\n");
  std::string big(std::size_t{65} << 20, ' ');
  const std::string two = "姓名\r\n张三\r\n李四\r\n";
  big.replace(0, two.size(), two);
  for (const char* name : {"big.csv", "big.xls"}) {
    put(file(name), big);
    talk_list_two& p = page();
    choose(file("names.csv"));
    p.Com_select.press();
    s.fake_message_boxes().clear();
    choose(file(name));
    p.Com_select.press();
    EXPECT_EQ(message_texts(), (Names{"5 - 文件大于 64 MiB，不能导入(可能你打开的是空表)"})) << name;
    EXPECT_EQ(names(p.List1), (Names{"甲", "乙", "丙"})) << name;
    EXPECT_EQ(p.Text_path.caption(), file("names.csv").string()) << name;
    EXPECT_TRUE(p.Comm_chouqian.enabled()) << name;
    std::filesystem::remove(file(name));
  }
}

// The longest list a worksheet holds, as openpyxl saves it (made with the
// build): a header and 1,048,575 names, 学生1 to 学生1048575, beside a
// class; its sheet part is some 175 MB.
std::filesystem::path longest_list() { return ZORVIA_LONGEST_LIST; }
constexpr int kLongestListNames = 1048575;

// The first row of `list` whose name is not 学生<row + 1>; its count when
// every name is.
int first_unlike_the_longest_list(const platform::forms::ListBox& list) {
  for (int i = 0; i < list.list_count(); ++i) {
    if (list.list(i) != "学生" + std::to_string(i + 1)) return i;
  }
  return list.list_count();
}

TEST_F(ListDraw, TheLongestListASheetHoldsIsListedWhole) {
  start();
  talk_list_two& p = page();
  choose(longest_list());
  p.Com_select.press();
  EXPECT_TRUE(message_texts().empty()) << ::testing::PrintToString(message_texts());
  ASSERT_EQ(p.Combo1.list_count(), 1);
  EXPECT_EQ(p.Combo1.text(), "名单");
  ASSERT_EQ(p.List1.list_count(), kLongestListNames);
  EXPECT_EQ(first_unlike_the_longest_list(p.List1), kLongestListNames);
  EXPECT_TRUE(p.Comm_chouqian.enabled());
  EXPECT_EQ(p.Text_path.caption(), longest_list().string());
}

// The bytes this process has read from files so far.
std::uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Closing the page, or the program, while the longest list is read stops
// the read: it reads no further than a piece of its part past the close,
// far from the file's end, and nothing of the list is kept. The close comes
// once the read is well into the sheet's rows (2 MiB of the file read).
TEST_F(ListDraw, ClosingThePageOrTheProgramDuringAReadStopsIt) {
  if (bytes_read_so_far() == 0) GTEST_SKIP() << "/proc/self/io tells nothing here";
  start();
  put(file("names.csv"), "姓名\r\n甲\r\n乙\r\n");
  const std::string list_bytes = sheet::test::slurp(longest_list());
  const struct {
    const char* what;
    std::function<void(talk_list_two&)> close;
  } cases[] = {
      {"the page closed by its close box", [](talk_list_two& p) { p.window()->close(); }},
      {"the program closed", [this](talk_list_two&) { main().window()->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    talk_list_two& p = page();
    choose(file("names.csv"));
    p.Com_select.press();
    ASSERT_EQ(names(p.List1), (Names{"甲", "乙"}));
    s.fake_message_boxes().clear();
    choose(longest_list());
    const std::uint64_t before = bytes_read_so_far();
    std::uint64_t read_at_close = 0;
    bool closed = false;
    std::function<void()> close_when_into_the_rows = [&] {
      if (p.Com_select.enabled()) return;  // the read is over: too late to close
      if (bytes_read_so_far() - before < (std::uint64_t{2} << 20)) {
        QMetaObject::invokeMethod(qApp, close_when_into_the_rows, Qt::QueuedConnection);
        return;
      }
      read_at_close = bytes_read_so_far() - before;
      closed = true;
      c.close(p);
    };
    QMetaObject::invokeMethod(qApp, close_when_into_the_rows, Qt::QueuedConnection);
    p.Com_select.press();
    const std::uint64_t read = bytes_read_so_far() - before;
    QCoreApplication::processEvents();  // a look still queued finds the read over
    ASSERT_TRUE(closed);
    EXPECT_LT(read, read_at_close + list_bytes.size() / 4) << read_at_close << " bytes read at the close";
    EXPECT_FALSE(p.loaded());
    EXPECT_EQ(names(p.List1), (Names{"甲", "乙"}));
    EXPECT_EQ(p.Combo1.list_count(), 0);
    EXPECT_EQ(p.Text_path.caption(), file("names.csv").string());
    EXPECT_TRUE(message_texts().empty()) << ::testing::PrintToString(message_texts());
  }
  EXPECT_EQ(sheet::test::slurp(longest_list()), list_bytes);
  EXPECT_EQ(sheet::test::slurp(file("names.csv")), "姓名\r\n甲\r\n乙\r\n");
}

// The machine's files, where a read of one file waits until the test lets
// it go on, as a read from a slow disk does.
class HeldFiles final : public platform::system::FileSystem {
 public:
  explicit HeldFiles(std::unique_ptr<FileSystem> files) : files_(std::move(files)) {}
  void hold(const std::filesystem::path& p) {
    std::lock_guard lock(mutex_);
    held_ = p;
    reading_ = false;
  }
  // Returns once a read of the held file has begun.
  void wait_for_read() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return reading_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_.clear();
    changed_.notify_all();
  }

  using FileSystem::read_file;
  std::optional<std::string> read_file(const std::filesystem::path& p, std::string& why) const override {
    {
      std::unique_lock lock(mutex_);
      if (!held_.empty() && p == held_) {
        reading_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return held_.empty(); });
      }
    }
    return files_->read_file(p, why);
  }
  bool is_file(const std::filesystem::path& p) const override { return files_->is_file(p); }
  bool is_folder(const std::filesystem::path& p) const override { return files_->is_folder(p); }
  std::optional<std::uint64_t> file_size(const std::filesystem::path& p) const override {
    return files_->file_size(p);
  }
  platform::system::Status write_file(const std::filesystem::path& p, std::string_view bytes) override {
    return files_->write_file(p, bytes);
  }
  std::unique_ptr<platform::system::FileReader> open_reader(const std::filesystem::path& p) const override {
    return files_->open_reader(p);
  }
  platform::system::Status write_file_from(const std::filesystem::path& p,
                                           platform::system::FileReader& source) override {
    return files_->write_file_from(p, source);
  }
  platform::system::Status remove(const std::filesystem::path& p) override { return files_->remove(p); }
  platform::system::Status make_folders(const std::filesystem::path& p) override { return files_->make_folders(p); }
  std::optional<std::vector<platform::system::FolderEntry>> list_folder(const std::filesystem::path& p) const override {
    return files_->list_folder(p);
  }
  std::optional<std::filesystem::path> resolve(const std::filesystem::path& p) const override {
    return files_->resolve(p);
  }
  bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) const override {
    return files_->same_file(a, b);
  }

 private:
  std::unique_ptr<FileSystem> files_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::filesystem::path held_;
  mutable bool reading_ = false;
};

class HeldFilesServices final : public platform::FakeServices {
 public:
  HeldFilesServices() {
    auto held = std::make_unique<HeldFiles>(std::move(files_));
    held_ = held.get();
    files_ = std::move(held);
  }
  HeldFiles& held_files() { return *held_; }

 private:
  HeldFiles* held_ = nullptr;
};

// The settings program with the list-drawing page on its panel, over files
// whose reads a test holds, and a list of three names to read.
class HeldListPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Main(s, program), StartOutcome::shown);
    program.window->set_page(1, [](Frm_set_center& m) { return std::make_unique<talk_list_two>(m); });
    sheet::test::put(held, "姓名\r\n甲\r\n乙\r\n丙\r\n");
  }

  HeldFilesServices s;
  Program program;
  const std::filesystem::path held = s.install_folder() / "held.csv";
};
class ListReopen : public HeldListPage {};
class ListSentence : public HeldListPage {};

// A page closed during a read and chosen again on the panel before the read
// has ended opens as a fresh page in its design state, which may read a list
// of its own meanwhile; the page closed lives on until its read is over and
// goes at the next turn of the event loop, and what that read gave is
// dropped.
TEST_F(ListReopen, APageChosenAgainDuringTheReadOfItsClosedSelfOpensAfresh) {
  Frm_set_center& shell = *program.window;
  const auto other = s.install_folder() / "other.csv";
  sheet::test::put(other, "姓名\r\n张三\r\n李四\r\n");
  const auto rows = [](const platform::forms::ListBox& l) {
    Names out;
    for (int i = 0; i < l.list_count(); ++i) out.push_back(l.list(i));
    return out;
  };
  const auto list_pages = [&] {
    return std::ranges::count_if(s.toolkit().forms(),
                                 [](const platform::forms::Form* f) { return f->name() == "talk_list_two"; });
  };
  const struct {
    const char* what;
    bool read_other;  // the fresh page reads a list while the first read is held
    Names listed;
    std::string path;
  } cases[] = {
      {"the fresh page left as opened", false, {}, ""},
      {"the fresh page reading a list of its own", true, {"张三", "李四"}, other.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shell.Label1[1].on_click();
    auto& first = dynamic_cast<talk_list_two&>(*shell.page(1));
    s.held_files().hold(held);
    s.fake_dialogs().open_answers.push_back({held.string()});
    bool reading = false;
    talk_list_two* fresh = nullptr;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          // The read is under way: its buttons are off and the file is
          // being read.
          reading = !first.Com_select.enabled();
          if (reading) s.held_files().wait_for_read();
          first.window()->close();
          shell.Label1[1].on_click();
          fresh = dynamic_cast<talk_list_two*>(shell.page(1));
          if (c.read_other && fresh) {
            s.fake_dialogs().open_answers.push_back({other.string()});
            fresh->Com_select.press();
          }
          s.held_files().release();
        },
        Qt::QueuedConnection);
    first.Com_select.press();
    EXPECT_TRUE(reading);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, &first);
    EXPECT_FALSE(first.loaded());
    EXPECT_EQ(shell.page(1), fresh);
    EXPECT_TRUE(fresh->loaded());
    EXPECT_EQ(rows(fresh->List1), c.listed);
    EXPECT_EQ(fresh->List2.list_count(), 0);
    EXPECT_EQ(fresh->Text_path.caption(), c.path);
    EXPECT_TRUE(fresh->Com_select.enabled());
    EXPECT_EQ(list_pages(), 2);
    s.toolkit().do_events();
    EXPECT_EQ(list_pages(), 1);
  }
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

// The sentence edit opened while a list is read keeps the keyboard when the
// names come: what is typed into its word box after that goes there too,
// and "设置" stores it.
TEST_F(ListSentence, AnEditOpenedDuringAReadKeepsTheKeyboardWhenTheNamesCome) {
  Frm_set_center& shell = *program.window;
  shell.Label1[1].on_click();
  auto& p = dynamic_cast<talk_list_two&>(*shell.page(1));
  s.held_files().hold(held);
  s.fake_dialogs().open_answers.push_back({held.string()});
  bool reading = false;
  bool focused_while_reading = false;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        reading = !p.Com_select.enabled();
        if (reading) s.held_files().wait_for_read();
        p.Command1.press();
        p.Text3.set_text("ab");
        focused_while_reading = p.Text3.has_focus();
        s.held_files().release();
      },
      Qt::QueuedConnection);
  p.Com_select.press();
  EXPECT_TRUE(reading);
  EXPECT_TRUE(focused_while_reading);
  EXPECT_EQ(p.List1.list_count(), 3);
  EXPECT_TRUE(p.Comm_chouqian.enabled());
  EXPECT_TRUE(p.Text3.visible());
  EXPECT_TRUE(p.Text3.has_focus());
  EXPECT_FALSE(p.Comm_chouqian.has_focus());
  p.Text3.set_text("abc");
  p.Command1.press();
  EXPECT_EQ(p.Label4.caption(), "你抽签的abc为：");
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "Formlableset", "list", ""), "你抽签的abc为：");
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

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
  const auto text = sheet::decode_csv_text(sheet::test::slurp(file("class.csv")));
  std::string expected = "抽签人,顺序号\r\n";
  for (const DrawResult& r : results) expected += (r.name == "=cmd" ? "'=cmd" : r.name) + "," + r.number + "\r\n";
  // The last result ends the file: no empty line after it.
  EXPECT_EQ(text, expected);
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
  EXPECT_EQ(sheet::csv_names(*sheet::decode_csv_text(sheet::test::slurp(written))).size(), 2u);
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
  const std::string text = *sheet::decode_csv_text(sheet::test::slurp(*csv));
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
