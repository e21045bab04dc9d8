/*
 * Drives the per-slide timing editor through its boxes and buttons, then compares the messages
 * shown, the rows of the page table and the list on the page. Rows are read over a separate
 * connection, so the checks see what reached the database rather than what the editor holds.
 * Messages and log lines pile up in the fake services, so tests clear them before a step they
 * judge.
 */
#include "settings/slide_timing.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/fake_services.h"
#include "tests/settings/slide_range_cases.h"

namespace settings {
namespace {

using ::testing::ElementsAre;
namespace db = platform::database;

class SlideTimingTest : public ::testing::Test {
 protected:
  void SetUp() override { editor.Form_Load(); }

  // (pagename, pageno) in stored order.
  std::vector<std::pair<std::string, long long>> stored() {
    std::vector<std::pair<std::string, long long>> out;
    auto c = s.open_database(s.connection_text());
    auto rows = c->query("select pagename, pageno from page order by rowid");
    EXPECT_TRUE(rows.ok());
    for (const db::Row& r : *rows) out.emplace_back(r[0].text(), *r[1].integer());
    return out;
  }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }
  // Sets only the file and slide boxes, so a test fills the other fields beforehand.
  void enter(const std::string& file, const std::string& slides) {
    editor.Text2[0] = file;
    editor.Text2[1] = slides;
    editor.Command1_Click();
  }

  platform::FakeServices s;
  SlideTimingEditor editor{s, "  "};
};

using Slides = testing::Slides;

TEST_F(SlideTimingTest, RangesAreStoredInOrderOneRowPerSlide) {
  testing::check_slide_ranges(
      [&](const std::string& file, const std::string& typed) {
        // The shared cases expect the messages of one entry alone.
        s.fake_message_boxes().clear();
        enter(file, typed);
      },
      [&] { return editor.Text2[1]; }, [&] { return messages(); }, [&] { return stored(); });
}

TEST_F(SlideTimingTest, AStoredSlideIsRefusedAndTheOthersOfTheRangeGoOn) {
  enter("demo.pptx", "4");
  s.fake_message_boxes().clear();
  // Only letter case differs from the stored name, so slide 4 counts as taken, while 3 and 5 are
  // stored under the name as typed.
  enter("DEMO.pptx", "3-5");
  EXPECT_THAT(messages(), ElementsAre("DEMO.pptx第4页已录入，修改请先删除再录入"));
  EXPECT_EQ(stored(), (Slides{{"demo.pptx", 4}, {"DEMO.pptx", 3}, {"DEMO.pptx", 5}}));
  ASSERT_EQ(editor.List1.size(), 3u);
  EXPECT_EQ(editor.List1[0].text, "demo.pptx\t04  03:00  00:30  红色  60");
}

TEST_F(SlideTimingTest, ChecksBeforeStoring) {
  enter("", "1");
  EXPECT_THAT(messages(), ElementsAre("没有选择文件名称，请选择"));
  s.fake_message_boxes().clear();
  editor.Text2[2] = "3";
  editor.Text2[3] = "0";
  editor.Text2[4] = "3";
  // Flashing for 3:01 exceeds the total of 3:00 by one second, so nothing is stored.
  editor.Text2[5] = "1";
  enter("a.pptx", "1");
  EXPECT_THAT(messages(), ElementsAre("闪烁时间超过了总计时"));
  // A flash time equal to the total is accepted.
  editor.Text2[5] = "0";
  enter("a.pptx", "1");
  // With this box off, a flash time of 10:00 does not block a total of 3:00.
  editor.Check1[0] = false;
  editor.Text2[4] = "10";
  enter("a.pptx", "2");
  EXPECT_EQ(stored(), (Slides{{"a.pptx", 1}, {"a.pptx", 2}}));
}

TEST_F(SlideTimingTest, RowsLoadBackAndDelete) {
  editor.Combo1 = "LCD数码";
  editor.Combo2 = 3;  // 系统时间
  editor.Combo3 = 7;
  // Quotes, a comma and SQL wildcards must come back unchanged from the database.
  editor.Text2[7] = "题目, \"引号\" 100%_";
  editor.Check1[3] = true;
  enter("x.pptx", "2");
  EXPECT_EQ(editor.Text2[2], "0");
  auto c = s.open_database(s.connection_text());
  auto row = c->query("select pagealltime, pageclock, pagecheck, pageendevent from page");
  ASSERT_TRUE(row.ok());
  EXPECT_EQ((*row)[0][0].text(), "00:00:00");
  // The row holds the font's own name, and loading turns it back into the label shown in Combo1.
  EXPECT_EQ((*row)[0][1].text(), "DS-Digital");
  EXPECT_EQ((*row)[0][2].text(), "11110");
  EXPECT_EQ((*row)[0][3].integer(), 3);

  // A second editor has only the database to load from, so matching fields prove the stored row is
  // complete.
  SlideTimingEditor other(s);
  other.Form_Load();
  ASSERT_EQ(other.List1.size(), 1u);
  other.selected[0] = true;
  other.List1_DblClick();
  EXPECT_EQ(other.Combo1, "LCD数码");
  EXPECT_EQ(other.Combo3, 7);
  EXPECT_EQ(other.Combo2, 3);
  EXPECT_EQ(other.Text2[7], "题目, \"引号\" 100%_");
  EXPECT_TRUE(other.Check1[3]);

  editor.Combo2 = 0;
  // The system time entry left the total at 0, so it is set again before more slides are stored.
  editor.Text2[2] = "3";
  enter("x.pptx", "4-7");
  editor.selected.assign(editor.List1.size(), false);
  editor.selected[1] = editor.selected[3] = true;  // slides 4 and 6
  // The answer is queued before the press because deleting asks for confirmation.
  s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
  editor.Cmd_del_Click();
  EXPECT_EQ(stored(), (Slides{{"x.pptx", 2}, {"x.pptx", 5}, {"x.pptx", 7}}));
  // The selection lands on index 1, where the first deleted row stood and slide 5 is now.
  EXPECT_THAT(editor.selected, ElementsAre(false, true, false));
}

// A testData.db made read-only by its owner (the tests run as root, whom the
// system would let write): each change is refused once, with the page's own
// message, the file named and one line in the log; the table and the list
// stay as they were.
TEST_F(SlideTimingTest, AReadOnlyDatabaseIsNamedAtEachRefusal) {
  enter("x.pptx", "1-2");
  const Slides before = stored();
  const std::filesystem::path file = s.install_file("testData.db");
  std::filesystem::permissions(file, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"录入 of a slide", [&] { enter("y.pptx", "3"); }},
      {"录入 of a range", [&] { enter("y.pptx", "4-9"); }},
      {"删除",
       [&] {
         editor.selected.assign(editor.List1.size(), false);
         editor.selected[1] = true;
         s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
         editor.Cmd_del_Click();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.fake_message_boxes().clear();
    s.fake_log().clear();
    step.run();
    const std::vector<std::string> shown = messages();
    const std::string refusal =
        "操作系统是精简版本，不支持本功能\r\r文件不能写入，本次修改没有保存：\r\r" + file.string();
    // Stops here when nothing was shown, as back() on an empty vector is undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), refusal);
    // The range 4-9 covers six slides, yet the refusal may appear only once, not once per slide.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), refusal), 1);
    EXPECT_EQ(s.fake_log().lines().size(), 1u);
    EXPECT_TRUE(s.fake_log().contains(file.string()));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(editor.List1.size(), before.size());
  }
}

TEST_F(SlideTimingTest, SearchFiltersByFileNameWithoutLetterCase) {
  enter("Demo.pptx", "1");
  enter("other.pptx", "1");
  editor.Text2[9] = "de";
  // Assigning the search box filters nothing by itself; this call rebuilds the list from it.
  editor.clearlistview();
  ASSERT_EQ(editor.List1.size(), 1u);
  EXPECT_EQ(editor.List1[0].pagename, "Demo.pptx");
}

}  // namespace
}  // namespace settings
